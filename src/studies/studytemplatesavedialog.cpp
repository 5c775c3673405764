/*
 * Asks for a template name behind a typing validator and hands a non-empty one out through saveAs.
 */
#include "studies/studytemplatesavedialog.h"

#include <QLineEdit>

#include "studies/presetname.h"
#include "ui_studytemplatesavedialog.h"

StudyTemplateSaveDialog::StudyTemplateSaveDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::StudyTemplateSaveDialog)
{
    m_ui->setupUi(this);
    m_ui->lineEdit->setValidator(newPresetNameValidator(m_ui->lineEdit));
}

StudyTemplateSaveDialog::~StudyTemplateSaveDialog() = default;

QString StudyTemplateSaveDialog::name() const
{
    return m_ui->lineEdit->text();
}

QLineEdit *StudyTemplateSaveDialog::nameEdit() const
{
    return m_ui->lineEdit;
}

void StudyTemplateSaveDialog::accept()
{
    const QString text = name();
    // saveAs is emitted while the dialog is still open, so directly connected slots finish before
    // QDialog::accept hides it and sets the result.
    if (!text.isEmpty())
        emit saveAs(text);
    QDialog::accept();
}
