#pragma once

// The common part of the study attribute dialogs (TA-Lib and script studies): the shared form,
// the attributes object being edited (never owned: a guarded pointer, null once it is gone),
// writing the widgets into it, and what the buttons do. OK emits accepted(study, attributes)
// and accepted(attributes); Apply (edit mode) emits accepted(attributes) and stays open;
// Restore Defaults shows the study's defaults. Each dialog says what its study is called,
// which parameters its inputs table holds and what its defaults are.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "plot/indicatorparameters.h"
#include "studies/indicatorattributes.h"
#include "studies/studyattributesform.h"

class QAbstractButton;

class StudyAttributesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StudyAttributesDialog(QWidget *parent = nullptr);

    // Writes the widgets into the held attributes and returns them; null when none are held.
    cxta::IndicatorAttributes *updatedAttributes();

    const StudyAttributesForm &form() const { return m_form; }

Q_SIGNALS:
    void accepted(QString study, cxta::IndicatorAttributes *attributes);
    void accepted(cxta::IndicatorAttributes *attributes);

protected Q_SLOTS:
    void slotClicked(QAbstractButton *button);
    void accept() override;
    virtual void setDefaultProperties() = 0;

protected:
    // Builds the form into the dialog and connects its buttons.
    void setupForm();
    // What accepted(study, attributes) names: the function or the study file.
    virtual QString studyKey() const = 0;
    // The inputs as the attributes keep them.
    virtual cxta::IndicatorParameters editedParameters() const = 0;
    // Bit 0: Apply and Close in place of Cancel.
    void setButtons(int mode);
    int buttons() const { return m_buttons; }

    StudyAttributesForm m_form;
    QPointer<cxta::IndicatorAttributes> m_attributes;

private:
    int m_buttons = 0;
};
