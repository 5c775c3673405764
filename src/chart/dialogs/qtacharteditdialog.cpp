/*
 * Builds the five-page settings form in code and ties its controls in both directions to the
 * chart, its price pane and its price line. The constructor fixes the order: the form and lists
 * are built, the chart's values are shown, then the chart's signals are connected to the controls,
 * and last the controls to the chart's setters, so filling the form writes nothing back. From then
 * on a user's change goes straight to a setter and a change signalled by the chart goes to a
 * control. Without a chart as parent the form is built but its values stay unfilled and these
 * connections are not made.
 */
#include "chart/dialogs/qtacharteditdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include "chart/dialogs/timezonesitemmodel.h"
#include "chart/qtachartchart.h"
#include "plot/candleplot.h"
#include "plot/pricecurvecontroller.h"

namespace {

// Axis ids handed to the chart's axisFont() and setAxisFont(); openFontChooser() also uses them to
// choose which slot receives the font.
constexpr int kValueAxis = 1;
constexpr int kDateAxis = 2;

// The chart types offered here, in menu order; the brick and break types are not.
const struct
{
    // Only marked for translation here, under the dialog's class name as context; the constructor
    // looks up the translated text with tr() when it fills the box.
    const char *text;
    // Stored as the item's data, so the menu order is free of the numbering: "Candle Trend" sits
    // at index 1 with type 11, and findData(11) gives index 1 back.
    int type;
} kChartTypes[] = {
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Candlestick"), 0},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Candle Trend"), 11},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Hollow Candlestick"), 10},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Real Body"), 14},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "OHLC"), 1},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "HLC"), 4},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "HL"), 5},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Area"), 2},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Line"), 3},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Colored Line"), 13},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Step"), 8},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Histogram"), 12},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Dot"), 6},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Invisible"), 7},
    {QT_TRANSLATE_NOOP("QtaChartEditDialog", "Heikin-Ashi"), 9},
};

// Sets the object name and returns the widget with its own type, so a control can be created,
// named and assigned in one expression. Some names are functional: connectSlotsByName() matches
// the on_..._clicked slots by them and setCurrentPage() searches for "tab_2", so renaming one of
// these breaks its link without a compile error.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    return named(new QCheckBox(text, parent), name);
}

QSpinBox *percentBox(QWidget *parent, const char *name)
{
    auto *box = named(new QSpinBox(parent), name);
    // A margin is limited to 30 percent here; setValue() clamps a larger pane value, so a fraction
    // of 0.4 shows as 30%.
    box->setRange(0, 30);
    box->setSuffix(QStringLiteral("%"));
    return box;
}

} // namespace

QtaChartEditDialog::QtaChartEditDialog(QWidget *parent)
    : QDialog(parent)
{
    // Has to come first, since everything below uses the controls it creates.
    buildForm();
    m_zones = new AvailableTimeZonesItemModel(this);
    m_zones->reload();
    m_otherTimezoneId->setModel(m_zones);
    // Filling an empty combo box selects its first entry and emits currentIndexChanged. Nothing
    // listens yet, so this does not change the chart's type.
    for (const auto &entry : kChartTypes)
        m_chartType->addItem(tr(entry.text), entry.type);
    m_candleOpenPrice->addItem(tr("First Tick"), 0);
    m_candleOpenPrice->addItem(tr("Previous Close"), 1);

    // The pane and price line pointers are taken once and stay null without a chart, which is why
    // the slots that may run in that case test them or call chart() again.
    if (QTAChartChart *target = chart()) {
        m_pane = target->pricePlot();
        m_priceLine = target->priceCurveController();
        showChartValues();
        connectShows();
        // Must follow showChartValues(): connected earlier, each control filled there would call
        // the chart's setter.
        connectApplies();
    }
    // Connected after buildForm() has chosen the first page shown, so that choice raises no call;
    // the title is therefore set once by hand below.
    connect(m_tabs, &QTabWidget::currentChanged, this, &QtaChartEditDialog::updateWindowTitle);
    // Connects the two font buttons, their two reset buttons and the data range button to the
    // on_..._clicked slots by object name. The children must already exist and be named.
    QMetaObject::connectSlotsByName(this);
    updateWindowTitle();
}

// Null when there is no parent or it is of another class. It also gives null once the parent's
// destructor has got down to its QWidget part, so callers that can run at any time test the
// result.
QTAChartChart *QtaChartEditDialog::chart() const
{
    return qobject_cast<QTAChartChart *>(parentWidget());
}

// Creates and lays out the controls without reading the chart. Two links inside the form are made
// here as well: the Other button enables its zone list, and the button box closes the dialog.
void QtaChartEditDialog::buildForm()
{
    resize(640, 480);
    m_tabs = named(new QTabWidget(this), "tabWidget");

    // The pages are created without a parent; addTab() further down hands them to the tab widget,
    // which then owns them with their controls.
    auto *data = named(new QWidget, "tab_5");
    m_includeWeekendData = check(data, "includeWeekendData", tr("Show Weekend Data"));
    m_candleOpenPrice = named(new QComboBox(data), "candleOpenPrice");
    m_dataRangeBtn = named(new QPushButton(tr("Edit Data Range"), data), "dataRangeBtn");
    // A push button in a dialog is auto-default unless told otherwise, so with the focus on it the
    // Enter key would press it.
    m_dataRangeBtn->setAutoDefault(false);
    auto *dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(m_includeWeekendData);
    auto *openRow = new QHBoxLayout;
    openRow->addWidget(named(new QLabel(tr("Candle Open Price"), data), "label_7"));
    openRow->addWidget(m_candleOpenPrice);
    dataLayout->addLayout(openRow);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_dataRangeBtn);
    rangeRow->addStretch();
    dataLayout->addLayout(rangeRow);
    dataLayout->addStretch();

    auto *properties = named(new QWidget, "tab");
    m_showDataTips = check(properties, "showDataTips", tr("Show Data Tips"));
    m_showToolbar = check(properties, "showToolbar", tr("Show Toolbar"));
    m_showGrid = check(properties, "showGrid", tr("Show Grid"));
    m_showSessionBreaks = check(properties, "showSessionBreaks", tr("Show Session Breaks"));
    m_showCountdown = check(properties, "showCountdown", tr("Show Countdown"));
    m_showLegend = check(properties, "showLegend", tr("Show Legend"));
    m_showWatermark = check(properties, "showWatermark", tr("Show Watermark"));
    m_showStudiesTabbed = check(properties, "showStudiesTabbed", tr("Show Studies Tabbed"));
    auto *propertiesLayout = new QVBoxLayout(properties);
    for (QCheckBox *box : {m_showDataTips, m_showToolbar, m_showGrid, m_showSessionBreaks, m_showCountdown,
                           m_showLegend, m_showWatermark, m_showStudiesTabbed})
        propertiesLayout->addWidget(box);
    // Builds one axis font group and returns the group for the layout and the font button for its
    // member. The reset button is not returned: it is reached only through its object name, which
    // must match an on_..._clicked slot.
    const auto fontGroup = [this, properties](const char *groupName, const QString &title, const char *labelName,
                                              const char *buttonName, const char *resetName) {
        auto *group = named(new QGroupBox(title, properties), groupName);
        auto *row = new QHBoxLayout(group);
        row->addWidget(named(new QLabel(tr("Font"), group), labelName));
        auto *button = named(new QPushButton(group), buttonName);
        row->addWidget(button, 1);
        auto *reset = named(new QToolButton(group), resetName);
        reset->setText(tr("Reset"));
        reset->setToolTip(tr("Reset"));
        reset->setIcon(QIcon(QStringLiteral(":/icons/toolbar_clear.svg")));
        reset->setAutoRaise(true);
        row->addWidget(reset);
        return std::make_pair(group, button);
    };
    const auto valueAxis = fontGroup("groupBox", tr("Value Axis (Y)"), "label_2", "yAxisFont", "resetValueScaleFont");
    const auto dateAxis = fontGroup("groupBox_2", tr("Date Axis (X)"), "label_3", "timeScaleFont", "resetTimeScaleFont");
    m_yAxisFont = valueAxis.second;
    m_timeScaleFont = dateAxis.second;
    propertiesLayout->addWidget(valueAxis.first);
    propertiesLayout->addWidget(dateAxis.first);
    propertiesLayout->addStretch();

    auto *style = named(new QWidget, "tab_3");
    m_chartType = named(new QComboBox(style), "chartType");
    m_showPriceLine = check(style, "showPriceLine", tr("Show Price Line"));
    auto *styleLayout = new QFormLayout(style);
    styleLayout->addRow(named(new QLabel(tr("Chart Type"), style), "label_6"), m_chartType);
    styleLayout->addRow(m_showPriceLine);

    auto *zones = named(new QWidget, "tab_2");
    auto *zoneGroup = named(new QGroupBox(tr("Displayed Timezone"), zones), "groupBox_3");
    m_timezoneButtons = new QButtonGroup(this);
    m_timezoneButtons->setObjectName(QStringLiteral("timezoneButtonGroup"));
    auto *zoneLayout = new QGridLayout(zoneGroup);
    const char *zoneNames[] = {"localTimezone", "utcTimezone", "exchangeTimezone", "otherTimezone"};
    const QString zoneTexts[] = {tr("Local"), tr("UTC"), tr("Exchange"), tr("Other:")};
    // The button ids are the numbers used elsewhere in this class: onChartDisplayTimeSpecChanged()
    // looks a button up by the chart's mode, and onDisplayTimezoneChanged() switches on the same 0
    // to 3.
    for (int id = 0; id < 4; ++id) {
        auto *button = named(new QRadioButton(zoneTexts[id], zoneGroup), zoneNames[id]);
        m_timezoneButtons->addButton(button, id);
        zoneLayout->addWidget(button, id, 0);
        if (id == 3)
            m_otherTimezone = button;
    }
    m_otherTimezoneId = named(new QComboBox(zoneGroup), "otherTimezoneId");
    m_otherTimezoneId->setEnabled(false);
    // Made before the chart's values are shown, so that checking Other from the chart's mode also
    // enables the list. The list starts disabled because no button is checked yet.
    connect(m_otherTimezone, &QRadioButton::toggled, m_otherTimezoneId, &QWidget::setEnabled);
    zoneLayout->addWidget(m_otherTimezoneId, 3, 1);
    auto *zonesLayout = new QVBoxLayout(zones);
    zonesLayout->addWidget(zoneGroup);
    zonesLayout->addStretch();

    auto *scaling = named(new QWidget, "tab_4");
    m_autoScale = check(scaling, "autoScale", tr("Auto Scale"));
    m_logScale = check(scaling, "logScale", tr("Log Scale"));
    m_ensureLastVisible = check(scaling, "ensureLastVisible", tr("Track Right"));
    m_scalingRangeMargins = named(new QGroupBox(tr("Use Margins"), scaling), "scalingRangeMargins");
    // Unchecking a checkable group box disables its children, so the two margin boxes can be
    // edited only while margins are in use.
    m_scalingRangeMargins->setCheckable(true);
    m_topMargin = percentBox(m_scalingRangeMargins, "topMargin");
    m_bottomMargin = percentBox(m_scalingRangeMargins, "bottomMargin");
    auto *marginForm = new QFormLayout(m_scalingRangeMargins);
    marginForm->addRow(named(new QLabel(tr("Top Margin"), m_scalingRangeMargins), "label_4"), m_topMargin);
    marginForm->addRow(named(new QLabel(tr("Bottom Margin"), m_scalingRangeMargins), "label_5"), m_bottomMargin);
    m_shift = check(scaling, "shift", tr("Right Margin"));
    m_marginRight = named(new QSpinBox(scaling), "marginRight");
    // Counted in bars, unlike the two percent boxes above.
    m_marginRight->setRange(0, 99);
    auto *shiftRow = new QHBoxLayout;
    shiftRow->addWidget(m_shift);
    shiftRow->addWidget(m_marginRight);
    shiftRow->addWidget(named(new QLabel(tr("bars"), scaling), "label"));
    shiftRow->addStretch();
    auto *scalingLayout = new QVBoxLayout(scaling);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_autoScale, m_logScale, m_ensureLastVisible, m_scalingRangeMargins})
        scalingLayout->addWidget(widget);
    scalingLayout->addLayout(shiftRow);
    scalingLayout->addStretch();

    m_tabs->addTab(data, tr("Data"));
    m_tabs->addTab(properties, tr("Chart Properties"));
    m_tabs->addTab(style, tr("Style"));
    m_tabs->addTab(zones, tr("Timezone"));
    m_tabs->addTab(scaling, tr("Scaling"));
    // Opens on "Chart Properties", the second tab; setCurrentPage() can move away from it later.
    m_tabs->setCurrentIndex(1);

    // Close has the reject role, so the button ends in reject(). Nothing needs undoing or applying
    // there, as every change has already gone to the chart.
    auto *buttons = named(new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this), "buttonBox");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

// Needs both the chart and m_pane, and the constructor calls it only when there is a chart. A
// value that a box does not offer leaves that box without a selection, because findData() then
// returns -1.
void QtaChartEditDialog::showChartValues()
{
    QTAChartChart *target = chart();
    m_chartType->setCurrentIndex(m_chartType->findData(m_pane->chartType()));
    mapFromShowDataTipsChanged(target->showDataTips());
    // A chart may have no price line controller; the box is then shown unchecked and neither
    // connect method wires it.
    m_showPriceLine->setChecked(m_priceLine && m_priceLine->showPriceLine());
    m_showToolbar->setChecked(target->showToolbar());
    m_showGrid->setChecked(target->showGrid());
    m_showLegend->setChecked(target->showLegend());
    m_showWatermark->setChecked(target->showWatermark());
    m_ensureLastVisible->setChecked(m_pane->ensureLastVisible());
    m_autoScale->setChecked(m_pane->autoScale());
    m_showStudiesTabbed->setChecked(target->showStudiesTabbed());
    // The mode checks one of the four buttons; the id then selects the entry in the Other list,
    // whichever button is checked, so the list already stands on the chart's zone if it holds it.
    onChartDisplayTimeSpecChanged(target->timeZoneMode());
    onChartDisplayTimezoneIdChanged(target->timeZoneId());
    m_logScale->setChecked(m_pane->axisScaleType() == Orvane::Logarithmic);
    m_scalingRangeMargins->setChecked(m_pane->useMargins());
    onPlotMarginTopChanged(m_pane->marginTop());
    onPlotMarginBottomChanged(m_pane->marginBottom());
    m_shift->setChecked(m_pane->chartShiftEnabled());
    m_marginRight->setValue(m_pane->chartShiftAmount());
    m_yAxisFont->setText(target->axisFont(kValueAxis).toString());
    m_timeScaleFont->setText(target->axisFont(kDateAxis).toString());
    m_showSessionBreaks->setChecked(target->showSessionBreaks());
    m_showCountdown->setChecked(target->showCountdown());
    m_includeWeekendData->setChecked(target->includeWeekendData());
    m_candleOpenPrice->setCurrentIndex(m_candleOpenPrice->findData(int(target->openPriceCandlesMode())));
}

// Chart to dialog. The controls emit their change signals only when their value really differs, so
// the echo of a change made in this dialog stops at the control instead of going round again.
void QtaChartEditDialog::connectShows()
{
    QTAChartChart *target = chart();
    connect(target, &QTAChartChart::includeWeekendDataChanged, m_includeWeekendData, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::openPriceCandlesModeChanged, this,
            [this](cxdata::marketdata::OpenPriceCandlesMode mode) {
                m_candleOpenPrice->setCurrentIndex(m_candleOpenPrice->findData(int(mode)));
            });
    connect(target, &QTAChartChart::showDataTipsChanged, this, &QtaChartEditDialog::mapFromShowDataTipsChanged);
    connect(target, &QTAChartChart::showToolbarChanged, m_showToolbar, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::showGridChanged, m_showGrid, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::showSessionBreaksChanged, m_showSessionBreaks, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::showCountdownChanged, m_showCountdown, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::showLegendChanged, m_showLegend, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::showWatermarkChanged, m_showWatermark, &QCheckBox::setChecked);
    connect(target, &QTAChartChart::showStudiesTabbedChanged, m_showStudiesTabbed, &QCheckBox::setChecked);
    // The pane can take a type that is not in the menu. findData() then gives -1, which empties
    // the selection, and the index test in connectApplies() keeps that from being sent back as a
    // type.
    connect(m_pane, &QTAChartPlot::chartTypeChanged, this,
            [this](int type) { m_chartType->setCurrentIndex(m_chartType->findData(type)); });
    if (m_priceLine)
        connect(m_priceLine, &PriceCurveController::showPriceLineChanged, m_showPriceLine, &QCheckBox::setChecked);
    connect(m_pane, &QTAChartPlot::autoScaleChanged, m_autoScale, &QCheckBox::setChecked);
    connect(m_pane, &QTAChartPlot::axisScaleTypeChanged, this,
            [this](Orvane::AxisScaleType type) { m_logScale->setChecked(type == Orvane::Logarithmic); });
    connect(m_pane, &QTAChartPlot::ensureLastVisibleChanged, m_ensureLastVisible, &QCheckBox::setChecked);
    connect(m_pane, &QTAChartPlot::useMarginsChanged, m_scalingRangeMargins, &QGroupBox::setChecked);
    connect(m_pane, &QTAChartPlot::marginTopChanged, this, &QtaChartEditDialog::onPlotMarginTopChanged);
    connect(m_pane, &QTAChartPlot::marginBottomChanged, this, &QtaChartEditDialog::onPlotMarginBottomChanged);
    connect(m_pane, &QTAChartPlot::chartShiftEnabledChanged, m_shift, &QCheckBox::setChecked);
    connect(m_pane, &QTAChartPlot::chartShiftAmountChanged, m_marginRight, &QSpinBox::setValue);
}

// Dialog to chart. Direct connections are used where the control's value is what the setter takes;
// a lambda or slot stands between where an index, a percentage or a flag has to be converted
// first.
void QtaChartEditDialog::connectApplies()
{
    QTAChartChart *target = chart();
    connect(m_includeWeekendData, &QCheckBox::toggled, target, &QTAChartChart::setIncludeWeekendData);
    connect(m_candleOpenPrice, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Index -1 means no selection and carries no data; toInt() on it would give 0 and silently
        // choose "First Tick".
        if (index >= 0 && chart())
            chart()->setOpenPriceCandlesMode(
                cxdata::marketdata::OpenPriceCandlesMode(m_candleOpenPrice->itemData(index).toInt()));
    });
    connect(m_showDataTips, &QCheckBox::toggled, this, &QtaChartEditDialog::mapToShowDataTipsChanged);
    connect(m_showToolbar, &QCheckBox::toggled, target, &QTAChartChart::setShowToolbar);
    connect(m_showGrid, &QCheckBox::toggled, target, &QTAChartChart::setShowGrid);
    connect(m_showSessionBreaks, &QCheckBox::toggled, target, &QTAChartChart::setShowSessionBreaks);
    connect(m_showCountdown, &QCheckBox::toggled, target, &QTAChartChart::setShowCountdown);
    connect(m_showLegend, &QCheckBox::toggled, target, &QTAChartChart::setShowLegend);
    connect(m_showWatermark, &QCheckBox::toggled, target, &QTAChartChart::setShowWatermark);
    connect(m_showStudiesTabbed, &QCheckBox::toggled, target, &QTAChartChart::setShowStudiesTabbed);
    connect(m_chartType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            m_pane->setChartType(m_chartType->itemData(index).toInt());
    });
    if (m_priceLine)
        connect(m_showPriceLine, &QCheckBox::toggled, m_priceLine, &PriceCurveController::setShowPriceLine);
    // idClicked and, below, textActivated come only from the user's own action, not from
    // setChecked() or setCurrentIndex(). Showing the chart's time zone therefore cannot set it
    // again.
    connect(m_timezoneButtons, &QButtonGroup::idClicked, this, &QtaChartEditDialog::onDisplayTimezoneChanged);
    connect(m_otherTimezoneId, &QComboBox::textActivated, this, &QtaChartEditDialog::onDisplayTimezoneIdChanged);
    connect(m_autoScale, &QCheckBox::toggled, m_pane, &QTAChartPlot::setAutoScale);
    connect(m_logScale, &QCheckBox::toggled, this, &QtaChartEditDialog::onLogScaleChecked);
    connect(m_ensureLastVisible, &QCheckBox::toggled, m_pane, &QTAChartPlot::setEnsureLastVisible);
    connect(m_scalingRangeMargins, &QGroupBox::toggled, m_pane, &QTAChartPlot::setUseMargins);
    connect(m_topMargin, qOverload<int>(&QSpinBox::valueChanged), this, &QtaChartEditDialog::marginTopChanged);
    connect(m_bottomMargin, qOverload<int>(&QSpinBox::valueChanged), this, &QtaChartEditDialog::marginBottomChanged);
    connect(m_shift, &QCheckBox::toggled, m_pane, &QTAChartPlot::setChartShiftEnabled);
    connect(m_marginRight, qOverload<int>(&QSpinBox::valueChanged), m_pane, &QTAChartPlot::setChartShiftAmount);
}

void QtaChartEditDialog::setCurrentPage(int page)
{
    // The page is found by name because the enum value is not a tab position: TimezonePage is 0,
    // while the time zone tab stands at index 3.
    if (page == TimezonePage)
        m_tabs->setCurrentWidget(m_tabs->findChild<QWidget *>(QStringLiteral("tab_2")));
}

QFont QtaChartEditDialog::defaultAxisFont()
{
    QFont font;
    font.setPointSize(10);
    return font;
}

void QtaChartEditDialog::updateWindowTitle()
{
    setWindowTitle(m_tabs->tabText(m_tabs->currentIndex()));
}

// Narrows the mode to two values: checked sends 1, unchecked sends 0. In the other direction every
// mode except 0 shows as checked.
void QtaChartEditDialog::mapToShowDataTipsChanged(bool arg)
{
    if (QTAChartChart *target = chart())
        target->setShowDataTips(arg ? VisibilityMode(1) : VisibilityMode(0));
}

void QtaChartEditDialog::mapFromShowDataTipsChanged(VisibilityMode mode)
{
    m_showDataTips->setChecked(int(mode) != 0);
}

// Opens a font dialog for one axis and returns at once; the choice arrives later through
// fontSelected, which is emitted only on acceptance, so cancelling leaves the axis font alone.
void QtaChartEditDialog::openFontChooser(int axisId)
{
    QTAChartChart *target = chart();
    if (!target)
        return;
    auto *chooser = new QFontDialog(this);
    chooser->setOption(QFontDialog::DontUseNativeDialog);
    // The chooser is shown without blocking and no pointer to it is kept, so it has to delete
    // itself when closed; otherwise each use would leave one behind until this dialog goes.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setCurrentFont(target->axisFont(axisId));
    // Any id other than kValueAxis is treated as the date axis.
    if (axisId == kValueAxis)
        connect(chooser, &QFontDialog::fontSelected, this, &QtaChartEditDialog::setYRightAxisFont);
    else
        connect(chooser, &QFontDialog::fontSelected, this, &QtaChartEditDialog::setXBottomAxisFont);
    // Runs on acceptance and on cancel alike, and brings this dialog back to the front.
    connect(chooser, &QDialog::finished, this, [this] {
        raise();
        activateWindow();
    });
    chooser->show();
}

void QtaChartEditDialog::on_yAxisFont_clicked()
{
    openFontChooser(kValueAxis);
}

void QtaChartEditDialog::on_resetValueScaleFont_clicked()
{
    setYRightAxisFont(defaultAxisFont());
}

// Shared by the chooser and the reset button. The button's text is the only display of the font,
// so it is set here together with the chart's font.
void QtaChartEditDialog::setYRightAxisFont(QFont font)
{
    m_yAxisFont->setText(font.toString());
    if (QTAChartChart *target = chart())
        target->setAxisFont(kValueAxis, font);
}

void QtaChartEditDialog::on_timeScaleFont_clicked()
{
    openFontChooser(kDateAxis);
}

void QtaChartEditDialog::on_resetTimeScaleFont_clicked()
{
    setXBottomAxisFont(defaultAxisFont());
}

void QtaChartEditDialog::setXBottomAxisFont(QFont font)
{
    m_timeScaleFont->setText(font.toString());
    if (QTAChartChart *target = chart())
        target->setAxisFont(kDateAxis, font);
}

// A mode without a button of that id leaves the current choice as it is.
void QtaChartEditDialog::onChartDisplayTimeSpecChanged(int spec)
{
    if (QAbstractButton *button = m_timezoneButtons->button(spec))
        button->setChecked(true);
}

void QtaChartEditDialog::onChartDisplayTimezoneIdChanged(QByteArray ianaId)
{
    // Looks for an exact match with the text shown in the list. An id that is not listed keeps the
    // previous selection instead of clearing it.
    const int index = m_otherTimezoneId->findText(QString::fromUtf8(ianaId));
    if (index >= 0)
        m_otherTimezoneId->setCurrentIndex(index);
}

void QtaChartEditDialog::onDisplayTimezoneChanged(int butId)
{
    // Stays empty for an unknown id, or for Other while its list has no current text; the test
    // below then leaves the chart's zone unchanged.
    QByteArray value;
    switch (butId) {
    case 0: value = "Local"; break;
    case 1: value = "UTC"; break;
    case 2: value = "Exchange"; break;
    case 3: value = m_otherTimezoneId->currentText().toUtf8(); break;
    default: break;
    }
    if (!value.isEmpty() && chart())
        chart()->setTimeZone(value);
}

// Picking a zone counts only while Other is the checked button. Checking Other afterwards applies
// the listed zone through onDisplayTimezoneChanged().
void QtaChartEditDialog::onDisplayTimezoneIdChanged(QString ianaId)
{
    if (m_timezoneButtons->checkedButton() == m_otherTimezone && !ianaId.isEmpty() && chart())
        chart()->setTimeZone(ianaId.toUtf8());
}

int QtaChartEditDialog::percent(float fraction)
{
    // Adding 0.5 before the floor matters because a float fraction can lie just under its
    // percentage: 0.29f times 100 is about 28.999999, which plain truncation would show as 28,
    // while this gives 29. A fraction of 0.125 becomes 13.
    return int(qFloor(double(fraction) * 100.0 + 0.5));
}

// Turns the whole percentage into the pane's fraction, so 15 is sent as 0.15. It does nothing
// while the box is only being filled from the pane.
void QtaChartEditDialog::marginTopChanged(int value)
{
    if (!m_showingMargin && m_pane)
        m_pane->setMarginTop(float(value) / 100.0f);
}

void QtaChartEditDialog::marginBottomChanged(int value)
{
    if (!m_showingMargin && m_pane)
        m_pane->setMarginBottom(float(value) / 100.0f);
}

void QtaChartEditDialog::onPlotMarginTopChanged(float value)
{
    // setValue() emits valueChanged before it returns, so the flag has to surround the call. For a
    // pane margin of 0.125 the box goes to 13, and without the flag marginTopChanged() would write
    // 0.13 to the pane.
    m_showingMargin = true;
    m_topMargin->setValue(percent(value));
    m_showingMargin = false;
}

void QtaChartEditDialog::onPlotMarginBottomChanged(float value)
{
    m_showingMargin = true;
    m_bottomMargin->setValue(percent(value));
    m_showingMargin = false;
}

void QtaChartEditDialog::onLogScaleChecked(bool checked)
{
    if (m_pane)
        m_pane->setAxisScaleType(checked ? Orvane::Logarithmic : Orvane::Linear);
}

void QtaChartEditDialog::on_dataRangeBtn_clicked()
{
    // The slot is called by name, so a renamed or missing slot is not noticed by the compiler;
    // invokeMethod() only warns at run time and returns false.
    if (QTAChartChart *target = chart())
        QMetaObject::invokeMethod(target, "slotSelectDataRange");
}
