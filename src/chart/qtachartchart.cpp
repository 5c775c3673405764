/*
 * Forms the chart window: it builds the price pane, the splitter for the studies, the toolbar and
 * the helper parts, and joins their signals. One candle stream holds the bars, and its signals
 * drive the titles, the watermark, the countdown and the loading spinner. Many methods only hand
 * the call to the part that keeps the state, and that part's signal comes back to be announced as
 * the chart's own. The price pane is the model for the others: a new study pane copies its
 * settings. construct has to finish before other methods are called, since they reach straight for
 * these parts.
 */
#include "chart/qtachartchart.h"

#include "chart/datatipinfo.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <qwt_plot_canvas.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <memory>

#include "core/log.h"
#include "marketdata/itradingsession.h"
#include "widgets/activityindicatorview.h"
#include "app/accelerator/autoaltkeyaccelerator.h"
#include "chart/chartdatarangeprompt.h"
#include "chart/chartdrawings.h"
#include "chart/chartmenus.h"
#include "chart/chartpriceentries.h"
#include "chart/chartrender.h"
#include "chart/charttoolbar.h"
#include "chart/chartviewrange.h"
#include "chart/datatipwidget.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/imageexport/qtachartexportimage.h"
#include "widgets/linksymbol.h"
#include "chart/syncplotpicker.h"
#include "drawings/drawingtools.h"
#include "marketdata/ipricehistorymediator.h"
#include "drawings/chartselection.h"
#include "plot/watermarkplotitem.h"
#include "chart/canvasmargin.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "plot/clampedround.h"
#include "plot/crosshairplotpicker.h"
#include "plot/flatsplitter.h"
#include "plot/horizontallinemarker.h"
#include "plot/partialrepaint.h"
#include "plot/indicatorplot.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotdisplayname.h"
#include "plot/plotpanner.h"
#include "plot/plotpicker.h"
#include "plot/pricecurvecontroller.h"
#include "plot/scaledraw.h"
#include "plot/timescaledraw.h"

using cxdata::marketdata::PriceUpdateReason;
using cxdata::marketdata::SymbolAttributes;

namespace {

// The minimum extent of the price pane's value axis, in pixels; short price labels do not make the
// axis narrower than this.
constexpr int kBaseExtent = 60;
constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;

} // namespace

// --- construction ---------------------------------------------------------------------------

QTAChartChart::QTAChartChart(const AppServices &services, ITradingSession *session, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    // Both constructors end in construct and differ only in where the stream comes from: here the
    // services make it, below it is built around a given mediator and bar count source.
    construct(session, m_services.createCandleStream(this));
}

QTAChartChart::QTAChartChart(ITradingSession *session, cxdata::IPriceHistoryMediator *mediator,
                             CandleStream::BarCountSource barCounts, QWidget *parent, const AppServices &services)
    : QWidget(parent)
    , m_services(services)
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
    // The search is recursive, so parts nested deeper, such as the panes inside the splitter, are
    // disconnected too.
    const QList<QObject *> parts = findChildren<QObject *>();
    for (QObject *part : parts)
        part->disconnect(this);
    // Nor may the data tip's event filter: the widget base sends the chart events on its way
    // out, and the filter would see a chart that is only a widget any more.
    if (m_dataTip)
        m_dataTip->setChart(nullptr);
}

// Builds the parts in the order in which they need each other: the document takes the stream, the
// studies take the price pane and the splitter, the view takes the document, the studies and the
// curve controller, and the drawings take the studies and the selection. connectParts comes after
// all of these. Moving a step up would hand a part a pointer that is not set yet.
void QTAChartChart::construct(ITradingSession *session, CandleStream *stream)
{
    // Registered by name so that these types can be carried by queued connections and calls by
    // name.
    Orvane::registerMetaTypes();
    qRegisterMetaType<VisibilityMode>("VisibilityMode");
    qRegisterMetaType<QTAChartPlot *>("QTAChartPlot*");
    qRegisterMetaType<IndicatorPlot *>("IndicatorPlot*");
    m_session = session;
    m_stream = stream;
    m_document = new ChartDocument(m_stream, this);
    connect(m_document, &ChartDocument::countdownTick, this, &QTAChartChart::updateCountdownText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new ChartToolBar(session, m_services.capabilities, m_stream, this);
    m_syncPicker = new SyncPlotPicker(this);
    m_selection = new ChartSelection(this);
    connect(m_selection, &ChartSelection::selectionMade, this, &QTAChartChart::selectionMade);
    m_priceEntries = new ChartPriceEntries(m_stream, m_services.priceAlerts, this);
    layout->addWidget(m_toolBar->toolBar());

    // The stream's series is the chart's one set of bars; every pane follows it.
    buildPricePane();
    m_priceCurveController = new PriceCurveController(m_pricePlot, this);

    m_splitter = new FlatSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_pricePlot);
    layout->addWidget(m_splitter);
    m_studies = new ChartStudies(m_pricePlot, m_splitter, m_stream->series(), this);
    m_view = new ChartViewSync(m_document, m_studies, m_priceCurveController, this);
    m_view->followPane(m_pricePlot);
    m_drawings = new ChartDrawings(m_studies, m_stream, m_selection, this);
    m_drawings->wirePane(m_pricePlot);
    connectParts();

    // setAxisFont goes through the view, so the view has to exist by now.
    const QFont axis = defaultAxisFont();
    setAxisFont(kTimeAxis, axis);
    setAxisFont(kValueAxis, axis);

    m_dataTip = new DataTipWidget(this);
    m_dataTip->hide();
    m_dataTip->setSamples(candles());
    m_dataTip->setChart(this);
    m_dataTip->setVisibilityMode(VisibleOnHover);

    m_activityIndicator = new ActivityIndicatorView(m_splitter, this);

    // Runs after the curve controller, the data tip and the spinner have been created. setTheme
    // skips a part that is null and returns early for a scheme it already has, so a part created
    // later would stay without its colours.
    setTheme(m_services.currentColorScheme());

    buildActions();
    connectSignals();
    setAcceptDrops(true);

    if (m_session) {
        connect(m_session, &ITradingSession::tablesLoaded, this, &QTAChartChart::tablesLoaded);
        // The broker's offers name the instruments the title shows; a session whose rows carry
        // their own symbols needs no table for it.
        if (m_services.capabilities.testFlag(cxdata::BrokerCapability::OfferedInstruments))
            connect(m_session, &ITradingSession::tablesLoaded, this, &QTAChartChart::updateChartTitleCache);
    }

    // Started by resizeEvent and restarted by each further change of width, so the tick density is
    // worked out once, a second after the last change, and not throughout the drag.
    m_xAxisTimer = new QTimer(this);
    m_xAxisTimer->setInterval(1000);
    connect(m_xAxisTimer, &QTimer::timeout, this, &QTAChartChart::updateXAxisMaxMajor);

    connect(m_stream, &CandleStream::dataFeedChanged, this, &QTAChartChart::dataFeedChanged);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::symbolChanged);
    // Marks the studies dirty once a load is complete; it recalculates nothing.
    connect(m_stream, &CandleStream::samplesLoaded, this, qOverload<>(&QTAChartChart::setStudiesDirty));
    connect(m_stream, &CandleStream::samplesLoaded, this, &QTAChartChart::syncYAxisMinimumExtent);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::onSymbolChanged);
    // The spinner runs from the moment the bars are reset until the load ends, or until the symbol
    // turns out to be unknown.
    connect(m_stream, &CandleStream::samplesReset, m_activityIndicator, &ActivityIndicatorView::startAnimating);
    connect(m_stream, &CandleStream::samplesReset, m_dataTip, &DataTipWidget::refreshLastBar);
    // A new study has values only once it follows the bars, which it does from the event loop
    // after being announced: rows built at the announcement would read "n/a" under a pointer
    // that stays still. Queued for a removal: it is announced before the study is taken out.
    connect(m_studies, &ChartStudies::studyFollowsSeries, m_dataTip, &DataTipWidget::refreshRows);
    connect(this, &QTAChartChart::removingIndicator, m_dataTip, &DataTipWidget::refreshRows, Qt::QueuedConnection);
    // The line comes back in onSamplesChanged once there are bars again.
    connect(m_stream, &CandleStream::samplesReset, this, [this] { showPriceLine(false); });
    connect(m_stream, &CandleStream::samplesLoaded, m_activityIndicator, &ActivityIndicatorView::stopAnimating);
    connect(m_stream, &CandleStream::dataStatusTextChanged, this, &QTAChartChart::updateDataStatusDisplay);
    // Nothing will load: the spinner stops, and the log keeps the reason beside the chart's.
    connect(m_stream, &CandleStream::unknownSymbol, m_activityIndicator, &ActivityIndicatorView::stopAnimating);
    // The log pointer is copied into the lambda and may be null. Passing this as the context ends
    // the connection together with the chart.
    connect(m_stream, &CandleStream::unknownSymbol, this, [log = m_services.log](const QString &message) {
        if (log)
            log->error(message);
    });
}

void QTAChartChart::buildPricePane()
{
    m_pricePlot = new CandlePlot(this);
    // addIndicator gives each study pane its tools in the same way, so drawing works alike in all
    // panes.
    installDrawingTools(m_pricePlot);
    m_pricePlot->setBarSeries(m_stream->series());
    m_syncPicker->addPicker(m_pricePlot->crossHairPicker());

    // The pane sends this for an overlay it drops by itself; removeOverlayIndicator recognises the
    // case by its sender.
    connect(m_pricePlot, &QTAChartPlot::removingOverlayIndicator, this, &QTAChartChart::removeOverlayIndicator);
    // This form of the signal carries canvas pixels, which onCrossHairMoved maps to the screen and
    // then to the price pane.
    connect(m_pricePlot->crossHairPicker(), qOverload<const QPoint &>(&QwtPicker::moved), this,
            &QTAChartChart::onCrossHairMoved);
    m_pricePlot->axisScaleDraw(kValueAxis)->setMinimumExtent(kBaseExtent);
    connect(m_pricePlot, &CandlePlot::scrollToEndButtonClicked, this, &QTAChartChart::scrollToEnd);
}

void QTAChartChart::buildActions()
{
    m_deleteAction = new QAction(tr("&Delete"), this);
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_deleteAction->setStatusTip(tr("Delete selection"));
    connect(m_deleteAction, &QAction::triggered, this, &QTAChartChart::removeSelectedItems);
    // Adding the action to the widget makes its shortcut work without any menu that contains it;
    // the toolbar action below needs the same.
    addAction(m_deleteAction);

    m_removeStudyAction = new QAction(tr("Remove Study"), this);
    // As long as the action carries no data, removeIndicator looks for the study that has the
    // keyboard focus.
    connect(m_removeStudyAction, &QAction::triggered, this, qOverload<>(&QTAChartChart::removeIndicator));

    m_exportImageAction = new QAction(tr("Export as Image..."), this);
    connect(m_exportImageAction, &QAction::triggered, this, &QTAChartChart::exportPlots);

    m_showToolbarAction = new QAction(tr("Show Toolbar"), this);
    m_showToolbarAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    m_showToolbarAction->setCheckable(true);
    // Before the chart is shown isVisible() is false for every child; what counts is whether
    // the toolbar was hidden, or the action would start unchecked over a shown toolbar and
    // chart files would store the opposite of what the user sees.
    m_showToolbarAction->setChecked(!m_toolBar->toolBar()->isHidden());
    // The action holds the state and the toolbar follows it, so code that wants to show or hide
    // the toolbar has to switch the action.
    connect(m_showToolbarAction, &QAction::toggled, m_toolBar->toolBar(), &QWidget::setVisible);
    connect(m_showToolbarAction, &QAction::toggled, this, &QTAChartChart::showToolbarChanged);
    addAction(m_showToolbarAction);

    m_reloadAction = new QAction(tr("Reload All Data"), this);
    connect(m_reloadAction, &QAction::triggered, m_stream, &CandleStream::reloadData);
}

void QTAChartChart::connectSignals()
{
    connect(m_stream, &CandleStream::timeFrameUnitChanged, m_pricePlot, &QTAChartPlot::setIntervalType);
    connect(this, &QTAChartChart::showSessionBreaksChanged, this, &QTAChartChart::onShowSessionBreaksChanged);
    connect(this, &QTAChartChart::showCountdownChanged, this, &QTAChartChart::onShowCountdownChanged);
    connect(m_stream, &CandleStream::displayDigitsChanged, m_pricePlot, &QTAChartPlot::setDisplayDigits);
    connect(m_stream, &CandleStream::pointSizeChanged, m_pricePlot, &QTAChartPlot::setPointSize);
    connect(m_stream, &CandleStream::showWeekendDataChanged, this, &QTAChartChart::includeWeekendDataChanged);
    connect(m_stream, &CandleStream::openPriceCandlesModeChanged, this, &QTAChartChart::openPriceCandlesModeChanged);

    // Each of these four changes refreshes the window title, and below also the title cache; the
    // countdown follows feed, symbol and interval only.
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

    connect(m_toolBar, &ChartToolBar::intervalChosen, this, qOverload<QString>(&QTAChartChart::setInterval));

    connect(this, &QTAChartChart::showStudiesTabbedChanged, this, &QTAChartChart::onShowStudiesTabbedChanged);
    connect(m_stream, &CandleStream::samplesLoaded, this, &QTAChartChart::onSamplesLoaded);
    // The stream and the link symbol feed each other: a change in the stream is set on the link
    // symbol, and a symbol activated through the link comes back into the stream.
    connect(m_stream, &CandleStream::chartSymbolChanged, linkSymbol(), &LinkSymbol::setSymbol);
    connect(linkSymbol(), &LinkSymbol::activate, m_stream, &CandleStream::setChartSymbol);
    connect(m_stream, &CandleStream::samplesChanged, this, &QTAChartChart::onSamplesChanged);
    connect(m_stream, &CandleStream::symbolAttributesLoaded, this, &QTAChartChart::onSymbolAttributesLoaded);
    connect(m_toolBar->moreMenu(), &QMenu::aboutToShow, this, &QTAChartChart::slotAboutToShowMoreMenu);
}

void QTAChartChart::connectParts()
{
    // The parts keep the state; the chart announces it under its own signals.
    connect(m_document, &ChartDocument::showSessionBreaksChanged, this, &QTAChartChart::showSessionBreaksChanged);
    connect(m_document, &ChartDocument::showCountdownChanged, this, &QTAChartChart::showCountdownChanged);
    connect(m_document, &ChartDocument::showStudiesTabbedChanged, this, &QTAChartChart::showStudiesTabbedChanged);
    connect(m_document, &ChartDocument::leftPosChanged, this, &QTAChartChart::leftPosChanged);
    // Reaches the panes that exist at this moment. A study pane added later copies the breaks from
    // the price pane in dressStudyPane.
    connect(m_document, &ChartDocument::sessionBreaksChanged, this, [this](const QList<double> &breaks) {
        for (QTAChartPlot *pane : panes())
            pane->setSessionBreaks(breaks);
    });
    connect(m_view, &ChartViewSync::atXBeginningChanged, this, &QTAChartChart::atXBeginningChanged);
    connect(m_view, &ChartViewSync::atXEndChanged, this, &QTAChartChart::atXEndChanged);
    connect(m_studies, &ChartStudies::tabCloseRequested, this, &QTAChartChart::removeTabbedStudy);
    connect(m_drawings, &ChartDrawings::rubberBandChanged, this, &QTAChartChart::rubberBandChanged);
    connect(m_drawings, &ChartDrawings::selectionChanged, this, &QTAChartChart::selectionChanged);
    connect(m_priceEntries, &ChartPriceEntries::entryOrderRequested, this, &QTAChartChart::newEntryStopLimitOrder);
}

QFont QTAChartChart::defaultAxisFont()
{
    // The application's font at a fixed 10 points: the axes take over its family but not its size.
    QFont font = QApplication::font();
    font.setPointSize(10);
    return font;
}

// --- accessors ----------------------------------------------------------------------------

QTAChartPlot *QTAChartChart::activePlot() const
{
    return m_drawings->activePane();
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

// The price pane answers for the whole chart, since setShowGrid changes all panes together and a
// new study pane copies its value. The legend works the same way.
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
    return m_view->leftPos();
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

// The action's toggled signal does the rest: it shows or hides the toolbar and emits
// showToolbarChanged. Setting the state it already has emits nothing.
void QTAChartChart::setShowToolbar(bool show)
{
    m_showToolbarAction->setChecked(show);
}

DataTipInfo QTAChartChart::dataTipData(int bar) const
{
    return collectDataTipInfo(*candles(), pricePlot(), studyPlots(), bar);
}

LinkSymbol *QTAChartChart::linkSymbol() const
{
    return m_toolBar->linkSymbol();
}

int QTAChartChart::intervalChannel() const
{
    return m_toolBar->intervalChannel();
}

// Read from the axis widget's palette, so the caller gets the colour actually in use there and not
// one taken from the scheme.
QColor QTAChartChart::timeAxisBackgroundColor() const
{
    return m_pricePlot->axisWidget(kTimeAxis)->palette().color(QPalette::Window);
}

QColor QTAChartChart::timeAxisForegroundColor() const
{
    return m_pricePlot->axisWidget(kTimeAxis)->palette().color(QPalette::WindowText);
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
    // An empty or unchanged interval ends here, before anything is stored or announced.
    if (timeFrame.isEmpty() || timeFrame == m_stream->interval())
        return;
    // The new interval opens at the same left time.
    setLeftPos(leftPos());
    // The left position was read from the view and stored in the document just above. That has to
    // happen while the view still shows the old interval.
    m_stream->setInterval(timeFrame);
    emit intervalChanged(timeFrame);
    // Only a chart on a channel above 0 passes its new interval on to the linked charts.
    const int channel = m_toolBar->intervalChannel();
    if (channel > 0)
        emit linkIntervalChanged(channel, timeFrame);
}

void QTAChartChart::setInterval(QAction *timeFrame)
{
    // An action without data gives an empty string, which the other overload ignores.
    if (timeFrame)
        setInterval(timeFrame->data().toString());
}

// Reacts only to the chart's own channel. setInterval announces the change again, but a chart that
// already has the interval drops it, so a round through linked charts comes to an end.
void QTAChartChart::linkInterval(int channel, QString timeFrame)
{
    if (channel == m_toolBar->intervalChannel() && timeFrame != m_stream->interval())
        setInterval(timeFrame);
}

void QTAChartChart::setIntervalChannel(int channel)
{
    m_toolBar->setIntervalChannel(channel);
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
    // Read before the new mode is set, as afterwards the two would be equal. The bars are loaded
    // again only when the mode really changes.
    const auto before = m_stream->openPriceCandlesMode();
    m_stream->setOpenPriceCandlesMode(mode);
    if (before != mode)
        m_stream->reloadData();
}

void QTAChartChart::setLinkingDisabled(bool disabled)
{
    m_toolBar->setLinkingDisabled(disabled);
}

void QTAChartChart::tablesLoaded()
{
    // The symbol may have been set before the session's tables arrived, so its selection in the
    // toolbar is repeated once they are there.
    m_toolBar->selectSymbol(m_stream->symbol());
}

void QTAChartChart::updateAvailableIntervals()
{
    m_toolBar->offerIntervals();
}

// The toolbar fills the interval actions and the interval box together (offerIntervals); the
// slot stays for callers by name and offers them again.
void QTAChartChart::fillTimeFrameActionGroup()
{
    m_toolBar->offerIntervals();
}

void QTAChartChart::onSymbolChanged(QString symbol)
{
    // Points picked on the old symbol's bars would land on the new symbol's.
    m_drawings->endPicks();
    // A price range fixed by hand on the old symbol would not suit the new one's prices. With no
    // symbol set the scale is left as it is.
    if (!m_stream->symbol().isEmpty())
        m_pricePlot->setAutoScale(true);
    showDrawingsForSymbol(symbol);
}

void QTAChartChart::updateBriefTitle()
{
    // The second argument is false for an ordinary title; slotSteamStatus passes true for a status
    // text.
    if (!m_titleCache.isEmpty())
        m_pricePlot->setDisplayName(m_titleCache, false);
}

void QTAChartChart::updateSymbolComboSelection(QString arg)
{
    m_toolBar->selectSymbol(arg);
}

void QTAChartChart::updateIntervalComboSelection(QString arg)
{
    m_toolBar->selectInterval(arg);
}

void QTAChartChart::updateWindowTitle()
{
    setWindowTitle(m_document->windowTitle());
}

void QTAChartChart::updateChartTitleCache()
{
    // Kept so that restoreTitle can put the title back after a status text without asking the
    // document at every tick. An empty title leaves the displayed name alone, while the watermark
    // is updated in either case.
    m_titleCache = m_document->chartTitle();
    if (!m_titleCache.isEmpty())
        m_pricePlot->setDisplayName(m_titleCache, false);
    updateWatermark();
}

void QTAChartChart::updateWatermark()
{
    // A chart without bars always names what it waits for.
    m_pricePlot->setWatermark(m_document->watermarkText(), candles()->isEmpty());
}

// --- studies and overlays --------------------------------------------------------------------

void QTAChartChart::addIndicator(IndicatorPlot *pane)
{
    if (!pane)
        return;
    // The order counts: the pane gets its parent and tools, then its place, then the chart's
    // settings, and only then is it announced, so that listeners such as the outliner meet a
    // finished pane. Its bars come last, from the event loop.
    pane->setParent(this);
    installDrawingTools(pane);
    m_studies->place(pane);
    dressStudyPane(pane);
    emit plotAdded(pane);
    m_studies->followSeriesLater(pane);
}

// Brings a new pane to the state the price pane already has. The chart's setters reach only the
// panes that exist when a setting changes, so a setting added for all panes has to be copied here
// as well.
void QTAChartChart::dressStudyPane(IndicatorPlot *pane)
{
    m_view->alignPane(pane);
    m_view->followPane(pane);

    pane->setIntervalType(m_stream->intervalType());
    pane->setShowGrid(m_pricePlot->showGrid());
    pane->setShowSessionBreaks(showSessionBreaks());
    // Hidden breaks are not copied.
    if (showSessionBreaks())
        pane->setSessionBreaks(m_pricePlot->sessionBreaks());
    pane->setShowLegend(m_pricePlot->showLegend());
    // Each study pane gets a connection of its own, which Qt drops when the pane is destroyed.
    connect(m_stream, &CandleStream::timeFrameUnitChanged, pane, &QTAChartPlot::setIntervalType);
    pane->setColorScheme(m_colorScheme);

    // The time spec and zone go to the axis and to the picker alike; otherwise the time at the
    // pointer would disagree with the axis below it.
    TimeScaleDraw *priceDraw = m_pricePlot->timeScaleDraw();
    pane->timeScaleDraw()->setTimeSpec(priceDraw->timeSpec());
    pane->timeScaleDraw()->setTimeZone(priceDraw->timeZone());
    pane->picker()->setTimeSpec(priceDraw->timeSpec());
    pane->picker()->setTimeZone(priceDraw->timeZone());

    m_syncPicker->addPicker(pane->crossHairPicker());
    connect(pane->crossHairPicker(), qOverload<const QPoint &>(&QwtPicker::moved), this,
            &QTAChartChart::onCrossHairMoved);
    m_drawings->adoptStudyPane(pane);
}

void QTAChartChart::addOverlayIndicator(IndicatorPlot *overlay)
{
    if (!overlay)
        return;
    overlay->setParent(this);
    // The overlay's own widget stays hidden, because its items appear in the price pane. The two
    // connections below pass on the items it adds or removes later.
    overlay->setVisible(false);
    overlay->setDisplayDigits(m_pricePlot->displayDigits());
    m_pricePlot->addOverlayIndicator(overlay);
    connect(overlay, &IndicatorPlot::indicatorPlotItemAdded, m_pricePlot, &QTAChartPlot::addPlotItem);
    connect(overlay, &IndicatorPlot::indicatorPlotItemRemoved, m_pricePlot, &QTAChartPlot::removePlotItem);
    // Announced before the overlay follows the bars, so a listener must not expect it to have
    // values yet.
    emit overlayIndicatorAdded(overlay);
    m_studies->followSeriesLater(overlay);
}

void QTAChartChart::removeIndicator(IndicatorPlot *pane)
{
    if (!pane)
        return;
    // Both signals go out while the pane is still in its place. Listeners still use it: the
    // outliner's model, for one, asks it for its item editor in order to disconnect from it.
    emit removingIndicator(pane);
    emit plotAboutToBeRemoved(pane);
    m_studies->take(pane);
    // The splitter slot or the tab goes with the pane; hidden now so that the layout does
    // not show it until the deletion.
    pane->hide();
    // Deferred, because the removal may have been started from within the pane itself or from a
    // menu entry that refers to it.
    pane->deleteLater();
}

// Finds the study in two steps: first the pointer in the data of the action that sent the signal,
// then the widget with the keyboard focus and its parents. An entry whose study is gone ends the
// search, or the focused study would be removed in its place.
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
        // The focus may lie in another window of the application; only a study pane of this chart
        // counts.
        if (pane && !studyPlots().contains(pane))
            pane = nullptr;
    }
    if (pane)
        removeIndicator(pane);
}

void QTAChartChart::removeOverlayIndicator(IndicatorPlot *overlay)
{
    if (!overlay)
        return;
    // Sent first, so that listeners meet an overlay that still exists; its deletion waits for the
    // event loop.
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
    // The action refers to the overlay weakly, so an overlay deleted while the menu was open reads
    // as null and nothing happens.
    if (auto *overlay = qobject_cast<IndicatorPlot *>(action->data().value<QPointer<QObject>>().data()))
        removeOverlayIndicator(overlay);
}

void QTAChartChart::removeAllIndicators()
{
    // Both loops walk copies of the lists, since each removal changes the original.
    const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlays) {
        emit overlayIndicatorAboutToBeRemoved(overlay);
        emit removingIndicator(overlay);
        m_pricePlot->removeOverlayIndicator(overlay);
        overlay->deleteLater();
    }
    const QVector<IndicatorPlot *> studies = studyPlots();
    for (IndicatorPlot *pane : studies)
        removeIndicator(pane);
    // Without study panes below it, the price pane has to show the time axis itself.
    m_pricePlot->enableAxis(kTimeAxis, true);
    m_studies->applyMinimumHeights();
}

void QTAChartChart::removeTabbedStudy(int i)
{
    if (IndicatorPlot *pane = m_studies->tabbedPane(i)) {
        removeIndicator(pane);
        m_studies->removeTab(i);
    }
}

// Only the document keeps the flag. Its signal is passed on as the chart's own, and that one leads
// to onShowStudiesTabbedChanged, which rearranges the panes.
void QTAChartChart::setShowStudiesTabbed(bool arg)
{
    m_document->setShowStudiesTabbed(arg);
}

void QTAChartChart::onShowStudiesTabbedChanged(bool b)
{
    m_studies->setTabbed(b, height());
}

void QTAChartChart::setStudiesDirty(bool arg)
{
    m_studies->setDirty(arg);
}

void QTAChartChart::setStudiesDirty()
{
    setStudiesDirty(true);
}

void QTAChartChart::updateIndicators()
{
    m_studies->updateAll();
}

void QTAChartChart::updateIndicatorsIntraBar()
{
    m_studies->updateIntraBar();
}

void QTAChartChart::editIndicatorAttributes()
{
    // Stays null when the sender is no action or its study is gone, and editAttributes then shows
    // its message.
    IndicatorPlot *study = nullptr;
    if (auto *action = qobject_cast<QAction *>(sender()))
        study = qobject_cast<IndicatorPlot *>(action->data().value<QPointer<QObject>>().data());
    editAttributes(study);
}

void QTAChartChart::editAttributes(IndicatorPlot *study)
{
    // A study that has an editor opens it itself (the TA-Lib studies); built-in studies carry
    // no editable attributes.
    if (study && study->editAttributes(this))
        return;
    QMessageBox box(QMessageBox::Information, tr("Edit Study"),
                    tr("This study does not have any editable properties."), QMessageBox::Close, this);
    box.exec();
}

void QTAChartChart::editOverlayAttributes()
{
    auto *action = qobject_cast<QAction *>(sender());
    // An entry whose overlay was deleted meanwhile does nothing, where editIndicatorAttributes
    // would show the message. In the direct call below sender() still names the same action.
    if (action && !action->data().value<QPointer<QObject>>())
        return;
    editIndicatorAttributes();
}

// --- scales, panning, zoom and crosshair -------------------------------------------------------

void QTAChartChart::scaleDivChanged()
{
    // The view is called directly and cannot learn the sender by itself, so the slot passes it on.
    // The panner and cursor slots do the same.
    m_view->scaleDivChanged(sender());
}

void QTAChartChart::pannerMoved(int, int)
{
    m_view->pannerMoved();
}

void QTAChartChart::pannerPanned(int dx, int dy)
{
    m_view->pannerPanned(sender(), dx, dy);
}

void QTAChartChart::scrollToBar(double bar)
{
    m_view->scrollToBar(bar);
}

void QTAChartChart::scrollToBarUpper(double bar)
{
    m_view->scrollToBarUpper(bar);
}

void QTAChartChart::scrollToDate(double lowerBound)
{
    m_view->scrollToDate(lowerBound);
}

void QTAChartChart::scrollToDateUpper(double upperBound)
{
    m_view->scrollToDateUpper(upperBound);
}

void QTAChartChart::scrollToEnd()
{
    m_view->scrollToEnd();
}

void QTAChartChart::resetPriceScale()
{
    m_view->resetPriceScale();
}

void QTAChartChart::resetTimeScale()
{
    m_view->resetTimeScale();
}

void QTAChartChart::resetScales()
{
    m_view->resetScales();
}

void QTAChartChart::fitDataRange()
{
    m_view->fitDataRange();
}

// Written to the document, whereas leftPos() asks the view; setInterval uses the pair to store the
// current position.
void QTAChartChart::setLeftPos(double arg)
{
    m_document->setLeftPos(arg);
}

void QTAChartChart::setAtXBeginning(bool arg)
{
    m_view->setAtXBeginning(arg);
}

void QTAChartChart::setAtXEnd(bool arg)
{
    m_view->setAtXEnd(arg);
}

QFont QTAChartChart::axisFont(int axisId)
{
    return m_view->axisFont(axisId);
}

void QTAChartChart::setAxisFont(int axisId, QFont font)
{
    m_view->setAxisFont(axisId, font);
}

void QTAChartChart::setAxisMinimumExtent(int axisId, QFont font)
{
    m_view->setAxisMinimumExtent(axisId, font);
}

void QTAChartChart::setMinimumExtent(int axisId, double extent)
{
    m_view->setMinimumExtent(axisId, extent);
}

void QTAChartChart::syncYAxisMinimumExtent()
{
    m_view->syncYAxisMinimumExtent();
}

void QTAChartChart::syncScaleBorderDist(int axisId)
{
    m_view->syncScaleBorderDist(axisId);
}

void QTAChartChart::updateXAxisMaxMajor()
{
    // The timer repeats by nature; without the stop the update would run every second.
    m_xAxisTimer->stop();
    m_pricePlot->updateAxisMaxMajor(kTimeAxis, true);
}

void QTAChartChart::setCrosshairDisabled(bool arg)
{
    m_view->setCrosshairDisabled(arg);
}

// The position is in pixels of the pane under the pointer. It goes by way of the screen to the
// price canvas, whose time scale gives the bar: a value of 41.7 there means bar 42. The data tip
// thus shows the same bar whichever pane the pointer is over.
void QTAChartChart::onCrossHairMoved(QPoint pos)
{
    auto *picker = qobject_cast<QwtPicker *>(sender());
    QWidget *widget = picker ? picker->parentWidget() : nullptr;
    if (!widget)
        return;
    const QPoint global = widget->mapToGlobal(pos);
    const QPoint inPrice = m_pricePlot->canvas()->mapFromGlobal(global);
    m_dataTip->setBarIndex(int(chartview::roundHalfAway(m_pricePlot->invTransform(kTimeAxis, inPrice.x()))));
    // Over a study pane the point lies outside the price canvas. The price is then cleared, or the
    // tip would keep the last one.
    if (m_pricePlot->canvas()->rect().contains(inPrice))
        m_dataTip->setPrice(m_pricePlot->invTransform(kValueAxis, inPrice.y()));
    else
        m_dataTip->clearPrice();
    emit crossHairMoved(global);
}

void QTAChartChart::cursorLocationChanged(double dx, double)
{
    m_view->cursorMoved(sender(), dx);
}

QVariantMap QTAChartChart::valuesAt(const QPoint &globalPos)
{
    return m_view->valuesAt(globalPos);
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

// takeBarsChange sorts the change. When it returns true, the short way for a live tick is enough;
// anything else takes the long way, which also sees to the price line and the watermark.
void QTAChartChart::onSamplesChanged(PriceUpdateReason reason)
{
    // The panes and studies follow the stream's series and have taken the change already
    // (a live tick in place, recalculating only their tail; any other change recalculating
    // each study once); what is left here is the chart's own part.
    if (m_document->takeBarsChange(reason)) {
        restoreTitle();
        m_view->applyLiveTick();
        m_dataTip->refreshLastBar();
        return;
    }
    restoreTitle();
    // Holds back the price pane's automatic replots while the view, the line and the watermark
    // change one after another.
    AutoReplotGuard guard(m_pricePlot);
    m_view->takeBars(reason);
    showPriceLine(!candles()->isEmpty());
    // Updates when the watermark does not match the bars: no bars and a hidden watermark, or bars
    // and a visible one. A watermark the user has switched on is therefore updated at every such
    // change.
    if (candles()->isEmpty() != m_pricePlot->watermarkItem()->isVisible())
        updateWatermark();
    m_dataTip->refreshLastBar();
}

void QTAChartChart::showPriceLine(bool on)
{
    // The line stands at the last close it was given: with the bars gone it is the old
    // symbol's price, never to be shown under the new symbol's title.
    HorizontalLineMarker *line = m_priceCurveController->priceLine();
    // The controller may have no line. An unchanged visibility is not set again, which spares the
    // pane needless work.
    if (line && line->isVisible() != on)
        line->setVisible(on);
}

void QTAChartChart::restoreTitle()
{
    // Every change of the bars puts the title back over a status text; a tick finds it in
    // place nearly always, and then touches nothing.
    if (m_titleCache.isEmpty())
        return;
    const QwtText shown = m_pricePlot->displayNameItem()->text();
    // The font is compared as well: a name not in mixed case counts as a status text even when its
    // letters equal the title's.
    if (shown.text() != m_titleCache || shown.font().capitalization() != QFont::MixedCase)
        m_pricePlot->setDisplayName(m_titleCache, false);
}

void QTAChartChart::onSamplesLoaded()
{
    m_view->barsLoaded();
    // With the option switched off the watermark is there only for want of bars, so the end of a
    // load decides about it anew.
    if (!m_pricePlot->showWatermark())
        updateWatermark();
}

void QTAChartChart::fetchMoreLater()
{
    m_view->fetchMoreLater();
}

void QTAChartChart::fetchMoreNow()
{
    m_view->fetchMoreNow();
}

void QTAChartChart::timerEvent(QTimerEvent *event)
{
    // The chart's timers run on the process clock (the document's countdown, the view's
    // older bars), so none of them arrives here.
    QWidget::timerEvent(event);
}

void QTAChartChart::onShowCountdownChanged(bool arg)
{
    // The document first starts or stops the countdown; the text is then refreshed at once and not
    // only at the next tick.
    m_document->runCountdown(arg);
    updateCountdownText();
}

void QTAChartChart::updateCountdownText()
{
    m_pricePlot->setCountdownText(m_document->countdownText());
}

void QTAChartChart::updateDataStatusDisplay()
{
    // This status goes to the label of the price curve and leaves the title alone, unlike
    // slotSteamStatus.
    m_priceCurveController->setLabelText(m_stream->dataStatusText());
}

void QTAChartChart::slotSteamStatus(QString text)
{
    // The text stands in place of the title until the next change of the bars, when restoreTitle
    // puts the cached title back.
    m_pricePlot->setDisplayName(text, true);
}

void QTAChartChart::slotSelectDataRange()
{
    chartdatarange::prompt(m_stream, this);
}

void QTAChartChart::onSymbolAttributesLoaded(const SymbolAttributes &attributes)
{
    bool zoneChanged = false;
    {
        // Keeps the panes from replotting while the zone and the price side change. The inner
        // block ends the guards' life before the replots below, which are needed only for a new
        // zone.
        std::vector<std::unique_ptr<AutoReplotGuard>> guards;
        for (QTAChartPlot *pane : panes())
            guards.push_back(std::make_unique<AutoReplotGuard>(pane, false));
        // The symbol's own zone counts only in this mode; in any other the user's choice stays.
        if (m_document->timeZoneMode() == ChartDocument::ExchangeZone)
            zoneChanged = m_view->applyTimeZoneId(attributes.timeZoneId);
        const auto &sides = attributes.supportedSides;
        // A side the symbol does not offer gives way to the first one it does: with Bid set and
        // only Last supported, the chart turns to Last. An empty list changes nothing.
        if (!sides.isEmpty() && !sides.contains(m_stream->bidAskSide()))
            m_stream->setBidAskSide(sides.constFirst());
        m_toolBar->enableSides(sides);
    }
    if (zoneChanged) {
        for (QTAChartPlot *pane : panes()) {
            // A pane whose time axis is switched off has no labels to redraw.
            if (pane->axisEnabled(kTimeAxis))
                pane->axisWidget(kTimeAxis)->update();
            pane->replot();
        }
    }
}

// --- display options, colour theme, time zone and price side ------------------------------------

void QTAChartChart::setShowGrid(bool b)
{
    // The price pane stands for all: if it already has the value, no pane is touched and no signal
    // is sent.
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
    // The signal does work inside the chart too: it is connected to updateWatermark, which sets
    // the text anew.
    emit showWatermarkChanged(arg);
}

void QTAChartChart::setShowSessionBreaks(bool arg)
{
    // The panes are not touched here. They get the flag from onShowSessionBreaksChanged, once the
    // document's signal has been passed on as the chart's.
    m_document->setShowSessionBreaks(arg);
}

void QTAChartChart::setShowCountdown(bool arg)
{
    m_document->setShowCountdown(arg);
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

// A theme action names its scheme by the number in its "style" property, and an action without a
// number changes nothing. Called by any other sender or directly, the slot takes the application's
// current scheme.
void QTAChartChart::slotSetTheme()
{
    if (auto *action = qobject_cast<QAction *>(sender())) {
        bool ok = false;
        const int number = action->property("style").toInt(&ok);
        if (ok)
            setTheme(ChartColorScheme(number));
        return;
    }
    setTheme(ChartColorScheme(m_services.currentColorScheme().scheme()));
}

void QTAChartChart::setTheme(const ChartColorScheme &scheme)
{
    // Also spares the repainting when the same scheme is chosen again.
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    const QColor b = scheme.color(2);
    const QColor f = scheme.color(3);

    if (m_splitter) {
        // Without this a child widget would not paint its palette's Window colour, and the colour
        // set below would have no effect.
        m_splitter->setAutoFillBackground(true);
        QPalette p = m_splitter->palette();
        p.setColor(QPalette::Window, f);
        m_splitter->setPalette(p);
    }

    m_toolBar->setColors(b, f);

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
    return m_document->timeZoneSettingValue();
}

// The value is first sorted into a mode, and the mode decides where the zone id comes from: the
// symbol's attributes for the exchange zone, the value itself for a named zone. The remaining
// modes need no id, as applyTimeSpec is enough for them.
void QTAChartChart::setTimeZone(const QByteArray &value)
{
    const ChartDocument::TimeZoneMode mode = ChartDocument::timeZoneModeOf(value);
    // The guards live until the method returns, so they cover all the steps below for every pane.
    std::vector<std::unique_ptr<AutoReplotGuard>> guards;
    for (QTAChartPlot *pane : panes())
        guards.push_back(std::make_unique<AutoReplotGuard>(pane));
    m_document->setTimeZoneMode(mode);
    m_view->applyTimeSpec();
    // The attributes may not have been loaded yet; onSymbolAttributesLoaded applies their zone
    // when they arrive.
    if (mode == ChartDocument::ExchangeZone)
        m_view->applyTimeZoneId(m_stream->symbolAttributes().timeZoneId);
    else if (mode == ChartDocument::NamedZone)
        m_view->applyTimeZoneId(value);
    for (QTAChartPlot *pane : panes()) {
        if (pane->axisEnabled(kTimeAxis))
            pane->axisWidget(kTimeAxis)->update();
    }
}

void QTAChartChart::slotSetTimeZoneId()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        setTimeZone(action->data().toByteArray());
}

void QTAChartChart::setPlotBidSide()
{
    m_stream->setBidAskSide(QuotationSide::Bid);
}

void QTAChartChart::setPlotAskSide()
{
    m_stream->setBidAskSide(QuotationSide::Ask);
}

void QTAChartChart::setPlotMidSide()
{
    m_stream->setBidAskSide(QuotationSide::Mid);
}

void QTAChartChart::setPlotLastSide()
{
    m_stream->setBidAskSide(QuotationSide::Last);
}

void QTAChartChart::onStreamBidAskSideChanged(QuotationSide side)
{
    // Only the toolbar's mark is set here; the stream has the side already.
    m_toolBar->checkSide(side);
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
    // The dialog deletes itself on closing, so no pointer to it may be kept after show().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A negative page, as onEditChart passes, leaves the dialog on the page it opens with.
    if (page >= 0)
        dialog->setCurrentPage(page);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// --- tools, drawings, selection and the price scale's entries -------------------------------

void QTAChartChart::slotSelectedToolBoxAction(QAction *action)
{
    m_drawings->takeToolBoxAction(action);
}

void QTAChartChart::activateChartTool(Orvane::ChartAction action)
{
    m_drawings->activateTool(action);
}

QwtPlotItem *QTAChartChart::createDrawing(QVariantMap options)
{
    return m_drawings->createDrawing(options);
}

void QTAChartChart::clearSelection()
{
    m_drawings->clearSelection();
}

void QTAChartChart::removeSelectedItems()
{
    m_drawings->removeSelectedItems();
}

void QTAChartChart::removeAllDrawingToolsForSymbol(QString symbol)
{
    m_drawings->removeAllForSymbol(symbol);
}

void QTAChartChart::cut()
{
    m_drawings->cut();
}

void QTAChartChart::copy()
{
    m_drawings->copy();
}

void QTAChartChart::paste()
{
    m_drawings->paste();
}

// The underscore is needed because delete is a C++ keyword.
void QTAChartChart::delete_()
{
    m_drawings->deleteSelected();
}

void QTAChartChart::selectAll()
{
    m_drawings->selectAll();
}

void QTAChartChart::duplicate()
{
    m_drawings->duplicate();
}

void QTAChartChart::deselect()
{
    m_drawings->deselect();
}

void QTAChartChart::setItemBrush(QBrush brush)
{
    m_drawings->setItemBrush(brush);
}

void QTAChartChart::setItemPen(QPen pen)
{
    m_drawings->setItemPen(pen);
}

void QTAChartChart::setRubberBandPen(QPen pen)
{
    m_drawings->setRubberBandPen(pen);
}

void QTAChartChart::onSelectionChanged()
{
    // Passes on who changed its selection; sender() is meaningful only while a signal is being
    // handled.
    m_drawings->takeSelectionChange(sender());
}

void QTAChartChart::onEditDrawingAttributes(QwtPlotItem *item)
{
    m_drawings->editDrawingAttributes(item);
}

void QTAChartChart::showDrawingsForSymbol(QString symbol)
{
    m_drawings->showForSymbol(symbol);
}

void QTAChartChart::showDrawingsForSymbol(QTAChartPlot *plot, QString symbol)
{
    m_drawings->showForSymbol(plot, symbol);
}

void QTAChartChart::createEntryLimitOrder()
{
    // The object whose signal called this slot is handed on, as in the other order, alarm and
    // stacking slots. Called directly, outside any signal, they would pass null.
    m_priceEntries->createLimitEntry(sender());
}

void QTAChartChart::createEntryStopOrder()
{
    m_priceEntries->createStopEntry(sender());
}

void QTAChartChart::createEntryAtMarketOrder()
{
    m_priceEntries->createAtMarketEntry(sender());
}

void QTAChartChart::createAlarm()
{
    m_priceEntries->createAlarm(sender());
}

void QTAChartChart::slotRemoveAllDrawingToolsForSymbol()
{
    // The symbol is read at the moment of the call, so the drawings of the symbol now displayed
    // are the ones removed.
    m_drawings->removeAllForSymbol(m_stream->symbol());
}

void QTAChartChart::slotEditAttributes()
{
    m_drawings->editItemAttributes(sender());
}

void QTAChartChart::slotBringToFront()
{
    m_drawings->bringToFront(sender());
}

void QTAChartChart::slotBringForward()
{
    m_drawings->bringForward(sender());
}

void QTAChartChart::slotSendBackward()
{
    m_drawings->sendBackward(sender());
}

void QTAChartChart::slotSendToBack()
{
    m_drawings->sendToBack(sender());
}

void QTAChartChart::slotEraseItem()
{
    m_drawings->eraseItem(sender());
}

// --- image export -------------------------------------------------------------------------------
// The chart file's reader and writer are in qtachartchart_file.cpp.

void QTAChartChart::exportPlots()
{
    auto *exporter = new QtaChartExportImage(this, m_services.log);
    exporter->exportPlots();
    // Later rather than now: the save-file dialog runs its own event loop inside the call.
    exporter->deleteLater();
}

// --- menus, events and rendering --------------------------------------------------------------

void QTAChartChart::contextMenuEvent(QContextMenuEvent *event)
{
    // Events from the panes bubble up to the chart, so the widget under the pointer, not the
    // receiver of the event, decides what the menu holds.
    QMenu *menu = createContextMenu(QApplication::widgetAt(event->globalPos()), event->globalPos());
    AutoAltKeyAccelerator::assign(menu);
    // Returns only after the menu has closed and the chosen action's slots have run. Deleting the
    // menu with its actions is therefore left until after this call.
    menu->exec(event->globalPos());
    delete menu;
    event->accept();
}

QMenu *QTAChartChart::createContextMenu(QWidget *target, const QPoint &globalPos)
{
    // The ChartMenus object lasts only for this call, while the menu outlives it and is the
    // caller's to delete.
    return ChartMenus(this, m_services.capabilities).createContextMenu(target, globalPos);
}

void QTAChartChart::slotAboutToShowMoreMenu()
{
    // Filled again each time the menu is about to open, so its entries match the chart's present
    // state.
    ChartMenus(this, m_services.capabilities).fillMoreMenu(m_toolBar->moreMenu());
}

// A study pane's title resizes the pane: the studies part watches the titles.
bool QTAChartChart::eventFilter(QObject *watched, QEvent *event)
{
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
    // Resets the cursor value the pointer left on the time scale. Repainting the axis widget is
    // enough; the pane's curves need no replot.
    if (m_pricePlot->axisEnabled(kTimeAxis)) {
        m_pricePlot->timeScaleDraw()->setCursorValue(0);
        m_pricePlot->axisWidget(kTimeAxis)->update();
    }
    // Null when there is no study pane, and then the price pane's axis above is the only one to
    // reset.
    if (IndicatorPlot *bottom = m_studies->bottomStudyPane()) {
        bottom->timeScaleDraw()->setCursorValue(0);
        bottom->axisWidget(kTimeAxis)->update();
    }
    QWidget::leaveEvent(event);
}

void QTAChartChart::resizeEvent(QResizeEvent *event)
{
    // A change of height alone does not alter the room for time labels, so it starts no timer.
    if (event->size().width() != event->oldSize().width())
        m_xAxisTimer->start();
    // The tip keeps its place relative to the price canvas: with the canvas corner at (0, 40) in
    // the chart, it moves to (10, 90).
    m_dataTip->move(m_pricePlot->canvas()->mapTo(this, QPoint(10, 50)));
    QWidget::resizeEvent(event);
}

// Hides QWidget::render, which is not virtual: a call through a QWidget pointer runs the base
// version and does not come here.
void QTAChartChart::render(QPainter *painter, const QSize &size, const QPoint &offset)
{
    chartrender::render(painter, size, offset, {this, m_toolBar->toolBar(), m_splitter, m_studies});
}
