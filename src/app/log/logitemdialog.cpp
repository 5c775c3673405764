/*
 * Shows one row of a log model, column 0 in a read-only line and column 1 in a read-only text box.
 * A data widget mapper fills both fields from the model, so the model has to be set before the
 * row. The visible texts are kept apart from the layout, which lets a language change set them
 * again.
 */
#include "app/log/logitemdialog.h"

#include <QDataWidgetMapper>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestal {

LogItemDialog::LogItemDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    retranslateUi();

    // Nothing is ever written back: the record is shown, not edited.
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
}

LogItemDialog::~LogItemDialog() = default;

void LogItemDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    m_loggedLabel = new QLabel(this);
    m_loggedEdit = new QLineEdit(this);
    m_loggedEdit->setReadOnly(true);
    m_loggedLabel->setBuddy(m_loggedEdit);
    form->addRow(m_loggedLabel, m_loggedEdit);
    layout->addLayout(form);

    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setReadOnly(true);
    layout->addWidget(m_textEdit);

    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(QDialogButtonBox::Close);
    layout->addWidget(m_buttonBox);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
    // Close has the reject role, so this is the signal that button sends.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
}

void LogItemDialog::retranslateUi()
{
    setWindowTitle(tr("Log Entry"));
    m_loggedLabel->setText(tr("Logged:"));
}

void LogItemDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void LogItemDialog::setModel(QAbstractItemModel *model)
{
    m_mapper->clearMapping();
    // A new model leaves the mapper without a current row; the fields stay unfilled until
    // setCurrentIndex.
    m_mapper->setModel(model);
    m_mapper->addMapping(m_loggedEdit, 0);
    m_mapper->addMapping(m_textEdit, 1, "plainText");
}

void LogItemDialog::setCurrentIndex(int row)
{
    // The mapper ignores a row outside the model, and the fields then keep what they showed.
    m_mapper->setCurrentIndex(row);
}

} // namespace kestal
