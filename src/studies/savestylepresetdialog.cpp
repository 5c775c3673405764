/*
 * Puts a preset name and four check boxes into one dialog and answers questions about them
 * straight from the widgets, keeping no copy of its own. The name field gets its validator from
 * the same function as the levels preset dialog. For the extend boxes, being checked and being
 * enabled are separate states that a caller reads separately.
 */
#include "studies/savestylepresetdialog.h"

#include <QCheckBox>
#include <QLineEdit>

#include "studies/presetname.h"
#include "ui_savestylepresetdialog.h"

SaveStylePresetDialog::SaveStylePresetDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::SaveStylePresetDialog)
{
    m_ui->setupUi(this);
    m_ui->saveAsName->setValidator(newPresetNameValidator(m_ui->saveAsName));
}

// Needs the complete form type from the generated header.
SaveStylePresetDialog::~SaveStylePresetDialog() = default;

QString SaveStylePresetDialog::name() const
{
    return m_ui->saveAsName->text();
}

void SaveStylePresetDialog::setName(const QString &name)
{
    m_ui->saveAsName->setText(name);
    m_ui->saveAsName->selectAll();
}

QLineEdit *SaveStylePresetDialog::nameEdit() const
{
    return m_ui->saveAsName;
}

bool SaveStylePresetDialog::includeStroke() const
{
    return m_ui->includeStroke->isChecked();
}

bool SaveStylePresetDialog::includeFill() const
{
    return m_ui->includeFill->isChecked();
}

// Reports the check mark alone, which a disabled box keeps, so read it together with
// isIncludeExtendLeftEnabled.
bool SaveStylePresetDialog::includeExtendLeft() const
{
    return m_ui->includeExtendLeft->isChecked();
}

bool SaveStylePresetDialog::includeExtendRight() const
{
    return m_ui->includeExtendRight->isChecked();
}

bool SaveStylePresetDialog::isIncludeExtendLeftEnabled() const
{
    return m_ui->includeExtendLeft->isEnabled();
}

bool SaveStylePresetDialog::isIncludeExtendRightEnabled() const
{
    return m_ui->includeExtendRight->isEnabled();
}

void SaveStylePresetDialog::setIncludeExtendLeftEnabled(bool enabled)
{
    m_ui->includeExtendLeft->setEnabled(enabled);
}

void SaveStylePresetDialog::setIncludeExtendRightEnabled(bool enabled)
{
    m_ui->includeExtendRight->setEnabled(enabled);
}
