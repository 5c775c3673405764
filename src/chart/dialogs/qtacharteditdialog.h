#pragma once

// The "Chart Properties" window of one chart window. It keeps no copy of any setting: every
// control shows a value of the chart, its price pane or its price line and applies a change
// at once, and most changes made elsewhere show here at once. The chart is the dialog's
// parent widget; several dialogs may be open on one chart and stay in step through it.

#include <QByteArray>
#include <QDialog>
#include <QFont>

#include "chart/visibilitymode.h"

class AvailableTimeZonesItemModel;
class CandlePlot;
class PriceCurveController;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTAChartChart;
class QToolButton;

class QtaChartEditDialog : public QDialog
{
    Q_OBJECT

public:
    enum Page { TimezonePage = 0 };

    explicit QtaChartEditDialog(QWidget *parent);

    // 0 shows the "Timezone" page; other numbers change nothing.
    void setCurrentPage(int page);

    // The font an axis goes back to: the default font at point size 10.
    static QFont defaultAxisFont();

private slots:
    void updateWindowTitle();
    void mapToShowDataTipsChanged(bool arg);
    void mapFromShowDataTipsChanged(VisibilityMode mode);
    void on_yAxisFont_clicked();
    void on_resetValueScaleFont_clicked();
    void setYRightAxisFont(QFont font);
    void on_timeScaleFont_clicked();
    void on_resetTimeScaleFont_clicked();
    void setXBottomAxisFont(QFont font);
    void onChartDisplayTimeSpecChanged(int spec);
    void onChartDisplayTimezoneIdChanged(QByteArray ianaId);
    void onDisplayTimezoneChanged(int butId);
    void onDisplayTimezoneIdChanged(QString ianaId);
    void marginTopChanged(int value);
    void marginBottomChanged(int value);
    void onPlotMarginTopChanged(float value);
    void onPlotMarginBottomChanged(float value);
    void onLogScaleChecked(bool checked);
    void on_dataRangeBtn_clicked();

private:
    void buildForm();
    void showChartValues();
    void connectShows();
    void connectApplies();
    void openFontChooser(int axisId);
    QTAChartChart *chart() const;
    // Percent shown for a pane fraction: rounded to the nearest integer, halves upwards.
    static int percent(float fraction);

    CandlePlot *m_pane = nullptr;
    PriceCurveController *m_priceLine = nullptr;
    AvailableTimeZonesItemModel *m_zones = nullptr;
    // Raised while a pane margin is shown, so showing it does not write it back rounded.
    bool m_showingMargin = false;

    QTabWidget *m_tabs = nullptr;
    QCheckBox *m_includeWeekendData = nullptr;
    QComboBox *m_candleOpenPrice = nullptr;
    QPushButton *m_dataRangeBtn = nullptr;
    QCheckBox *m_showDataTips = nullptr;
    QCheckBox *m_showToolbar = nullptr;
    QCheckBox *m_showGrid = nullptr;
    QCheckBox *m_showSessionBreaks = nullptr;
    QCheckBox *m_showCountdown = nullptr;
    QCheckBox *m_showLegend = nullptr;
    QCheckBox *m_showWatermark = nullptr;
    QCheckBox *m_showStudiesTabbed = nullptr;
    QPushButton *m_yAxisFont = nullptr;
    QPushButton *m_timeScaleFont = nullptr;
    QComboBox *m_chartType = nullptr;
    QCheckBox *m_showPriceLine = nullptr;
    QButtonGroup *m_timezoneButtons = nullptr;
    QRadioButton *m_otherTimezone = nullptr;
    QComboBox *m_otherTimezoneId = nullptr;
    QCheckBox *m_autoScale = nullptr;
    QCheckBox *m_logScale = nullptr;
    QCheckBox *m_ensureLastVisible = nullptr;
    QGroupBox *m_scalingRangeMargins = nullptr;
    QSpinBox *m_topMargin = nullptr;
    QSpinBox *m_bottomMargin = nullptr;
    QCheckBox *m_shift = nullptr;
    QSpinBox *m_marginRight = nullptr;
};
