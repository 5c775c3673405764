#pragma once

// Edits the attributes of one TA-Lib study: the function's optional inputs, the colour and
// width of each output line, the value-axis range, level lines, display digits, price source
// and bars offset. Shown without blocking. Adding a study hands a fresh attributes object and
// listens to accepted(QString, attributes); editing one hands the pane's own object, sets
// button mode 1 (Apply and Close) and listens to accepted(attributes). The dialog never owns
// the object: it keeps a guarded pointer and emits null once the object is gone.

#include <QString>

#include "studies/studyattributesdialog.h"

class CurveStyleListEditWidget;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableView;
class TAFuncInfo;
class TAOptInputModel;

class IndicatorParameterDialog : public StudyAttributesDialog
{
    Q_OBJECT

public:
    explicit IndicatorParameterDialog(const QString &function, QWidget *parent = nullptr);
    ~IndicatorParameterDialog() override;

    // Takes ownership; null binds no function (no inputs, no outputs, an empty name).
    void setFunctionInfo(TAFuncInfo *info);
    // Bit 0: Apply and Close instead of Cancel.
    void setButtonMode(int mode);
    int buttonMode() const { return buttons(); }

    // The form's parts, by the names the form gives them.
    QTabWidget *tabWidget() const { return m_form.tabWidget; }
    QTableView *optInputTableView() const { return m_form.optInputTableView; }
    TAOptInputModel *optInputModel() const { return m_model; }
    CurveStyleListEditWidget *curveStyleEditor() const { return m_form.curveStyles; }
    QLineEdit *yMaxEdit() const { return m_form.yMax; }
    QLineEdit *yMinEdit() const { return m_form.yMin; }
    QLineEdit *levelsEdit() const { return m_form.levels; }
    QLineEdit *digitsEdit() const { return m_form.digits; }
    QComboBox *priceSourceBox() const { return m_form.priceSource; }
    QSpinBox *barsOffsetBox() const { return m_form.barsOffset; }
    QDialogButtonBox *buttonBox() const { return m_form.buttonBox; }

public Q_SLOTS:
    void setAttributes(cxta::IndicatorAttributes *attributes);

protected Q_SLOTS:
    void setDefaultProperties() override;

protected:
    QString studyKey() const override;
    cxta::IndicatorParameters editedParameters() const override;

private:
    // The output titles, one per output.
    QStringList outputTitles() const;

    TAFuncInfo *m_info = nullptr;
    TAOptInputModel *m_model = nullptr;
};
