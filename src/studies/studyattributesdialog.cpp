/*
 * Copies the form's widgets into the held attributes object and hands it out through signals. OK
 * goes through accept, while slotClicked picks out Apply and Restore Defaults by button role.
 * setupForm has to run before the buttons or widgets are used.
 */
#include "studies/studyattributesdialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>

StudyAttributesDialog::StudyAttributesDialog(QWidget *parent)
    : QDialog(parent)
{
}

// Call it from the derived class: the form's texts are translated under metaObject()'s class name,
// which during this base constructor would still be StudyAttributesDialog.
void StudyAttributesDialog::setupForm()
{
    m_form.setupUi(this);
    connect(m_form.buttonBox, &QDialogButtonBox::accepted, this, &StudyAttributesDialog::accept);
    connect(m_form.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // accept() only emits, so this connection does the closing; it is made after the one to
    // accept(), and slots run in connection order.
    connect(m_form.buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
    connect(m_form.buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_form.buttonBox, &QDialogButtonBox::clicked, this, &StudyAttributesDialog::slotClicked);
}

cxta::IndicatorAttributes *StudyAttributesDialog::updatedAttributes()
{
    if (!m_attributes)
        return nullptr;
    m_form.writeAttributes(m_attributes, editedParameters());
    return m_attributes;
}

void StudyAttributesDialog::slotClicked(QAbstractButton *button)
{
    switch (m_form.buttonBox->buttonRole(button)) {
    case QDialogButtonBox::ResetRole:
        setDefaultProperties();
        break;
    case QDialogButtonBox::ApplyRole:
        emit accepted(updatedAttributes());
        break;
    default:
        break;
    }
}

void StudyAttributesDialog::accept()
{
    emit accepted(studyKey(), updatedAttributes());
    // Reads the guarded pointer again, so this signal carries null if a receiver of the first one
    // deleted the attributes.
    emit accepted(updatedAttributes());
}

void StudyAttributesDialog::setButtons(int mode)
{
    m_buttons = mode;
    m_form.setEditButtons(mode);
}
