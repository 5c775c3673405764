#include "chart/qtachartchart.h"

#include "chart/datatipinfo.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTimeZone>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <qwt_plot_canvas.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include <cmath>
#include <memory>

#include "app/facade/appcore.h"
#include "broker/session/qforexconnect.h"
#include "chart/activityindicatorview.h"
#include "chart/chartviewrange.h"
#include "chart/datatipwidget.h"
#include "chart/symbolcombobox.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/imageexport/qtachartexportimage.h"
#include "chart/linksymbol.h"
#include "chart/linksymbolcombobox.h"
#include "chart/syncplotpicker.h"
#include "chart/toolbuttonwithoutmenuarrow.h"
#include "core/clock.h"
#include "drawings/drawingtools.h"
#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "marketdata/chartdatarangedialog.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/pricehistorymediator.h"
#include "drawings/plotitemeditor.h"
#include "plot/watermarkplotitem.h"
#include "chart/canvasmargin.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "plot/clampedround.h"
#include "plot/crosshairplotpicker.h"
#include "plot/flatsplitter.h"
#include "plot/horizontallinemarker.h"
#include "plot/paneitem.h"
#include "plot/partialrepaint.h"
#include "plot/plotitemtypes.h"
#include "plot/indicatorplot.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotdisplayname.h"
#include "plot/plotpanner.h"
#include "plot/plotpicker.h"
#include "plot/pricecurvecontroller.h"
#include "plot/scaledraw.h"
#include "plot/timescaledraw.h"

using cxdata::marketdata::DataRange;
using cxdata::marketdata::PriceUpdateReason;
using cxdata::marketdata::SymbolAttributes;

namespace {

constexpr int kBaseExtent = 60;
constexpr int kFetchMoreMs = 300;
constexpr int kCountdownMs = 1000;
constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;
// The item data role of a symbol model's chart symbol.
constexpr int kChartSymbolRole = Qt::UserRole + 1;

QString sideWord(QuotationSide side)
{
    switch (side) {
    case QuotationSide::Bid:
        return QTAChartChart::tr("Bid");
    case QuotationSide::Ask:
        return QTAChartChart::tr("Ask");
    case QuotationSide::Mid:
        return QTAChartChart::tr("Mid");
    case QuotationSide::Last:
        return QTAChartChart::tr("Last");
    }
    return QString();
}

} // namespace

// --- construction ---------------------------------------------------------------------------

QTAChartChart::QTAChartChart(QForexConnect *session, QWidget *parent)
    : QWidget(parent)
{
    construct(session, AppCore::createCandleStream(this));
}

QTAChartChart::QTAChartChart(QForexConnect *session, cxdata::IPriceHistoryMediator *mediator,
                             CandleStream::BarCountSource barCounts, QWidget *parent)
    : QWidget(parent)
{
    construct(session, new CandleStream(mediator, std::move(barCounts), this));
}

QTAChartChart::~QTAChartChart()
{
    // The widget base deletes the panes only after this part of the chart is gone, and a
    // pane still announces the overlays it drops on its way out; neither the stream's nor
    // any part's signals may reach the half-destroyed chart.
    if (m_stream)
        m_stream->disconnect(this);
    const QList<QObject *> parts = findChildren<QObject *>();
    for (QObject *part : parts)
        part->disconnect(this);
}

void QTAChartChart::construct(QForexConnect *session, CandleStream *stream)
{
    Orvane::registerMetaTypes();
    qRegisterMetaType<VisibilityMode>("VisibilityMode");
    qRegisterMetaType<QTAChartPlot *>("QTAChartPlot*");
    qRegisterMetaType<IndicatorPlot *>("IndicatorPlot*");
    m_session = session;
    m_stream = stream;
    m_fetchMoreTimer = new cxdata::ClockTimer(this);
    m_fetchMoreTimer->setSingleShot(true);
    connect(m_fetchMoreTimer, &cxdata::ClockTimer::timeout, this, &QTAChartChart::onFetchMoreTimeout);
    m_countdownTimer = new cxdata::ClockTimer(this);
    connect(m_countdownTimer, &cxdata::ClockTimer::timeout, this, &QTAChartChart::updateCountdownText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto makeSide = [this](const QString &text, const QString &tip) {
        auto *action = new QAction(text, this);
        action->setCheckable(true);
        action->setToolTip(tip);
        return action;
    };
    m_askAction = makeSide(tr("Ask"), tr("Plot Ask Prices"));
    m_bidAction = makeSide(tr("Bid"), tr("Plot Bid Prices"));
    m_bidAction->setChecked(true);
    m_midAction = makeSide(tr("Mid"), tr("Plot Mid Prices"));
    m_lastAction = makeSide(tr("Last"), tr("Plot Last Prices"));
    m_sideActions = new QActionGroup(this);
    m_sideActions->setExclusive(true);
    for (QAction *a : {m_askAction, m_bidAction, m_midAction, m_lastAction})
        m_sideActions->addAction(a);

    m_syncPicker = new SyncPlotPicker(this);

    buildToolBar();
    layout->addWidget(m_toolBar);

    // The stream's series is the chart's one set of bars; every pane follows it.
    m_candles = m_stream->series()->handle();
    buildPricePane();
    m_priceCurveController = new PriceCurveController(m_pricePlot, this);

    const QFont axis = defaultAxisFont();
    setAxisFont(kTimeAxis, axis);
    setAxisFont(kValueAxis, axis);

    m_splitter = new FlatSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_pricePlot);
    m_splitter->setStretchFactor(0, 3);
    layout->addWidget(m_splitter);

    m_dataTip = new DataTipWidget(this);
    m_dataTip->hide();
    m_dataTip->setSamples(m_candles);
    m_dataTip->setChart(this);
    m_dataTip->setVisibilityMode(VisibleOnHover);

    m_activityIndicator = new ActivityIndicatorView(m_splitter, this);

    setTheme(AppCore::currentColorScheme());

    m_intervalActions = new QActionGroup(this);
    buildActions();
    connectSignals();

    m_chartAction = Orvane::DrawingTool;
    setAcceptDrops(true);
    m_rubberBand = 0;
    m_titlePressSize = 0;

    setUpSymbolCombo();
    updateAvailableIntervals();

    if (AppCore::brokerType() == BrokerType::Crypto) {
        if (rp::RpClient *client = AppCore::rpClient())
            connect(client, &rp::RpClient::tablesLoaded, this, &QTAChartChart::tablesLoaded);
    } else if (AppCore::brokerType() == BrokerType::Fxcm && m_session) {
        // The broker facade announces its tables once it has them; a facade without that
        // announcement simply leaves the selection to the stream's signals.
        if (m_session->metaObject()->indexOfSignal("tablesLoaded()") >= 0) {
            connect(m_session, SIGNAL(tablesLoaded()), this, SLOT(tablesLoaded()));
            connect(m_session, SIGNAL(tablesLoaded()), this, SLOT(updateChartTitleCache()));
        }
    }

    m_xAxisTimer = new QTimer(this);
    m_xAxisTimer->setInterval(1000);
    connect(m_xAxisTimer, &QTimer::timeout, this, &QTAChartChart::updateXAxisMaxMajor);

    connect(m_stream, &CandleStream::dataFeedChanged, this, &QTAChartChart::dataFeedChanged);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::symbolChanged);
    connect(m_stream, &CandleStream::samplesLoaded, this, qOverload<>(&QTAChartChart::setStudiesDirty));
    connect(m_stream, &CandleStream::samplesLoaded, this, &QTAChartChart::syncYAxisMinimumExtent);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::onSymbolChanged);
    connect(m_stream, &CandleStream::samplesReset, m_activityIndicator, &ActivityIndicatorView::startAnimating);
    connect(m_stream, &CandleStream::samplesReset, m_dataTip, &DataTipWidget::refreshLastBar);
    connect(m_stream, &CandleStream::samplesLoaded, m_activityIndicator, &ActivityIndicatorView::stopAnimating);
    connect(m_stream, &CandleStream::bidAskSideChanged, this, &QTAChartChart::onStreamBidAskSideChanged);
    connect(m_stream, &CandleStream::dataStatusTextChanged, this, &QTAChartChart::updateDataStatusDisplay);
}

void QTAChartChart::buildToolBar()
{
    m_symbolLinkCombo = new LinkSymbolComboBox(this);
    m_intervalChannelCombo = new QComboBox(this);
    m_intervalChannelCombo->setToolTip(tr("Linking Charts Interval by Channel"));
    for (const char *text : {"-", "1", "2", "3", "4"})
        m_intervalChannelCombo->addItem(QIcon(), QString::fromLatin1(text));

    m_toolBar = new QToolBar(this);
    m_symbolCombo = new SymbolComboBox(m_toolBar);
    m_symbolCombo->setObjectName(QStringLiteral("symbolCombo"));
    m_symbolCombo->setToolTip(tr("Chart Symbol"));
    m_symbolCombo->setMinimumContentsLength(10);
    m_intervalCombo = new QComboBox(m_toolBar);
    m_intervalCombo->setObjectName(QStringLiteral("intervalCombo"));
    m_intervalCombo->setToolTip(tr("Chart Interval"));
    m_intervalCombo->setMinimumContentsLength(3);
    m_intervalChannelCombo->setObjectName(QStringLiteral("intervalChannelCombo"));

    m_moreMenu = new QMenu(this);
    m_moreButton = new ToolButtonWithoutMenuArrow(m_toolBar);
    m_moreButton->setAutoRaise(true);
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton->setText(QStringLiteral("..."));
    m_moreButton->setMenu(m_moreMenu);

    m_toolBar->addWidget(m_symbolCombo);
    m_toolBar->addWidget(m_symbolLinkCombo);
    m_toolBar->addWidget(m_intervalCombo);
    m_toolBar->addWidget(m_intervalChannelCombo);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_bidAction);
    m_toolBar->addAction(m_askAction);
    m_toolBar->addAction(m_midAction);
    m_toolBar->addAction(m_lastAction);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(m_moreButton);
}

void QTAChartChart::buildPricePane()
{
    m_pricePlot = new CandlePlot(this);
    installDrawingTools(m_pricePlot);
    m_pricePlot->setBarSeries(m_stream->series());
    m_syncPicker->addPicker(m_pricePlot->crossHairPicker());

    connect(m_pricePlot->axisWidget(kTimeAxis), &QwtScaleWidget::scaleDivChanged, this,
            &QTAChartChart::scaleDivChanged);
    connect(m_pricePlot, &QTAChartPlot::cursorLocationChanged, this, &QTAChartChart::cursorLocationChanged);
    connect(m_pricePlot->panner(), &QwtPlotPanner::moved, this, &QTAChartChart::pannerMoved);
    connect(m_pricePlot->panner(), &QwtPlotPanner::panned, this, &QTAChartChart::pannerPanned);
    connect(m_pricePlot->panner(), &PlotPanner::activated, this, &QTAChartChart::setCrosshairDisabled);
    connect(m_pricePlot, &QTAChartPlot::removingOverlayIndicator, this, &QTAChartChart::removeOverlayIndicator);
    connect(m_pricePlot->crossHairPicker(), qOverload<const QPoint &>(&QwtPicker::moved), this,
            &QTAChartChart::onCrossHairMoved);
    connect(m_pricePlot->plotItemEditor(), &PanePlotItemEditor::selectionChanged, this,
            &QTAChartChart::onSelectionChanged);
    m_pricePlot->axisScaleDraw(kValueAxis)->setMinimumExtent(kBaseExtent);
    connect(m_pricePlot, &QTAChartPlot::yAxisWidgetWidthChanged, this, &QTAChartChart::syncYAxisMinimumExtent);
    connect(m_pricePlot, &CandlePlot::scrollToEndButtonClicked, this, &QTAChartChart::scrollToEnd);
}

void QTAChartChart::buildActions()
{
    m_deleteAction = new QAction(tr("&Delete"), this);
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_deleteAction->setStatusTip(tr("Delete selection"));
    connect(m_deleteAction, &QAction::triggered, this, &QTAChartChart::removeSelectedItems);
    addAction(m_deleteAction);

    m_removeStudyAction = new QAction(tr("Remove Study"), this);
    connect(m_removeStudyAction, &QAction::triggered, this, qOverload<>(&QTAChartChart::removeIndicator));

    m_exportImageAction = new QAction(tr("Export as Image..."), this);
    connect(m_exportImageAction, &QAction::triggered, this, &QTAChartChart::exportPlots);

    m_showToolbarAction = new QAction(tr("Show Toolbar"), this);
    m_showToolbarAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    m_showToolbarAction->setCheckable(true);
    // Read before the chart is shown, so it starts unchecked until a chart file says otherwise.
    m_showToolbarAction->setChecked(m_toolBar->isVisible());
    connect(m_showToolbarAction, &QAction::toggled, m_toolBar, &QWidget::setVisible);
    connect(m_showToolbarAction, &QAction::toggled, this, &QTAChartChart::showToolbarChanged);
    addAction(m_showToolbarAction);

    m_reloadAction = new QAction(tr("Reload All Data"), this);
    connect(m_reloadAction, &QAction::triggered, m_stream, &CandleStream::reloadData);
}

void QTAChartChart::setUpSymbolCombo()
{
    const BrokerType broker = AppCore::brokerType();
    if (broker == BrokerType::Crypto) {
        if (rp::RpClient *client = AppCore::rpClient()) {
            if (QAbstractItemModel *table = client->subscriptionManager()) {
                m_symbolCombo->setModel(table);
                m_symbolCombo->setModelColumn(3);
            }
        }
        // The crypto session's symbol table comes with its subscription manager; the row's
        // chart symbol carries symbol and feed together.
        connect(m_symbolCombo, qOverload<int>(&QComboBox::activated), this, [this](int row) {
            QAbstractItemModel *model = m_symbolCombo->model();
            if (!model || row < 0)
                return;
            const QVariant data = model->index(row, m_symbolCombo->modelColumn()).data(kChartSymbolRole);
            if (!data.canConvert<fx::ChartSymbol>())
                return;
            const fx::ChartSymbol symbol = data.value<fx::ChartSymbol>();
            if (symbol.symbol.isEmpty())
                return;
            m_stream->setChartSymbol(symbol);
        });
    } else if (broker == BrokerType::Fxcm) {
        if (m_session && m_session->offerModel()) {
            // The offers sorted by instrument, regardless of case.
            auto *sorted = new QSortFilterProxyModel(m_symbolCombo);
            sorted->setSourceModel(m_session->offerModel());
            sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
            sorted->sort(1);
            m_symbolCombo->setModel(sorted);
            m_symbolCombo->setModelColumn(1);
        }
        connect(m_symbolCombo, &QComboBox::textActivated, this, [this](const QString &text) {
            // A choice in the toolbar moves the chart to the mediator's default feed.
            fx::DataFeed feed = m_stream->dataFeed();
            if (cxdata::IPriceHistoryMediator *mediator = m_stream->mediator())
                feed = mediator->defaultDataFeed();
            m_stream->setChartSymbol(fx::ChartSymbol(text, feed));
        });
    }
    m_symbolCombo->setCurrentIndex(-1);
}

void QTAChartChart::connectSignals()
{
    connect(this, &QTAChartChart::rubberBandChanged, m_pricePlot, &QTAChartPlot::setRubberBand);
    connect(m_stream, &CandleStream::timeFrameUnitChanged, m_pricePlot, &QTAChartPlot::setIntervalType);
    connect(this, &QTAChartChart::showSessionBreaksChanged, this, &QTAChartChart::onShowSessionBreaksChanged);
    connect(this, &QTAChartChart::showCountdownChanged, this, &QTAChartChart::onShowCountdownChanged);
    connect(m_stream, &CandleStream::displayDigitsChanged, m_pricePlot, &QTAChartPlot::setDisplayDigits);
    connect(m_stream, &CandleStream::pointSizeChanged, m_pricePlot, &QTAChartPlot::setPointSize);
    connect(m_stream, &CandleStream::chartSymbolChanged, this,
            [this] { updateSymbolComboSelection(m_stream->symbol()); });
    connect(m_stream, &CandleStream::intervalChanged, this, &QTAChartChart::updateIntervalComboSelection);
    connect(m_stream, &CandleStream::showWeekendDataChanged, this, &QTAChartChart::includeWeekendDataChanged);
    connect(m_stream, &CandleStream::openPriceCandlesModeChanged, this, &QTAChartChart::openPriceCandlesModeChanged);

    connect(m_stream, &CandleStream::dataFeedChanged, this, &QTAChartChart::updateWindowTitle);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::updateWindowTitle);
    connect(m_stream, &CandleStream::intervalChanged, this, &QTAChartChart::updateWindowTitle);
    connect(m_stream, &CandleStream::bidAskSideChanged, this, &QTAChartChart::updateWindowTitle);
    connect(this, &QTAChartChart::showWatermarkChanged, this, &QTAChartChart::updateWatermark);

    connect(m_stream, &CandleStream::dataFeedChanged, this, &QTAChartChart::updateCountdownText);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::updateCountdownText);
    connect(m_stream, &CandleStream::intervalChanged, this, &QTAChartChart::updateCountdownText);
    connect(m_stream, &CandleStream::dataFeedChanged, this, &QTAChartChart::updateChartTitleCache);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::updateChartTitleCache);
    connect(m_stream, &CandleStream::intervalChanged, this, &QTAChartChart::updateChartTitleCache);
    connect(m_stream, &CandleStream::bidAskSideChanged, this, &QTAChartChart::updateChartTitleCache);

    connect(m_stream, &CandleStream::symbolNameChanged, this, &QTAChartChart::updateWatermark);

    connect(m_intervalActions, &QActionGroup::triggered, this, qOverload<QAction *>(&QTAChartChart::setInterval));
    connect(m_intervalCombo, &QComboBox::textActivated, this,
            qOverload<QString>(&QTAChartChart::setInterval));

    connect(m_askAction, &QAction::triggered, this, &QTAChartChart::setPlotAskSide);
    connect(m_bidAction, &QAction::triggered, this, &QTAChartChart::setPlotBidSide);
    connect(m_midAction, &QAction::triggered, this, &QTAChartChart::setPlotMidSide);
    connect(m_lastAction, &QAction::triggered, this, &QTAChartChart::setPlotLastSide);

    connect(this, &QTAChartChart::showStudiesTabbedChanged, this, &QTAChartChart::onShowStudiesTabbedChanged);
    connect(m_stream, &CandleStream::samplesLoaded, this, &QTAChartChart::onSamplesLoaded);
    connect(m_stream, &CandleStream::chartSymbolChanged, linkSymbol(), &LinkSymbol::setSymbol);
    connect(linkSymbol(), &LinkSymbol::activate, m_stream, &CandleStream::setChartSymbol);
    connect(m_stream, &CandleStream::samplesChanged, this, &QTAChartChart::onSamplesChanged);
    connect(this, &QTAChartChart::atXBeginningChanged, this, &QTAChartChart::fetchMoreLater);
    connect(m_stream, &CandleStream::symbolAttributesLoaded, this, &QTAChartChart::onSymbolAttributesLoaded);
    connect(m_moreMenu, &QMenu::aboutToShow, this, &QTAChartChart::slotAboutToShowMoreMenu);
}

QFont QTAChartChart::defaultAxisFont()
{
    QFont font = QApplication::font();
    font.setPointSize(10);
    return font;
}

// --- accessors ----------------------------------------------------------------------------

QTAChartPlot *QTAChartChart::activePlot() const
{
    return m_activePlot.data();
}

fx::DataFeed QTAChartChart::dataFeed() const
{
    return m_stream->dataFeed();
}

QString QTAChartChart::symbol() const
{
    return m_stream->symbol();
}

QString QTAChartChart::interval() const
{
    return m_stream->interval();
}

bool QTAChartChart::showGrid() const
{
    return m_pricePlot->showGrid();
}

bool QTAChartChart::showLegend() const
{
    return m_pricePlot->showLegend();
}

bool QTAChartChart::showWatermark() const
{
    return m_pricePlot->showWatermark();
}

double QTAChartChart::leftPos() const
{
    if (m_leftPos != 0.0)
        return m_leftPos;
    const double lower = m_pricePlot->axisScaleDiv(kTimeAxis).lowerBound();
    return m_candles->timeAt(int(chartview::roundHalfAway(lower)));
}

int QTAChartChart::chartType() const
{
    return m_pricePlot->chartType();
}

cxdata::marketdata::OpenPriceCandlesMode QTAChartChart::openPriceCandlesMode() const
{
    return m_stream->openPriceCandlesMode();
}

bool QTAChartChart::includeWeekendData() const
{
    return m_stream->showWeekendData();
}

bool QTAChartChart::showToolbar() const
{
    return m_showToolbarAction->isChecked();
}

void QTAChartChart::setShowToolbar(bool show)
{
    m_showToolbarAction->setChecked(show);
}

DataTipInfo QTAChartChart::dataTipData(int bar) const
{
    if (!m_candles)
        return DataTipInfo();
    return collectDataTipInfo(*m_candles, pricePlot(), studyPlots(), bar);
}

LinkSymbol *QTAChartChart::linkSymbol() const
{
    return m_symbolLinkCombo->linkSymbol();
}

int QTAChartChart::intervalChannel() const
{
    return m_intervalChannelCombo->currentIndex();
}

QColor QTAChartChart::timeAxisBackgroundColor() const
{
    return m_pricePlot->axisWidget(kTimeAxis)->palette().color(QPalette::Window);
}

QColor QTAChartChart::timeAxisForegroundColor() const
{
    return m_pricePlot->axisWidget(kTimeAxis)->palette().color(QPalette::WindowText);
}

QVector<QTAChartPlot *> QTAChartChart::panes() const
{
    QVector<QTAChartPlot *> all;
    all.reserve(m_studyPlots.size() + 1);
    all.append(m_pricePlot);
    for (IndicatorPlot *p : m_studyPlots)
        all.append(p);
    return all;
}

IndicatorPlot *QTAChartChart::bottomStudyPane() const
{
    if (m_studyPlots.isEmpty())
        return nullptr;
    if (m_showStudiesTabbed && m_studyTabs)
        return qobject_cast<IndicatorPlot *>(m_studyTabs->currentWidget());
    return m_studyPlots.constLast();
}

// --- symbol, feed, interval, linking and titles ----------------------------------------------

void QTAChartChart::setDataFeed(fx::DataFeed arg)
{
    m_stream->setDataFeed(arg);
}

void QTAChartChart::setSymbol(QString symbol)
{
    // Only the symbol changes: the main window's replace command and drops keep the feed.
    m_stream->setSymbol(symbol);
}

void QTAChartChart::setChartSymbol(fx::ChartSymbol symbol)
{
    m_stream->setChartSymbol(symbol);
}

void QTAChartChart::setInterval(QString timeFrame)
{
    if (timeFrame.isEmpty() || timeFrame == m_stream->interval())
        return;
    // The new interval opens at the same left time.
    setLeftPos(leftPos());
    m_stream->setInterval(timeFrame);
    emit intervalChanged(timeFrame);
    const int channel = m_intervalChannelCombo->currentIndex();
    if (channel > 0)
        emit linkIntervalChanged(channel, timeFrame);
}

void QTAChartChart::setInterval(QAction *timeFrame)
{
    if (timeFrame)
        setInterval(timeFrame->data().toString());
}

void QTAChartChart::linkInterval(int channel, QString timeFrame)
{
    if (channel == m_intervalChannelCombo->currentIndex() && timeFrame != m_stream->interval())
        setInterval(timeFrame);
}

void QTAChartChart::setIntervalChannel(int channel)
{
    if (channel != m_intervalChannelCombo->currentIndex() && channel >= 0
        && channel < m_intervalChannelCombo->count())
        m_intervalChannelCombo->setCurrentIndex(channel);
}

void QTAChartChart::setChartType(Orvane::ChartType chartType)
{
    m_pricePlot->setChartType(int(chartType));
}

void QTAChartChart::setIncludeWeekendData(bool on)
{
    m_stream->setShowWeekendData(on);
}

void QTAChartChart::setOpenPriceCandlesMode(cxdata::marketdata::OpenPriceCandlesMode mode)
{
    const auto before = m_stream->openPriceCandlesMode();
    m_stream->setOpenPriceCandlesMode(mode);
    if (before != mode)
        m_stream->reloadData();
}

void QTAChartChart::setLinkingDisabled(bool disabled)
{
    m_symbolLinkCombo->setDisabled(disabled);
    m_intervalChannelCombo->setDisabled(disabled);
}

void QTAChartChart::tablesLoaded()
{
    updateSymbolComboSelection(m_stream->symbol());
}

void QTAChartChart::updateAvailableIntervals()
{
    const QList<QAction *> actions = m_intervalActions->actions();
    for (QAction *a : actions) {
        m_intervalActions->removeAction(a);
        a->deleteLater();
    }
    m_intervalCombo->clear();
    fillTimeFrameActionGroup();
    m_intervalCombo->setCurrentIndex(m_intervalCombo->findText(m_stream->interval(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void QTAChartChart::fillTimeFrameActionGroup()
{
    for (const QString &code : chartperiods::offeredIntervals()) {
        auto *action = new QAction(code, this);
        action->setCheckable(true);
        action->setData(code);
        m_intervalActions->addAction(action);
        m_intervalCombo->addItem(code);
    }
}

void QTAChartChart::onSymbolChanged(QString symbol)
{
    if (!m_stream->symbol().isEmpty())
        m_pricePlot->setAutoScale(true);
    showDrawingsForSymbol(symbol);
}

void QTAChartChart::updateBriefTitle()
{
    if (!m_titleCache.isEmpty())
        m_pricePlot->setDisplayName(m_titleCache, false);
}

void QTAChartChart::updateSymbolComboSelection(QString arg)
{
    // A symbol missing from the catalogue (or a build without one) leaves no item selected;
    // the box still names the chart's symbol rather than standing empty.
    m_symbolCombo->setPlaceholderText(m_stream->symbol());
    const BrokerType broker = AppCore::brokerType();
    QAbstractItemModel *model = m_symbolCombo->model();
    if (broker == BrokerType::Crypto) {
        int found = -1;
        const fx::ChartSymbol current = m_stream->chartSymbol();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QVariant data = model->index(row, m_symbolCombo->modelColumn()).data(kChartSymbolRole);
            if (data.canConvert<fx::ChartSymbol>() && data.value<fx::ChartSymbol>() == current) {
                found = row;
                break;
            }
        }
        m_symbolCombo->setCurrentIndex(found);
    } else if (broker == BrokerType::Fxcm) {
        m_symbolCombo->setCurrentIndex(m_symbolCombo->findText(arg, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    m_symbolCombo->shownTextChanged();
}

void QTAChartChart::updateIntervalComboSelection(QString arg)
{
    // "M1" is a month, "m1" a minute: the match is exact and case-sensitive.
    m_intervalCombo->setCurrentIndex(m_intervalCombo->findText(arg, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void QTAChartChart::updateWindowTitle()
{
    setWindowTitle(QStringLiteral("%1, %2 %3, %4[*]")
                       .arg(m_stream->symbol(), m_stream->interval(), sideWord(m_stream->bidAskSide()),
                            m_stream->dataFeed().name()));
}

void QTAChartChart::updateChartTitleCache()
{
    m_titleCache = QStringLiteral("%1, %2 %3, %4")
                       .arg(m_stream->symbol(), m_stream->interval(), sideWord(m_stream->bidAskSide()),
                            m_stream->dataFeed().name());
    if (!m_titleCache.isEmpty())
        m_pricePlot->setDisplayName(m_titleCache, false);
    updateWatermark();
}

void QTAChartChart::updateWatermark()
{
    const QString name = m_stream->symbolName();
    const QString text = name.isEmpty()
                             ? QStringLiteral("%1, %2").arg(m_stream->symbol(), m_stream->interval())
                             : QStringLiteral("%1, %2\n%3").arg(m_stream->symbol(), m_stream->interval(), name);
    // A chart without bars always names what it waits for.
    m_pricePlot->setWatermark(text, m_candles->isEmpty());
}

// --- studies and overlays --------------------------------------------------------------------

void QTAChartChart::addIndicator(IndicatorPlot *pane)
{
    if (!pane)
        return;
    const int n = m_studyPlots.size();
    pane->setParent(this);
    m_studyPlots.append(pane);
    installDrawingTools(pane);

    if (m_showStudiesTabbed && m_studyTabs) {
        if (m_studyTabs->isHidden())
            m_studyTabs->setVisible(true);
        m_studyTabs->addTab(pane, pane->displayNameItem()->text().text());
    } else {
        m_splitter->addWidget(pane);
    }

    if (QwtTextLabel *title = pane->titleLabel()) {
        title->installEventFilter(this);
        title->setCursor(Qt::SizeVerCursor);
    }

    pane->axisScaleDraw(kValueAxis)->setMinimumExtent(m_pricePlot->axisScaleDraw(kValueAxis)->minimumExtent());
    connect(pane, &QTAChartPlot::yAxisWidgetWidthChanged, this, &QTAChartChart::syncYAxisMinimumExtent);

    pane->enableAxis(kTimeAxis, true);
    pane->setAxisScaleDiv(kTimeAxis, m_pricePlot->axisScaleDiv(kTimeAxis));
    chartlayout::setCanvasMargin(pane, chartlayout::canvasMargin(m_pricePlot, kValueAxis), kValueAxis);

    pane->setAxisFont(kTimeAxis, axisFont(kTimeAxis));
    pane->setAxisFont(kValueAxis, axisFont(kValueAxis));

    pane->setIntervalType(m_stream->intervalType());
    pane->enableChartAction(Orvane::ChartAction(m_chartAction));
    pane->setRubberBand(m_rubberBand);

    pane->setShowGrid(m_pricePlot->showGrid());
    if (m_showSessionBreaks) {
        pane->setShowSessionBreaks(true);
        pane->setSessionBreaks(m_pricePlot->sessionBreaks());
    } else {
        pane->setShowSessionBreaks(false);
    }
    pane->setShowLegend(m_pricePlot->showLegend());

    wireStudyPane(pane);

    if (n == 0)
        m_pricePlot->enableAxis(kTimeAxis, false);
    else if (!m_showStudiesTabbed)
        m_studyPlots.at(n - 1)->enableAxis(kTimeAxis, false);

    connect(this, &QTAChartChart::rubberBandChanged, pane, &QTAChartPlot::setRubberBand);
    connect(m_stream, &CandleStream::timeFrameUnitChanged, pane, &QTAChartPlot::setIntervalType);

    pane->setColorScheme(m_colorScheme);

    TimeScaleDraw *priceDraw = m_pricePlot->timeScaleDraw();
    pane->timeScaleDraw()->setTimeSpec(priceDraw->timeSpec());
    pane->timeScaleDraw()->setTimeZone(priceDraw->timeZone());
    pane->picker()->setTimeSpec(priceDraw->timeSpec());
    pane->picker()->setTimeZone(priceDraw->timeZone());

    m_syncPicker->addPicker(pane->crossHairPicker());
    connect(pane->crossHairPicker(), qOverload<const QPoint &>(&QwtPicker::moved), this,
            &QTAChartChart::onCrossHairMoved);
    connect(pane->plotItemEditor(), &PanePlotItemEditor::selectionChanged, this, &QTAChartChart::onSelectionChanged);

    emit plotAdded(pane);
    followSeriesLater(pane);
}

void QTAChartChart::followSeriesLater(IndicatorPlot *study)
{
    // Following the series hands the bars over and runs the first full calculation; that
    // waits for the event loop, after the caller has finished setting the study up and the
    // pane has been laid out once.
    QPointer<IndicatorPlot> guarded(study);
    QPointer<BarSeries> series(m_stream->series());
    QMetaObject::invokeMethod(
        this,
        [guarded, series] {
            if (guarded && series)
                guarded->setBarSeries(series);
        },
        Qt::QueuedConnection);
}

void QTAChartChart::wireStudyPane(IndicatorPlot *pane)
{
    connect(pane->panner(), &QwtPlotPanner::moved, this, &QTAChartChart::pannerMoved);
    connect(pane->panner(), &QwtPlotPanner::panned, this, &QTAChartChart::pannerPanned);
    connect(pane->panner(), &PlotPanner::activated, this, &QTAChartChart::setCrosshairDisabled);
    connect(pane->axisWidget(kTimeAxis), &QwtScaleWidget::scaleDivChanged, this, &QTAChartChart::scaleDivChanged);
    connect(pane, &QTAChartPlot::cursorLocationChanged, this, &QTAChartChart::cursorLocationChanged);
}

void QTAChartChart::addOverlayIndicator(IndicatorPlot *overlay)
{
    if (!overlay)
        return;
    overlay->setParent(this);
    overlay->setVisible(false);
    overlay->setDisplayDigits(m_pricePlot->displayDigits());
    m_pricePlot->addOverlayIndicator(overlay);
    connect(overlay, &IndicatorPlot::indicatorPlotItemAdded, m_pricePlot, &QTAChartPlot::addPlotItem);
    connect(overlay, &IndicatorPlot::indicatorPlotItemRemoved, m_pricePlot, &QTAChartPlot::removePlotItem);
    emit overlayIndicatorAdded(overlay);
    followSeriesLater(overlay);
}

void QTAChartChart::removeIndicator(IndicatorPlot *pane)
{
    if (!pane)
        return;
    emit removingIndicator(pane);
    emit plotAboutToBeRemoved(pane);
    const int i = m_studyPlots.indexOf(pane);
    if (i >= 0) {
        const bool wasLast = i == m_studyPlots.size() - 1;
        m_studyPlots.removeAt(i);
        if (wasLast) {
            if (m_studyPlots.isEmpty())
                m_pricePlot->enableAxis(kTimeAxis, true);
            else
                m_studyPlots.constLast()->enableAxis(kTimeAxis, true);
        }
    }
    // The splitter slot or the tab goes with the pane; hidden now so that the layout does
    // not show it until the deletion.
    pane->hide();
    pane->deleteLater();
}

void QTAChartChart::removeIndicator()
{
    IndicatorPlot *pane = nullptr;
    if (auto *action = qobject_cast<QAction *>(sender())) {
        const QVariant data = action->data();
        if (data.isValid()) {
            // The entry names its study weakly; a study deleted meanwhile is left alone.
            pane = qobject_cast<IndicatorPlot *>(data.value<QPointer<QObject>>().data());
            if (!pane)
                return;
        }
    }
    if (!pane) {
        for (QWidget *w = QApplication::focusWidget(); w && !pane; w = w->parentWidget())
            pane = qobject_cast<IndicatorPlot *>(w);
        if (pane && !m_studyPlots.contains(pane))
            pane = nullptr;
    }
    if (pane)
        removeIndicator(pane);
}

void QTAChartChart::removeOverlayIndicator(IndicatorPlot *overlay)
{
    if (!overlay)
        return;
    emit overlayIndicatorAboutToBeRemoved(overlay);
    emit removingIndicator(overlay);
    // The price pane announces an overlay it is already dropping; it must not be told again.
    if (sender() != m_pricePlot)
        m_pricePlot->removeOverlayIndicator(overlay);
    overlay->deleteLater();
}

void QTAChartChart::slotRemoveOverlayIndicator()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    if (auto *overlay = qobject_cast<IndicatorPlot *>(action->data().value<QPointer<QObject>>().data()))
        removeOverlayIndicator(overlay);
}

void QTAChartChart::removeAllIndicators()
{
    const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlays) {
        emit overlayIndicatorAboutToBeRemoved(overlay);
        emit removingIndicator(overlay);
        m_pricePlot->removeOverlayIndicator(overlay);
        overlay->deleteLater();
    }
    const QVector<IndicatorPlot *> studies = m_studyPlots;
    for (IndicatorPlot *pane : studies)
        removeIndicator(pane);
    m_pricePlot->enableAxis(kTimeAxis, true);
}

void QTAChartChart::removeTabbedStudy(int i)
{
    if (!m_studyTabs)
        return;
    if (auto *pane = qobject_cast<IndicatorPlot *>(m_studyTabs->widget(i))) {
        removeIndicator(pane);
        m_studyTabs->removeTab(i);
    }
    if (m_studyTabs->count() == 0)
        m_studyTabs->hide();
}

void QTAChartChart::setShowStudiesTabbed(bool arg)
{
    if (m_showStudiesTabbed == arg)
        return;
    m_showStudiesTabbed = arg;
    emit showStudiesTabbedChanged(arg);
}

void QTAChartChart::onShowStudiesTabbedChanged(bool b)
{
    if (b) {
        if (!m_studyTabs) {
            m_studyTabs = new QTabWidget(this);
            m_studyTabs->setTabsClosable(true);
            m_studyTabs->setMovable(true);
            m_studyTabs->setDocumentMode(true);
            m_studyTabs->hide();
            m_splitter->insertWidget(1, m_studyTabs);
            connect(m_studyTabs, &QTabWidget::tabCloseRequested, this, &QTAChartChart::removeTabbedStudy);
        }
        for (IndicatorPlot *pane : qAsConst(m_studyPlots)) {
            pane->enableAxis(kTimeAxis, true);
            m_studyTabs->addTab(pane, pane->displayNameItem()->text().text());
        }
        if (m_studyTabs->count() > 0)
            m_studyTabs->show();
        // Sized once visible: a hidden splitter widget keeps no size.
        m_splitter->setSizes({int(height() * 0.7), int(height() * 0.3)});
        return;
    }
    for (IndicatorPlot *pane : qAsConst(m_studyPlots)) {
        pane->enableAxis(kTimeAxis, false);
        m_splitter->addWidget(pane);
        pane->show();
    }
    if (!m_studyPlots.isEmpty())
        m_studyPlots.constLast()->enableAxis(kTimeAxis, true);
    delete m_studyTabs;
    m_studyTabs = nullptr;
}

void QTAChartChart::setStudiesDirty(bool arg)
{
    for (IndicatorPlot *pane : qAsConst(m_studyPlots))
        pane->setDirty(arg);
    const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlays)
        overlay->setDirty(arg);
}

void QTAChartChart::setStudiesDirty()
{
    setStudiesDirty(true);
}

void QTAChartChart::updateIndicators()
{
    for (IndicatorPlot *pane : qAsConst(m_studyPlots))
        pane->updateAll();
    const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlays)
        overlay->updateAll();
}

void QTAChartChart::updateIndicatorsIntraBar()
{
    for (IndicatorPlot *pane : qAsConst(m_studyPlots))
        pane->update(true);
    const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlays)
        overlay->update(true);
}

void QTAChartChart::editIndicatorAttributes()
{
    // A study that has an editor opens it itself (the TA-Lib studies); built-in studies carry
    // no editable attributes.
    if (auto *action = qobject_cast<QAction *>(sender())) {
        auto *study = qobject_cast<IndicatorPlot *>(action->data().value<QPointer<QObject>>().data());
        if (study && study->editAttributes(this))
            return;
    }
    QMessageBox box(QMessageBox::Information, tr("Edit Study"),
                    tr("This study does not have any editable properties."), QMessageBox::Close, this);
    box.exec();
}

void QTAChartChart::editOverlayAttributes()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (action && !action->data().value<QPointer<QObject>>())
        return;
    editIndicatorAttributes();
}

// --- scales, panning, zoom and crosshair -------------------------------------------------------

void QTAChartChart::scaleDivChanged()
{
    if (m_syncingScales || m_panning)
        return;
    QTAChartPlot *source = nullptr;
    for (QTAChartPlot *pane : panes()) {
        if (pane->axisWidget(kTimeAxis) == sender()) {
            source = pane;
            break;
        }
    }
    if (!source)
        return;
    m_syncingScales = true;
    applyXDivToAll(source);
    m_syncingScales = false;
}

void QTAChartChart::applyXDivToAll(QTAChartPlot *source)
{
    const QwtScaleDiv div = source->axisScaleDiv(kTimeAxis);
    {
        std::vector<std::unique_ptr<AutoReplotGuard>> guards;
        QVector<QTAChartPlot *> suspended;
        for (IndicatorPlot *pane : qAsConst(m_studyPlots)) {
            if (pane == source)
                continue;
            guards.push_back(std::make_unique<AutoReplotGuard>(pane));
            suspended.append(pane);
            pane->setAxisScaleDiv(kTimeAxis, div);
            QMetaObject::invokeMethod(pane, "updatePlot", Qt::QueuedConnection);
        }
        const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
        for (IndicatorPlot *overlay : overlays) {
            if (overlay == source)
                continue;
            overlay->setAxisScaleDiv(kTimeAxis, div);
            QMetaObject::invokeMethod(overlay, "updatePlot", Qt::QueuedConnection);
        }
        if (source != m_pricePlot) {
            guards.push_back(std::make_unique<AutoReplotGuard>(m_pricePlot));
            suspended.append(m_pricePlot);
            m_pricePlot->setAxisScaleDiv(kTimeAxis, div);
        }
        for (QTAChartPlot *pane : qAsConst(suspended))
            pane->updateAxes();
        syncScaleBorderDist(kTimeAxis);

        m_rightEdgeTime = m_candles->timeAt(int(chartview::roundAwayFromZero(div.upperBound())));
        setAtXBeginning(chartview::reachesFirstBar(div.lowerBound()));
        setAtXEnd(chartview::reachesLastBar(div.upperBound(), m_candles->size()));
        // The guards end here: each suspended pane is refreshed once.
    }
}

void QTAChartChart::pannerMoved(int, int)
{
    m_panning = true;
}

void QTAChartChart::pannerPanned(int dx, int dy)
{
    QObject *source = sender();
    for (IndicatorPlot *pane : qAsConst(m_studyPlots)) {
        if (pane->panner() != source)
            pane->panner()->slotMoveCanvas(dx, dy);
    }
    if (m_pricePlot->panner() != source)
        m_pricePlot->panner()->slotMoveCanvas(dx, dy);
    m_panning = false;
}

void QTAChartChart::scrollToBar(double bar)
{
    const QwtScaleDiv &div = m_pricePlot->axisScaleDiv(kTimeAxis);
    const double w = div.upperBound() - div.lowerBound();
    m_pricePlot->setAxisScale(kTimeAxis, bar, bar + w);
    m_pricePlot->replot();
}

void QTAChartChart::scrollToBarUpper(double bar)
{
    const QwtScaleDiv &div = m_pricePlot->axisScaleDiv(kTimeAxis);
    const double w = div.upperBound() - div.lowerBound();
    m_pricePlot->setAxisScale(kTimeAxis, bar - w, bar);
    m_pricePlot->replot();
}

void QTAChartChart::scrollToDate(double lowerBound)
{
    scrollToBar(m_candles->indexOf(lowerBound, true));
}

void QTAChartChart::scrollToDateUpper(double upperBound)
{
    scrollToBarUpper(m_candles->indexOf(upperBound, true));
}

void QTAChartChart::scrollToEnd()
{
    m_pricePlot->scrollToEnd();
    m_pricePlot->updateYAxisScaleToVisibleSamples();
}

void QTAChartChart::resetPriceScale()
{
    AutoReplotGuard guard(m_pricePlot);
    m_pricePlot->resetPriceScale();
    m_pricePlot->updateAxes();
    m_pricePlot->setAutoScale(true);
}

void QTAChartChart::resetTimeScale()
{
    AutoReplotGuard guard(m_pricePlot);
    m_pricePlot->resetTimeScale();
    m_pricePlot->updateAxes();
    if (m_pricePlot->ensureLastVisible())
        m_pricePlot->scrollToEnd();
    m_pricePlot->updateAxes();
}

void QTAChartChart::resetScales()
{
    AutoReplotGuard guard(m_pricePlot);
    m_pricePlot->resetTimeScale();
    m_pricePlot->updateAxes();
    if (m_pricePlot->ensureLastVisible())
        m_pricePlot->scrollToEnd();
    m_pricePlot->updateAxes();
    m_pricePlot->resetPriceScale();
    m_pricePlot->updateAxes();
    m_pricePlot->setAutoScale(true);
}

void QTAChartChart::fitDataRange()
{
    const DataRange range = m_stream->dataRange();
    if (range.type == 1 && range.firstDate.isValid() && range.lastDate.isValid()) {
        const int first = m_candles->indexOf(double(range.firstDate.toMSecsSinceEpoch()), true);
        const int last = m_candles->indexOf(double(range.lastDate.toMSecsSinceEpoch()), true);
        if (first != -1 && first != last) {
            m_pricePlot->setAxisScale(kTimeAxis, first, last + 1);
            m_pricePlot->replot();
            return;
        }
    } else if (range.type == 0 && range.lastDate.isValid() && range.bars > 0) {
        const int last = m_candles->indexOf(double(range.lastDate.toMSecsSinceEpoch()), true);
        if (last != -1) {
            m_pricePlot->setAxisScale(kTimeAxis, last - range.bars, last + 1);
            m_pricePlot->replot();
            return;
        }
    }
    const int n = m_candles->isEmpty() ? 1 : m_candles->size();
    const QwtScaleDiv &div = m_pricePlot->axisScaleDiv(kTimeAxis);
    if (div.lowerBound() > div.upperBound())
        m_pricePlot->setAxisScale(kTimeAxis, n, 0);
    else
        m_pricePlot->setAxisScale(kTimeAxis, 0, n);
    m_pricePlot->replot();
    if (m_pricePlot->autoScale())
        m_pricePlot->updateYAxisScaleToVisibleSamples();
}

void QTAChartChart::setLeftPos(double arg)
{
    if (m_leftPos == arg)
        return;
    m_leftPos = arg;
    emit leftPosChanged(arg);
}

void QTAChartChart::setAtXBeginning(bool arg)
{
    if (m_atXBeginning == arg)
        return;
    m_atXBeginning = arg;
    emit atXBeginningChanged(arg);
}

void QTAChartChart::setAtXEnd(bool arg)
{
    if (m_atXEnd == arg)
        return;
    m_atXEnd = arg;
    emit atXEndChanged(arg);
    m_pricePlot->setScrollToEndVisible(!arg);
}

QFont QTAChartChart::axisFont(int axisId)
{
    return m_pricePlot->axisFont(axisId);
}

void QTAChartChart::setAxisFont(int axisId, QFont font)
{
    setAxisMinimumExtent(axisId, font);
    for (QTAChartPlot *pane : panes())
        pane->setAxisFont(axisId, font);
    m_pricePlot->updateAxisMaxMajor(kTimeAxis, true);
}

void QTAChartChart::setAxisMinimumExtent(int axisId, QFont font)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return;
    double extent = (axisId == QwtPlot::yLeft || axisId == QwtPlot::yRight) ? kBaseExtent : 0;
    for (QTAChartPlot *pane : panes()) {
        QwtScaleDraw *draw = pane->axisScaleDraw(axisId);
        draw->setMinimumExtent(0);
        extent = std::max(extent, draw->extent(font));
    }
    setMinimumExtent(axisId, extent);
}

void QTAChartChart::setMinimumExtent(int axisId, double extent)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return;
    for (QTAChartPlot *pane : panes()) {
        pane->axisScaleDraw(axisId)->setMinimumExtent(extent);
        pane->axisWidget(axisId)->updateGeometry();
    }
}

void QTAChartChart::syncYAxisMinimumExtent()
{
    double largest = kBaseExtent;
    for (QTAChartPlot *pane : panes()) {
        QwtScaleWidget *widget = pane->axisWidget(kValueAxis);
        largest = std::max(largest, pane->axisScaleDraw(kValueAxis)->extent(widget->font()));
    }
    if (largest != kBaseExtent)
        setMinimumExtent(kValueAxis, largest);
}

void QTAChartChart::syncScaleBorderDist(int axisId)
{
    if (axisId != kTimeAxis)
        return;
    QTAChartPlot *reference = m_studyPlots.isEmpty() ? static_cast<QTAChartPlot *>(m_pricePlot)
                                                     : m_studyPlots.constLast();
    int start = 0;
    int end = 0;
    reference->axisWidget(kTimeAxis)->getBorderDistHint(start, end);
    int margin = end - reference->axisWidget(kValueAxis)->width();
    if (margin < 1)
        margin = 0;
    for (QTAChartPlot *pane : panes()) {
        if (chartlayout::canvasMargin(pane, kValueAxis) != margin) {
            chartlayout::setCanvasMargin(pane, margin, kValueAxis);
            pane->updateLayout();
        }
    }
}

void QTAChartChart::updateXAxisMaxMajor()
{
    m_xAxisTimer->stop();
    m_pricePlot->updateAxisMaxMajor(kTimeAxis, true);
}

void QTAChartChart::setCrosshairDisabled(bool arg)
{
    for (QTAChartPlot *pane : panes())
        pane->crossHairPicker()->setEnabled(!arg);
}

void QTAChartChart::onCrossHairMoved(QPoint pos)
{
    auto *picker = qobject_cast<QwtPicker *>(sender());
    QWidget *widget = picker ? picker->parentWidget() : nullptr;
    if (!widget)
        return;
    const QPoint global = widget->mapToGlobal(pos);
    const QPoint inPrice = m_pricePlot->canvas()->mapFromGlobal(global);
    m_dataTip->setBarIndex(int(chartview::roundHalfAway(m_pricePlot->invTransform(kTimeAxis, inPrice.x()))));
    if (m_pricePlot->canvas()->rect().contains(inPrice))
        m_dataTip->setPrice(m_pricePlot->invTransform(kValueAxis, inPrice.y()));
    else
        m_dataTip->clearPrice();
    emit crossHairMoved(global);
}

void QTAChartChart::cursorLocationChanged(double dx, double)
{
    for (QTAChartPlot *pane : panes()) {
        if (pane != sender())
            pane->timeScaleDraw()->setCursorValue(dx);
    }
    if (m_pricePlot->axisEnabled(kTimeAxis))
        m_pricePlot->axisWidget(kTimeAxis)->update();
    if (IndicatorPlot *bottom = bottomStudyPane())
        bottom->axisWidget(kTimeAxis)->update();
}

QVariantMap QTAChartChart::valuesAt(const QPoint &globalPos)
{
    // Equal titles of several panes stay as several entries.
    QMultiMap<QString, QVariant> result;
    for (QTAChartPlot *pane : panes()) {
        const QPoint local = pane->canvas()->mapFromGlobal(globalPos);
        const double x = pane->invTransform(kTimeAxis, local.x());
        const QVariantMap values = pane->valuesAt(int(chartview::roundHalfAway(x)));
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            result.insert(it.key(), it.value());
    }
    return result;
}

// --- history, live bars and data status ---------------------------------------------------------

void QTAChartChart::reload()
{
    m_stream->reloadData();
}

void QTAChartChart::reloadBuiltBars()
{
    m_stream->reloadBuiltBars();
}

QList<double> QTAChartChart::sessionBreakPositions() const
{
    QList<double> positions;
    if (m_candles->isEmpty())
        return positions;
    const auto first = qint64(m_candles->timestamp.constFirst());
    const auto last = qint64(m_candles->timestamp.constLast());
    const QVector<qint64> times = const_cast<chartperiods::BoundaryCache &>(m_boundaryCache)
                                      .boundaries(m_stream->interval(), first, last, m_stream->schedule());
    positions.reserve(times.size());
    for (qint64 t : times)
        positions.append(m_candles->indexOf(double(t), true));
    return positions;
}

void QTAChartChart::onSamplesChanged(PriceUpdateReason reason)
{
    // The panes and studies follow the stream's series and have taken the change already
    // (a live tick in place, recalculating only their tail); what is left here is the
    // chart's own part.
    const TACandles &bars = *m_candles;
    const double lastTime = bars.isEmpty() ? 0.0 : bars.timestamp.constLast();
    const bool sameBars = bars.size() == m_breaksBarCount && lastTime == m_breaksLastTime;
    if (reason == PriceUpdateReason::LastBarUpdated && sameBars) {
        applyLiveTick();
        m_dataTip->refreshLastBar();
        return;
    }

    const double rightEdge = m_rightEdgeTime;
    m_breaksBarCount = bars.size();
    m_breaksLastTime = lastTime;
    const QList<double> breaks = sessionBreakPositions();
    for (QTAChartPlot *pane : panes())
        pane->setSessionBreaks(breaks);

    if (!m_titleCache.isEmpty())
        m_pricePlot->setDisplayName(m_titleCache, false);

    AutoReplotGuard guard(m_pricePlot);
    m_priceCurveController->setSamples(bars);
    const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
    if (reason == PriceUpdateReason::BarsAdded) {
        for (QTAChartPlot *pane : panes())
            pane->invalidateIndexCache();
        for (IndicatorPlot *overlay : overlays)
            overlay->invalidateIndexCache();
    }

    if (reason != PriceUpdateReason::LastBarUpdated) {
        setStudiesDirty(true);
        updateIndicators();
        for (QTAChartPlot *pane : panes())
            pane->timeScaleDraw()->invalidateCache();
        if (m_atXBeginning && !m_atXEnd && m_candles->containsTime(rightEdge)) {
            // Older bars went in front: the bar at the right edge stays there.
            const int i = m_candles->indexOf(rightEdge, true);
            const QwtScaleDiv &div = m_pricePlot->axisScaleDiv(kTimeAxis);
            const double w = div.upperBound() - div.lowerBound();
            m_pricePlot->setAxisScale(kTimeAxis, i - w, i, 0);
        } else {
            m_pricePlot->autoScrollToEnd();
        }
        if (m_atXBeginning)
            fetchMoreLater();
        m_pricePlot->updateYAxisScaleToVisibleSamples();
    } else {
        // A new bar: the studies recalculated their tail when the series told them.
        m_pricePlot->ensureYSampleVisible();
    }
    if (m_candles->isEmpty() != m_pricePlot->watermarkItem()->isVisible())
        updateWatermark();
    m_dataTip->refreshLastBar();
}

void QTAChartChart::applyLiveTick()
{
    // The panes have drawn the last bar's columns again; what is left is the price line,
    // and the value axis when the price left it. Only a change of the axis needs the whole
    // pane.
    HorizontalLineMarker *line = m_priceCurveController->priceLine();
    const bool lineShown = line && line->plot() == m_pricePlot;
    const double oldLine = line ? line->value() : 0.0;
    const QwtScaleDiv before = m_pricePlot->axisScaleDiv(kValueAxis);
    {
        AutoReplotGuard guard(m_pricePlot, false);
        m_priceCurveController->setSamples(*m_candles);
        m_pricePlot->ensureYSampleVisible();
    }
    if (!m_pricePlot->autoReplot())
        return;
    if (m_pricePlot->axisScaleDiv(kValueAxis) != before) {
        m_pricePlot->replot();
        return;
    }
    if (!lineShown || line->value() == oldLine)
        return;
    const int halfHeight = int(std::ceil(line->pen().widthF())) + 1;
    if (!partialrepaint::repaintCanvas(m_pricePlot, partialrepaint::valueRow(m_pricePlot, oldLine, halfHeight))
        || !partialrepaint::repaintCanvas(m_pricePlot, partialrepaint::valueRow(m_pricePlot, line->value(), halfHeight)))
        m_pricePlot->replot();
}

void QTAChartChart::onSamplesLoaded()
{
    if (!m_pricePlot->ensureLastVisible())
        scrollToBar(m_candles->indexOf(leftPos(), true));
    if (m_leftPos != 0.0) {
        m_leftPos = 0.0;
        emit leftPosChanged(0.0);
    }
    if (!m_pricePlot->showWatermark())
        updateWatermark();
}

void QTAChartChart::fetchMoreLater()
{
    m_fetchMoreTimer->stop();
    if (m_atXBeginning)
        m_fetchMoreTimer->start(kFetchMoreMs);
    else
        m_stream->cancelPendingRequest();
}

void QTAChartChart::fetchMoreNow()
{
    if (!m_atXBeginning) {
        m_stream->cancelPendingRequest();
        return;
    }
    if (m_stream->isLoading()) {
        fetchMoreLater();
        return;
    }
    // A scale zoomed out beyond int asks for as many bars as an int holds.
    const int n = clampedRound(std::ceil(std::abs(m_pricePlot->axisScaleDiv(kTimeAxis).lowerBound())));
    m_stream->loadOlderData(n);
}

void QTAChartChart::onFetchMoreTimeout()
{
    // No request while the user drags: the timer fires again until the button is up.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_fetchMoreTimer->start(kFetchMoreMs);
        return;
    }
    fetchMoreNow();
}

void QTAChartChart::timerEvent(QTimerEvent *event)
{
    QWidget::timerEvent(event);
}

void QTAChartChart::onShowCountdownChanged(bool arg)
{
    if (arg)
        m_countdownTimer->start(kCountdownMs);
    else
        m_countdownTimer->stop();
    updateCountdownText();
}

void QTAChartChart::updateCountdownText()
{
    QString text;
    if (m_showCountdown)
        text = chartperiods::countdownText(m_stream->lastBarCloseTime(),
                                           cxdata::Clock::instance()->currentMSecsSinceEpoch(),
                                           m_stream->schedule());
    m_pricePlot->setCountdownText(text);
}

void QTAChartChart::updateDataStatusDisplay()
{
    m_priceCurveController->setLabelText(m_stream->dataStatusText());
}

void QTAChartChart::slotSteamStatus(QString text)
{
    m_pricePlot->setDisplayName(text, true);
}

void QTAChartChart::slotSelectDataRange()
{
    auto *dialog = new ChartDataRangeDialog(this);
    QTimeZone zone(m_stream->symbolAttributes().timeZoneId);
    if (m_stream->symbolAttributes().timeZoneId.isEmpty() || !zone.isValid())
        zone = QTimeZone::utc();
    dialog->setTimeZone(zone);

    const DataRange range = m_stream->dataRange();
    if (range.type == 1) {
        dialog->setDataRangeType(3);
        dialog->setFirstDate(range.firstDate.toTimeZone(zone));
        dialog->setLastDate(range.lastDate.toTimeZone(zone));
    } else if (range.lastDate.isValid()) {
        if (!m_candles->isEmpty())
            dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(qint64(m_candles->timestamp.constFirst()), zone));
        dialog->setDataRangeType(2);
        dialog->setLastDate(range.lastDate.toTimeZone(zone));
    } else {
        if (!m_candles->isEmpty()) {
            dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(qint64(m_candles->timestamp.constFirst()), zone));
            dialog->setLastDate(QDateTime::fromMSecsSinceEpoch(qint64(m_candles->timestamp.constLast()), zone));
        }
        dialog->setDataRangeType(0);
    }
    // Handled once: a dialog may report finished more than once on its way out.
    auto handled = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, this, [this, dialog, range, handled](int result) {
        if (*handled)
            return;
        *handled = true;
        if (result == 1) {
            DataRange chosen;
            switch (dialog->dataRangeType()) {
            case 2:
                chosen.type = 0;
                chosen.lastDate = dialog->lastDate();
                break;
            case 3:
                chosen.type = 1;
                chosen.firstDate = dialog->firstDate();
                chosen.lastDate = dialog->lastDate();
                break;
            default:
                chosen.type = 0;
                break;
            }
            chosen.bars = 0;
            m_stream->setDataRange(chosen);
            if (!(chosen == range))
                m_stream->reloadData();
        }
        dialog->deleteLater();
    });
    dialog->show();
}

void QTAChartChart::onSymbolAttributesLoaded(const SymbolAttributes &attributes)
{
    bool zoneChanged = false;
    {
        std::vector<std::unique_ptr<AutoReplotGuard>> guards;
        for (QTAChartPlot *pane : panes())
            guards.push_back(std::make_unique<AutoReplotGuard>(pane, false));
        if (m_timeZoneMode == 2)
            zoneChanged = applyTimeZoneId(attributes.timeZoneId);
        const auto &sides = attributes.supportedSides;
        if (!sides.isEmpty() && !sides.contains(m_stream->bidAskSide()))
            m_stream->setBidAskSide(sides.constFirst());
        m_bidAction->setEnabled(sides.contains(QuotationSide::Bid));
        m_askAction->setEnabled(sides.contains(QuotationSide::Ask));
        m_midAction->setEnabled(sides.contains(QuotationSide::Mid));
        m_lastAction->setEnabled(sides.contains(QuotationSide::Last));
    }
    if (zoneChanged) {
        for (QTAChartPlot *pane : panes()) {
            if (pane->axisEnabled(kTimeAxis))
                pane->axisWidget(kTimeAxis)->update();
            pane->replot();
        }
    }
}

// --- display options, colour theme, time zone and price side ------------------------------------

void QTAChartChart::setShowGrid(bool b)
{
    if (m_pricePlot->showGrid() == b)
        return;
    for (QTAChartPlot *pane : panes())
        pane->setShowGrid(b);
    emit showGridChanged(b);
}

void QTAChartChart::setShowLegend(bool b)
{
    if (m_pricePlot->showLegend() == b)
        return;
    for (QTAChartPlot *pane : panes())
        pane->setShowLegend(b);
    emit showLegendChanged(b);
}

void QTAChartChart::setShowWatermark(bool arg)
{
    if (m_pricePlot->showWatermark() == arg)
        return;
    m_pricePlot->setShowWatermark(arg);
    emit showWatermarkChanged(arg);
}

void QTAChartChart::setShowSessionBreaks(bool arg)
{
    if (m_showSessionBreaks == arg)
        return;
    m_showSessionBreaks = arg;
    emit showSessionBreaksChanged(arg);
}

void QTAChartChart::setShowCountdown(bool arg)
{
    if (m_showCountdown == arg)
        return;
    m_showCountdown = arg;
    emit showCountdownChanged(arg);
}

VisibilityMode QTAChartChart::showDataTips() const
{
    return m_dataTip->visibilityMode();
}

void QTAChartChart::setShowDataTips(VisibilityMode showDataTips)
{
    if (m_dataTip->visibilityMode() == showDataTips)
        return;
    m_dataTip->setVisibilityMode(showDataTips);
    emit showDataTipsChanged(showDataTips);
}

void QTAChartChart::onShowSessionBreaksChanged(bool arg)
{
    for (QTAChartPlot *pane : panes())
        pane->setShowSessionBreaks(arg);
}

void QTAChartChart::slotSetTheme()
{
    if (auto *action = qobject_cast<QAction *>(sender())) {
        bool ok = false;
        const int number = action->property("style").toInt(&ok);
        if (ok)
            setTheme(ChartColorScheme(number));
        return;
    }
    setTheme(ChartColorScheme(AppCore::currentColorScheme().scheme()));
}

void QTAChartChart::setTheme(const ChartColorScheme &scheme)
{
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    const QColor b = scheme.color(2);
    const QColor f = scheme.color(3);

    if (m_splitter) {
        m_splitter->setAutoFillBackground(true);
        QPalette p = m_splitter->palette();
        p.setColor(QPalette::Window, f);
        m_splitter->setPalette(p);
    }

    QPalette tool = m_toolBar->palette();
    tool.setColor(QPalette::Window, b);
    tool.setColor(QPalette::Button, b);
    tool.setColor(QPalette::Base, b);
    tool.setColor(QPalette::Light, b.lighter(150));
    tool.setColor(QPalette::Midlight, b.darker(130).lighter(110));
    tool.setColor(QPalette::Mid, b.darker(130));
    tool.setColor(QPalette::Dark, b.darker(150));
    tool.setColor(QPalette::Shadow, b.darker(150).darker(135));
    tool.setColor(QPalette::WindowText, f);
    tool.setColor(QPalette::Text, f);
    tool.setColor(QPalette::ButtonText, f);
    m_toolBar->setAutoFillBackground(true);
    m_toolBar->setPalette(tool);

    for (QTAChartPlot *pane : panes())
        pane->setColorScheme(scheme);
    if (m_priceCurveController)
        m_priceCurveController->setColorScheme(scheme);
    if (m_activityIndicator)
        m_activityIndicator->setColor(b.darker(200));
    if (m_dataTip)
        m_dataTip->setColorScheme(scheme);
}

QString QTAChartChart::timeZoneSettingValue() const
{
    switch (m_timeZoneMode) {
    case 0:
        return QStringLiteral("Local");
    case 1:
        return QStringLiteral("UTC");
    case 2:
        return QStringLiteral("Exchange");
    case 3:
        return QString::fromUtf8(m_timeZoneId);
    }
    return QString();
}

void QTAChartChart::setTimeZone(const QByteArray &value)
{
    quint8 mode = 3;
    if (value == "Local")
        mode = 0;
    else if (value == "UTC")
        mode = 1;
    else if (value == "Exchange")
        mode = 2;

    std::vector<std::unique_ptr<AutoReplotGuard>> guards;
    for (QTAChartPlot *pane : panes())
        guards.push_back(std::make_unique<AutoReplotGuard>(pane));
    m_timeZoneMode = mode;
    applyTimeSpec();
    if (mode == 2)
        applyTimeZoneId(m_stream->symbolAttributes().timeZoneId);
    else if (mode == 3)
        applyTimeZoneId(value);
    for (QTAChartPlot *pane : panes()) {
        if (pane->axisEnabled(kTimeAxis))
            pane->axisWidget(kTimeAxis)->update();
    }
}

void QTAChartChart::applyTimeSpec()
{
    const int spec = m_timeZoneMode == 0 ? Qt::LocalTime : m_timeZoneMode == 1 ? Qt::UTC : Qt::TimeZone;
    for (QTAChartPlot *pane : panes()) {
        pane->timeScaleDraw()->setTimeSpec(spec);
        pane->timeScaleDraw()->invalidateCache();
        pane->picker()->setTimeSpec(spec);
    }
}

bool QTAChartChart::applyTimeZoneId(const QByteArray &id)
{
    if (id == m_timeZoneId && !id.isEmpty())
        return false;
    QTimeZone zone(id);
    if (id.isEmpty() || !zone.isValid()) {
        zone = QTimeZone::utc();
        m_timeZoneId = QByteArrayLiteral("UTC");
    } else {
        m_timeZoneId = id;
    }
    for (QTAChartPlot *pane : panes()) {
        pane->timeScaleDraw()->setTimeZone(zone);
        pane->timeScaleDraw()->invalidateCache();
        pane->picker()->setTimeZone(zone);
    }
    return true;
}

void QTAChartChart::slotSetTimeZoneId()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        setTimeZone(action->data().toByteArray());
}

void QTAChartChart::setPriceSide(QuotationSide side)
{
    m_stream->setBidAskSide(side);
}

void QTAChartChart::setPlotBidSide()
{
    setPriceSide(QuotationSide::Bid);
}

void QTAChartChart::setPlotAskSide()
{
    setPriceSide(QuotationSide::Ask);
}

void QTAChartChart::setPlotMidSide()
{
    setPriceSide(QuotationSide::Mid);
}

void QTAChartChart::setPlotLastSide()
{
    setPriceSide(QuotationSide::Last);
}

void QTAChartChart::onStreamBidAskSideChanged(QuotationSide side)
{
    switch (side) {
    case QuotationSide::Bid:
        m_bidAction->setChecked(true);
        break;
    case QuotationSide::Ask:
        m_askAction->setChecked(true);
        break;
    case QuotationSide::Mid:
        m_midAction->setChecked(true);
        break;
    case QuotationSide::Last:
        m_lastAction->setChecked(true);
        break;
    }
}

void QTAChartChart::onEditChart()
{
    openChartProperties(-1);
}

void QTAChartChart::openChartProperties(int page)
{
    // Non-modal and parented to the chart: the dialog applies every change at once, so the
    // user watches the chart while editing, and it goes away with the chart it edits.
    auto *dialog = new QtaChartEditDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (page >= 0)
        dialog->setCurrentPage(page);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// --- tools, drawings and selection ------------------------------------------------------------
// The drawing commands (cut, copy, paste, duplicate, entry orders, alerts) belong to the
// drawing tools' command set; until the chart carries it these entries do what the panes
// already can and nothing more.

void QTAChartChart::slotSelectedToolBoxAction(QAction *action)
{
    if (!action)
        return;
    const QVariant band = action->property("rubberBand");
    if (band.isValid()) {
        m_rubberBand = band.toInt();
        emit rubberBandChanged(m_rubberBand);
    }
    bool ok = false;
    const int mode = action->data().toInt(&ok);
    if (ok)
        activateChartTool(Orvane::ChartAction(mode));
}

void QTAChartChart::activateChartTool(Orvane::ChartAction action)
{
    m_chartAction = action;
    for (QTAChartPlot *pane : panes())
        pane->enableChartAction(action);
}

QwtPlotItem *QTAChartChart::createDrawing(QVariantMap)
{
    return nullptr;
}

void QTAChartChart::clearSelection()
{
    for (QTAChartPlot *pane : panes()) {
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
            editor->clearSelection();
    }
}

void QTAChartChart::removeSelectedItems()
{
    for (QTAChartPlot *pane : panes()) {
        const QList<QwtPlotItem *> items = pane->plotItemEditor()->selectedItems();
        for (QwtPlotItem *item : items)
            pane->removeDrawing(item, true);
    }
}

void QTAChartChart::removeAllDrawingToolsForSymbol(QString symbol)
{
    for (QTAChartPlot *pane : panes())
        pane->removeAllDrawingToolsForSymbol(symbol);
}

void QTAChartChart::cut() {}
void QTAChartChart::copy() {}
void QTAChartChart::paste() {}

void QTAChartChart::delete_()
{
    removeSelectedItems();
}

void QTAChartChart::selectAll() {}
void QTAChartChart::duplicate() {}

void QTAChartChart::deselect()
{
    clearSelection();
}

void QTAChartChart::setItemBrush(QBrush) {}
void QTAChartChart::setItemPen(QPen) {}

void QTAChartChart::setRubberBandPen(QPen pen)
{
    for (QTAChartPlot *pane : panes())
        pane->picker()->setRubberBandPen(pen);
}

void QTAChartChart::onSelectionChanged()
{
    for (QTAChartPlot *pane : panes()) {
        if (pane->plotItemEditor() == sender())
            m_activePlot = pane;
    }
    emit selectionChanged();
}

void QTAChartChart::onEditDrawingAttributes(QwtPlotItem *) {}

void QTAChartChart::showDrawingsForSymbol(QString symbol)
{
    for (QTAChartPlot *pane : panes())
        showDrawingsForSymbol(pane, symbol);
}

// A chart keeps the drawings of every symbol it has shown; only the current symbol's, and
// those that belong to no symbol, are drawn and can be picked.
void QTAChartChart::showDrawingsForSymbol(QTAChartPlot *plot, QString symbol)
{
    if (!plot)
        return;
    AutoReplotGuard guard(plot);
    for (QwtPlotItem *item : plot->drawings()) {
        const int rtti = item->rtti();
        if (rtti != PlotItemType::Drawing && rtti != PlotItemType::Marker && rtti != PlotItemType::TextLabel)
            continue;
        PaneItem *paneItem = PaneItem::of(item);
        if (!paneItem)
            continue;
        const bool shown = paneItem->belongsToSymbol(symbol) || paneItem->belongsToSymbol(QString());
        // An edit command must never reach a drawing the user cannot see.
        if (!shown && paneItem->isSelected())
            paneItem->setSelected(false);
        item->setVisible(shown);
    }
}
void QTAChartChart::createEntryLimitOrder() {}
void QTAChartChart::createEntryStopOrder() {}
void QTAChartChart::createEntryAtMarketOrder() {}
void QTAChartChart::createAlarm() {}

void QTAChartChart::slotRemoveAllDrawingToolsForSymbol()
{
    removeAllDrawingToolsForSymbol(m_stream->symbol());
}

void QTAChartChart::slotEditAttributes() {}
void QTAChartChart::slotBringToFront() {}
void QTAChartChart::slotBringForward() {}
void QTAChartChart::slotSendBackward() {}
void QTAChartChart::slotSendToBack() {}
void QTAChartChart::slotEraseItem() {}

// --- image export -------------------------------------------------------------------------------
// The chart file's reader and writer are in qtachartchart_file.cpp.

void QTAChartChart::exportPlots()
{
    auto *exporter = new QtaChartExportImage(this);
    exporter->exportPlots();
    // Later rather than now: the save-file dialog runs its own event loop inside the call.
    exporter->deleteLater();
}

// --- menu, events and rendering ---------------------------------------------------------------

void QTAChartChart::slotAboutToShowMoreMenu()
{
    m_moreMenu->clear();
    QAction *tips = m_moreMenu->addAction(tr("Show Data Tips"));
    tips->setCheckable(true);
    tips->setChecked(m_dataTip->visibilityMode() != NeverVisible);
    connect(tips, &QAction::toggled, this,
            [this](bool on) { setShowDataTips(on ? VisibleOnHover : NeverVisible); });
    m_moreMenu->addSeparator();

    QMenu *overlays = m_moreMenu->addMenu(tr("Remove Overlay"));
    const QVector<IndicatorPlot *> overlayList = m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlayList) {
        QAction *a = overlays->addAction(overlay->displayNameItem()->text().text(), this,
                                         &QTAChartChart::slotRemoveOverlayIndicator);
        a->setData(QVariant::fromValue(QPointer<QObject>(overlay)));
    }
    if (overlayList.isEmpty())
        overlays->addAction(tr("Empty"))->setEnabled(false);

    QMenu *studies = m_moreMenu->addMenu(tr("Remove Study"));
    for (IndicatorPlot *pane : qAsConst(m_studyPlots)) {
        QAction *a = studies->addAction(pane->displayNameItem()->text().text(), this,
                                        qOverload<>(&QTAChartChart::removeIndicator));
        a->setData(QVariant::fromValue(QPointer<QObject>(pane)));
    }
    if (m_studyPlots.isEmpty())
        studies->addAction(tr("Empty"))->setEnabled(false);

    QAction *removeAll = m_moreMenu->addAction(tr("Remove All Studies"), this, &QTAChartChart::removeAllIndicators);
    removeAll->setEnabled(!overlayList.isEmpty() || !m_studyPlots.isEmpty());

    QAction *removeDrawings = m_moreMenu->addAction(tr("Remove All Drawings"), this,
                                                    &QTAChartChart::slotRemoveAllDrawingToolsForSymbol);
    removeDrawings->setEnabled(hasVisibleDrawing());
    m_moreMenu->addSeparator();
    m_moreMenu->addAction(tr("Reset Price Scale"), this, &QTAChartChart::resetPriceScale);
    m_moreMenu->addAction(tr("Reset Time Scale"), this, &QTAChartChart::resetTimeScale);
    m_moreMenu->addAction(tr("Fit Data Range"), this, &QTAChartChart::fitDataRange);
}

bool QTAChartChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->objectName() == QLatin1String("QwtPlotTitle")
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *label = qobject_cast<QWidget *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *pane = label ? label->parentWidget() : nullptr;
        const int index = pane ? m_splitter->indexOf(pane) : -1;
        if (index >= 0) {
            const QPoint pos = m_splitter->mapFromGlobal(mouse->globalPos());
            QList<int> sizes = m_splitter->sizes();
            if (event->type() == QEvent::MouseButtonPress) {
                m_titlePressPos = pos;
                m_titlePressIndex = index;
                m_titlePressSize = sizes.value(index);
            } else if ((mouse->buttons() & Qt::LeftButton) && index == m_titlePressIndex) {
                sizes[index] = m_titlePressSize + (m_titlePressPos.y() - pos.y());
                m_splitter->setSizes(sizes);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QTAChartChart::enterEvent(QEvent *event)
{
    m_dataTip->setActive(true);
    QWidget::enterEvent(event);
}

void QTAChartChart::leaveEvent(QEvent *event)
{
    m_dataTip->setActive(false);
    if (m_pricePlot->axisEnabled(kTimeAxis)) {
        m_pricePlot->timeScaleDraw()->setCursorValue(0);
        m_pricePlot->axisWidget(kTimeAxis)->update();
    }
    if (IndicatorPlot *bottom = bottomStudyPane()) {
        bottom->timeScaleDraw()->setCursorValue(0);
        bottom->axisWidget(kTimeAxis)->update();
    }
    QWidget::leaveEvent(event);
}

void QTAChartChart::resizeEvent(QResizeEvent *event)
{
    if (event->size().width() != event->oldSize().width())
        m_xAxisTimer->start();
    m_dataTip->move(m_pricePlot->canvas()->mapTo(this, QPoint(10, 50)));
    QWidget::resizeEvent(event);
}

void QTAChartChart::render(QPainter *painter, const QSize &size, const QPoint &offset)
{
    QWidget *frame = parentWidget();
    const QSize frameSize = frame ? frame->frameSize() : this->size();
    const QSize d = frame ? frameSize - this->size() : QSize(0, 0);
    const int t = m_toolBar->isVisible() ? m_toolBar->height() : 0;
    const int h = m_splitter->count() * m_splitter->handleWidth() + d.height() + t;
    double sx = 1.0;
    double sy = 1.0;
    if (!size.isEmpty() && frameSize.width() > 0 && frameSize.height() > 0) {
        sx = double(size.width()) / frameSize.width();
        sy = double(size.height()) / frameSize.height();
    }
    auto r = [](double v) { return int(chartview::roundHalfAway(v)); };

    QwtPlotRenderer renderer;
    auto renderPane = [&](QTAChartPlot *pane, const QRectF &rect) {
        PlotDisplayName *name = pane->displayNameItem();
        const bool wasVisible = name->isVisible();
        name->setVisible(true);
        renderer.render(pane, painter, rect);
        name->setVisible(wasVisible);
    };

    renderPane(m_pricePlot, QRectF(offset.x(), offset.y(), r(sx * (m_pricePlot->frameSize().width() + d.width())),
                                   r(sy * (m_pricePlot->frameSize().height() + h))));
    if (m_showStudiesTabbed && m_studyTabs) {
        if (auto *pane = qobject_cast<IndicatorPlot *>(m_studyTabs->currentWidget())) {
            renderPane(pane, QRectF(offset.x(), r(offset.y() + sy * (m_studyTabs->frameGeometry().top() + h)),
                                    r(sx * (m_studyTabs->frameSize().width() + d.width())),
                                    r(sy * m_studyTabs->frameSize().height())));
        }
        return;
    }
    for (IndicatorPlot *pane : qAsConst(m_studyPlots)) {
        renderPane(pane, QRectF(offset.x(), r(offset.y() + sy * (pane->frameGeometry().top() + h)),
                                r(sx * (pane->frameSize().width() + d.width())), r(sy * pane->frameSize().height())));
    }
}
