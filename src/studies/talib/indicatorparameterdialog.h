#pragma once

// Edits the attributes of one TA-Lib study: the function's optional inputs, the colour and
// width of each output line, the value-axis range, level lines, display digits, price source
// and bars offset. Shown without blocking. Adding a study hands a fresh attributes object and
// listens to accepted(QString, attributes); editing one hands the pane's own object, sets
// button mode 1 (Apply and Close) and listens to accepted(attributes). The dialog never owns
// the object: it keeps a guarded pointer and emits null once the object is gone.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "studies/indicatorattributes.h"

class CurveStyleListEditWidget;
class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableView;
class TAFuncInfo;
class TAOptInputModel;

class IndicatorParameterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit IndicatorParameterDialog(const QString &function, QWidget *parent = nullptr);
    ~IndicatorParameterDialog() override;

    // Takes ownership; null binds no function (no inputs, no outputs, an empty name).
    void setFunctionInfo(TAFuncInfo *info);
    // Bit 0: Apply and Close instead of Cancel.
    void setButtonMode(int mode);
    int buttonMode() const { return m_buttonMode; }
    // Writes the controls into the attributes object and returns it; null once it is gone.
    cxta::IndicatorAttributes *updatedAttributes();

    // The form's parts, by the names the form gives them.
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QTableView *optInputTableView() const { return m_optInputTableView; }
    TAOptInputModel *optInputModel() const { return m_model; }
    CurveStyleListEditWidget *curveStyleEditor() const { return m_curveStyles; }
    QLineEdit *yMaxEdit() const { return m_yMax; }
    QLineEdit *yMinEdit() const { return m_yMin; }
    QLineEdit *levelsEdit() const { return m_levels; }
    QLineEdit *digitsEdit() const { return m_digits; }
    QComboBox *priceSourceBox() const { return m_priceSource; }
    QSpinBox *barsOffsetBox() const { return m_barsOffset; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }

Q_SIGNALS:
    void accepted(QString function, cxta::IndicatorAttributes *attributes);
    void accepted(cxta::IndicatorAttributes *attributes);

public Q_SLOTS:
    void setAttributes(cxta::IndicatorAttributes *attributes);

private Q_SLOTS:
    void slotClicked(QAbstractButton *button);
    void accept() override;
    void setDefaultProperties();

private:
    void setupUi();
    void retranslateUi();
    QString outputTitle(int i) const;
    void selectPriceSource(int source);

    QPointer<cxta::IndicatorAttributes> m_attributes;
    int m_buttonMode = 0;
    TAFuncInfo *m_info = nullptr;
    TAOptInputModel *m_model = nullptr;
    CurveStyleListEditWidget *m_curveStyles = nullptr;

    QTabWidget *m_tabWidget = nullptr;
    QWidget *m_parametersTab = nullptr;
    QWidget *m_styleTab = nullptr;
    QWidget *m_axisTab = nullptr;
    QWidget *m_seriesTab = nullptr;
    QTableView *m_optInputTableView = nullptr;
    QScrollArea *m_curveStyleScrollArea = nullptr;
    QLineEdit *m_yMax = nullptr;
    QLineEdit *m_yMin = nullptr;
    QLineEdit *m_levels = nullptr;
    QLineEdit *m_digits = nullptr;
    QComboBox *m_priceSource = nullptr;
    QSpinBox *m_barsOffset = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    class QGroupBox *m_yAxisBox = nullptr;
    class QLabel *m_maxLabel = nullptr;
    class QLabel *m_minLabel = nullptr;
    class QLabel *m_levelsLabel = nullptr;
    class QLabel *m_digitsLabel = nullptr;
    class QLabel *m_priceSourceLabel = nullptr;
    class QLabel *m_barsOffsetLabel = nullptr;
};
