/*
 * Runs a one-field name prompt whose line edit takes typing through the validator built in
 * presetname.h.
 */
#include "studies/savepresetdialog.h"

#include <QLineEdit>

#include "studies/presetname.h"
#include "ui_savepresetdialog.h"

SavePresetDialog::SavePresetDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::SavePresetDialog)
{
    m_ui->setupUi(this);
    m_ui->saveAsName->setValidator(newPresetNameValidator(m_ui->saveAsName));
}

// Defaulted here, where the generated header makes the form type complete, because unique_ptr has
// to delete it.
SavePresetDialog::~SavePresetDialog() = default;

QString SavePresetDialog::name() const
{
    return m_ui->saveAsName->text();
}

void SavePresetDialog::setName(const QString &name)
{
    m_ui->saveAsName->setText(name);
    m_ui->saveAsName->selectAll();
}

QLineEdit *SavePresetDialog::nameEdit() const
{
    return m_ui->saveAsName;
}
