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
#include <optional>

#include "app/facade/appcore.h"
#include "marketdata/itradingsession.h"
#include "widgets/activityindicatorview.h"
#include "chart/chartviewrange.h"
#include "chart/datatipwidget.h"
#include "chart/symbolcombobox.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/dialogs/texttooldialog.h"
#include "chart/imageexport/qtachartexportimage.h"
#include "widgets/linksymbol.h"
#include "widgets/linksymbolcombobox.h"
#include "chart/syncplotpicker.h"
#include "widgets/toolbuttonwithoutmenuarrow.h"
#include "core/clock.h"
#include "drawings/drawingtools.h"
#include "marketdata/chartdatarangedialog.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/pricealertitem.h"
#include "drawings/chartselection.h"
#include "drawings/drawingcommands.h"
#include "drawings/plotitemeditor.h"
#include "plot/qwtplotitemweakpointer.h"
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
#include "plot/plotmarker.h"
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

// The pane whose widget holds the keyboard focus; without one, the price pane of a chart
// that has no study panes.
QTAChartPlot *editTargetPane(const QVector<QTAChartPlot *> &panes, QTAChartPlot *pricePane, bool noStudies)
{
    const QWidget *focus = QApplication::focusWidget();
    for (QTAChartPlot *pane : panes) {
        if (focus && (focus == pane || pane->isAncestorOf(focus)))
            return pane;
    }
    return noStudies ? pricePane : nullptr;
}

QwtPlotItem *contextMenuItem(QObject *sender)
{
    const auto *action = qobject_cast<QAction *>(sender);
    return action ? action->data().value<QwtPlotItemPointer>().data() : nullptr;
}

PlotItemEditor *editorOfItem(const QwtPlotItem *item)
{
    auto *pane = item ? qobject_cast<QTAChartPlot *>(item->plot()) : nullptr;
    return pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr;
}

constexpr int kBaseExtent = 60;
constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;
// The item data role of a symbol model's chart symbol.
constexpr int kChartSymbolRole = Qt::UserRole + 1;

} // namespace

// --- construction ---------------------------------------------------------------------------

QTAChartChart::QTAChartChart(ITradingSession *session, QWidget *parent)
    : QWidget(parent)
{
    construct(session, AppCore::createCandleStream(this));
}

QTAChartChart::QTAChartChart(ITradingSession *session, cxdata::IPriceHistoryMediator *mediator,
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
    // Nor may the data tip's event filter: the widget base sends the chart events on its way
    // out, and the filter would see a chart that is only a widget any more.
    if (m_dataTip)
        m_dataTip->setChart(nullptr);
}

void QTAChartChart::construct(ITradingSession *session, CandleStream *stream)
{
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
    m_selection = new ChartSelection(this);
    connect(m_selection, &ChartSelection::selectionMade, this, &QTAChartChart::selectionMade);

    buildToolBar();
    layout->addWidget(m_toolBar);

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
    connectParts();

    const QFont axis = defaultAxisFont();
    setAxisFont(kTimeAxis, axis);
    setAxisFont(kValueAxis, axis);

    m_dataTip = new DataTipWidget(this);
    m_dataTip->hide();
    m_dataTip->setSamples(candles());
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

    if (m_session) {
        connect(m_session, &ITradingSession::tablesLoaded, this, &QTAChartChart::tablesLoaded);
        // The broker's offers name the instruments the title shows; the crypto title needs no table.
        if (AppCore::brokerType() == BrokerType::Fxcm)
            connect(m_session, &ITradingSession::tablesLoaded, this, &QTAChartChart::updateChartTitleCache);
    }

    m_xAxisTimer = new QTimer(this);
    m_xAxisTimer->setInterval(1000);
    connect(m_xAxisTimer, &QTimer::timeout, this, &QTAChartChart::updateXAxisMaxMajor);

    connect(m_stream, &CandleStream::dataFeedChanged, this, &QTAChartChart::dataFeedChanged);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::symbolChanged);
    // Marks the studies dirty once a load is complete; it recalculates nothing.
    connect(m_stream, &CandleStream::samplesLoaded, this, qOverload<>(&QTAChartChart::setStudiesDirty));
    connect(m_stream, &CandleStream::samplesLoaded, this, &QTAChartChart::syncYAxisMinimumExtent);
    connect(m_stream, &CandleStream::symbolChanged, this, &QTAChartChart::onSymbolChanged);
    connect(m_stream, &CandleStream::samplesReset, m_activityIndicator, &ActivityIndicatorView::startAnimating);
    connect(m_stream, &CandleStream::samplesReset, m_dataTip, &DataTipWidget::refreshLastBar);
    // Queued: a study is announced before it is taken out (or fully put in).
    connect(this, &QTAChartChart::plotAdded, m_dataTip, &DataTipWidget::refreshRows, Qt::QueuedConnection);
    connect(this, &QTAChartChart::overlayIndicatorAdded, m_dataTip, &DataTipWidget::refreshRows, Qt::QueuedConnection);
    connect(this, &QTAChartChart::removingIndicator, m_dataTip, &DataTipWidget::refreshRows, Qt::QueuedConnection);
    connect(m_stream, &CandleStream::samplesReset, this, [this] { showPriceLine(false); });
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

    connect(m_pricePlot, &QTAChartPlot::removingOverlayIndicator, this, &QTAChartChart::removeOverlayIndicator);
    connect(m_pricePlot->crossHairPicker(), qOverload<const QPoint &>(&QwtPicker::moved), this,
            &QTAChartChart::onCrossHairMoved);
    connect(m_pricePlot->plotItemEditor(), &PanePlotItemEditor::selectionChanged, this,
            &QTAChartChart::onSelectionChanged);
    wireDrawingPane(m_pricePlot);
    m_pricePlot->axisScaleDraw(kValueAxis)->setMinimumExtent(kBaseExtent);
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
    // Before the chart is shown isVisible() is false for every child; what counts is whether
    // the toolbar was hidden, or the action would start unchecked over a shown toolbar and
    // chart files would store the opposite of what the user sees.
    m_showToolbarAction->setChecked(!m_toolBar->isHidden());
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
        if (QAbstractItemModel *table = m_session ? m_session->symbolTable() : nullptr) {
            m_symbolCombo->setModel(table);
            m_symbolCombo->setModelColumn(m_session->symbolTableColumn());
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
        if (QAbstractItemModel *table = m_session ? m_session->symbolTable() : nullptr) {
            // The offers sorted by instrument, regardless of case.
            const int column = m_session->symbolTableColumn();
            auto *sorted = new QSortFilterProxyModel(m_symbolCombo);
            sorted->setSourceModel(table);
            sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
            sorted->sort(column);
            m_symbolCombo->setModel(sorted);
            m_symbolCombo->setModelColumn(column);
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
    connect(m_stream, &CandleStream::symbolAttributesLoaded, this, &QTAChartChart::onSymbolAttributesLoaded);
    connect(m_moreMenu, &QMenu::aboutToShow, this, &QTAChartChart::slotAboutToShowMoreMenu);
}

void QTAChartChart::connectParts()
{
    // The parts keep the state; the chart announces it under its own signals.
    connect(m_document, &ChartDocument::showSessionBreaksChanged, this, &QTAChartChart::showSessionBreaksChanged);
    connect(m_document, &ChartDocument::showCountdownChanged, this, &QTAChartChart::showCountdownChanged);
    connect(m_document, &ChartDocument::showStudiesTabbedChanged, this, &QTAChartChart::showStudiesTabbedChanged);
    connect(m_document, &ChartDocument::leftPosChanged, this, &QTAChartChart::leftPosChanged);
    connect(m_document, &ChartDocument::sessionBreaksChanged, this, [this](const QList<double> &breaks) {
        for (QTAChartPlot *pane : panes())
            pane->setSessionBreaks(breaks);
    });
    connect(m_view, &ChartViewSync::atXBeginningChanged, this, &QTAChartChart::atXBeginningChanged);
    connect(m_view, &ChartViewSync::atXEndChanged, this, &QTAChartChart::atXEndChanged);
    connect(m_studies, &ChartStudies::tabCloseRequested, this, &QTAChartChart::removeTabbedStudy);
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
    setWindowTitle(m_document->windowTitle());
}

void QTAChartChart::updateChartTitleCache()
{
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
    pane->setParent(this);
    installDrawingTools(pane);
    m_studies->place(pane);
    dressStudyPane(pane);
    emit plotAdded(pane);
    m_studies->followSeriesLater(pane);
}

void QTAChartChart::dressStudyPane(IndicatorPlot *pane)
{
    if (QwtTextLabel *title = pane->titleLabel()) {
        title->installEventFilter(this);
        title->setCursor(Qt::SizeVerCursor);
    }
    m_view->alignPane(pane);
    m_view->followPane(pane);

    pane->setIntervalType(m_stream->intervalType());
    pane->enableChartAction(Orvane::ChartAction(m_chartAction));
    pane->setRubberBand(m_rubberBand);
    pane->setShowGrid(m_pricePlot->showGrid());
    pane->setShowSessionBreaks(showSessionBreaks());
    if (showSessionBreaks())
        pane->setSessionBreaks(m_pricePlot->sessionBreaks());
    pane->setShowLegend(m_pricePlot->showLegend());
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
    wireDrawingPane(pane);
}

// Every pane's drawing picker feeds the one selection, and its item editor's attribute
// requests come to the chart.
void QTAChartChart::wireDrawingPane(QTAChartPlot *pane)
{
    m_selection->connectPicker(pane->picker());
    if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
        connect(editor, &PlotItemEditor::editAttributes, this, &QTAChartChart::onEditDrawingAttributes);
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
    m_studies->followSeriesLater(overlay);
}

void QTAChartChart::removeIndicator(IndicatorPlot *pane)
{
    if (!pane)
        return;
    emit removingIndicator(pane);
    emit plotAboutToBeRemoved(pane);
    m_studies->take(pane);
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
    const QVector<IndicatorPlot *> studies = studyPlots();
    for (IndicatorPlot *pane : studies)
        removeIndicator(pane);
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
    if (action && !action->data().value<QPointer<QObject>>())
        return;
    editIndicatorAttributes();
}

// --- scales, panning, zoom and crosshair -------------------------------------------------------

void QTAChartChart::scaleDivChanged()
{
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
    m_xAxisTimer->stop();
    m_pricePlot->updateAxisMaxMajor(kTimeAxis, true);
}

void QTAChartChart::setCrosshairDisabled(bool arg)
{
    m_view->setCrosshairDisabled(arg);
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
    AutoReplotGuard guard(m_pricePlot);
    m_view->takeBars(reason);
    showPriceLine(!candles()->isEmpty());
    if (candles()->isEmpty() != m_pricePlot->watermarkItem()->isVisible())
        updateWatermark();
    m_dataTip->refreshLastBar();
}

void QTAChartChart::showPriceLine(bool on)
{
    // The line stands at the last close it was given: with the bars gone it is the old
    // symbol's price, never to be shown under the new symbol's title.
    HorizontalLineMarker *line = m_priceCurveController->priceLine();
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
    if (shown.text() != m_titleCache || shown.font().capitalization() != QFont::MixedCase)
        m_pricePlot->setDisplayName(m_titleCache, false);
}

void QTAChartChart::onSamplesLoaded()
{
    m_view->barsLoaded();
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
    m_document->runCountdown(arg);
    updateCountdownText();
}

void QTAChartChart::updateCountdownText()
{
    m_pricePlot->setCountdownText(m_document->countdownText());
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
        if (!candles()->isEmpty())
            dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(qint64(candles()->timestamp.constFirst()), zone));
        dialog->setDataRangeType(2);
        dialog->setLastDate(range.lastDate.toTimeZone(zone));
    } else {
        if (!candles()->isEmpty()) {
            dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(qint64(candles()->timestamp.constFirst()), zone));
            dialog->setLastDate(QDateTime::fromMSecsSinceEpoch(qint64(candles()->timestamp.constLast()), zone));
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
        if (m_document->timeZoneMode() == ChartDocument::ExchangeZone)
            zoneChanged = m_view->applyTimeZoneId(attributes.timeZoneId);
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
    return m_document->timeZoneSettingValue();
}

void QTAChartChart::setTimeZone(const QByteArray &value)
{
    const ChartDocument::TimeZoneMode mode = ChartDocument::timeZoneModeOf(value);
    std::vector<std::unique_ptr<AutoReplotGuard>> guards;
    for (QTAChartPlot *pane : panes())
        guards.push_back(std::make_unique<AutoReplotGuard>(pane));
    m_document->setTimeZoneMode(mode);
    m_view->applyTimeSpec();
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

// A finished pick becomes a drawing on the pane it was made on: the tool request gets the
// chart's symbol and the picked points, and one insert command builds it there.
QwtPlotItem *QTAChartChart::createDrawing(QVariantMap options)
{
    auto *pane = qobject_cast<QTAChartPlot *>(m_selection->plot());
    if (!pane)
        return nullptr;
    QwtPlotItem *item = nullptr;
    {
        AutoReplotGuard guard(pane);
        options.insert(QStringLiteral("chartSymbol"), m_stream->symbol());
        options.insert(QStringLiteral("points"), m_selection->toVariantMap());
        InsertDrawingCommand insert(options, pane);
        insert.redo();
        item = insert.item();
    }
    return item;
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

// The edit commands act on the pane that holds the keyboard focus, or on the price pane of
// a chart without study panes; each runs once.
void QTAChartChart::cut()
{
    QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty());
    if (pane && pane->plotItemEditor()->hasSelection())
        CutCopyDrawingsCommand(false, pane->plotItemEditor()->selectedItems(), pane).redo();
}

void QTAChartChart::copy()
{
    QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty());
    if (pane && pane->plotItemEditor()->hasSelection())
        CutCopyDrawingsCommand(true, pane->plotItemEditor()->selectedItems(), pane).redo();
}

void QTAChartChart::paste()
{
    QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty());
    if (!pane) {
        QMessageBox::information(this, tr("No Active Plot"),
                                 tr("Please click on the plot you want to paste into and try again"));
        return;
    }
    PasteDrawingsCommand(pane).redo();
}

void QTAChartChart::delete_()
{
    QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty());
    if (pane && pane->plotItemEditor()->hasSelection())
        DeleteSelectedDrawingCommand(pane).redo();
}

void QTAChartChart::selectAll()
{
    if (QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty()))
        SelectAllDrawingsCommand(pane).redo();
}

void QTAChartChart::duplicate()
{
    QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty());
    if (pane && pane->plotItemEditor()->hasSelection())
        DuplicateSelectedDrawingsCommand(pane).redo();
}

void QTAChartChart::deselect()
{
    if (QTAChartPlot *pane = editTargetPane(panes(), m_pricePlot, studyPlots().isEmpty()))
        DeselectAllDrawingsCommand(pane).redo();
}

// The format bar's brush and pen go to the selected items of every pane (the selection
// lives in one of them).
void QTAChartChart::setItemBrush(QBrush brush)
{
    for (QTAChartPlot *pane : panes()) {
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
            editor->setSelectedItemsBrush(brush);
    }
}

void QTAChartChart::setItemPen(QPen pen)
{
    for (QTAChartPlot *pane : panes()) {
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
            editor->setSelectedItemsPen(pen);
    }
}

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

// Only text items have attributes of their own to edit: the text dialog opens on them.
void QTAChartChart::onEditDrawingAttributes(QwtPlotItem *item)
{
    if (!item)
        return;
    auto *marker = item->rtti() == PlotItemType::Marker ? dynamic_cast<PlotMarker *>(item) : nullptr;
    if ((marker && marker->drawingTool() == 6) || item->rtti() == PlotItemType::TextLabel) {
        auto *dialog = new TextToolEditDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setPlotItem(item);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    QMessageBox box(QMessageBox::Information, tr("Edit Drawing Attributes"),
                    tr("This drawing does not have any editable attributes."), QMessageBox::Close, this);
    box.exec();
}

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

// The price-scale entries carry their rate as the property "rate"; called otherwise (or
// with a rate that is not a number) there is none.
std::optional<double> QTAChartChart::senderRate() const
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return std::nullopt;
    bool ok = false;
    const double rate = action->property("rate").toDouble(&ok);
    if (!ok || !std::isfinite(rate))
        return std::nullopt;
    return rate;
}

namespace {

// A limit above the market sells into a rise and below it buys a dip; a stop is the other
// way round. Without a usable rate there is no entry to ask for.
std::optional<cxdata::trading::OrderTicketPrefill> entryOrder(const CandleStream *stream, std::optional<double> rate,
                                                              qint32 orderType, bool sellAboveMarket)
{
    if (!rate || *rate == 0.0)
        return std::nullopt;
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = stream->symbol();
    prefill.rate = *rate;
    prefill.orderType = orderType;
    const bool sell = sellAboveMarket ? *rate > stream->currentPrice() : stream->currentPrice() > *rate;
    prefill.buySell = sell ? 2 : 1;
    return prefill;
}

} // namespace

void QTAChartChart::createEntryLimitOrder()
{
    if (const auto prefill = entryOrder(m_stream, senderRate(), 2, true))
        emit newEntryStopLimitOrder(*prefill);
}

void QTAChartChart::createEntryStopOrder()
{
    if (const auto prefill = entryOrder(m_stream, senderRate(), 3, false))
        emit newEntryStopLimitOrder(*prefill);
}

void QTAChartChart::createEntryAtMarketOrder()
{
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = m_stream->symbol();
    prefill.rate = senderRate().value_or(0.0);
    prefill.orderType = 1;
    prefill.buySell = 0;
    emit newEntryStopLimitOrder(prefill);
}

void QTAChartChart::createAlarm()
{
    auto *book = dynamic_cast<IPriceAlertBook *>(AppCore::priceAlertModel());
    const double rate = senderRate().value_or(m_stream->currentPrice());
    // Without the alert table there is nowhere to keep it, and a price that is not a number
    // would be an alert that can never fire.
    if (!book || !std::isfinite(rate))
        return;
    // The table gives the alert its id.
    auto *item = new PriceAlertItem;
    item->symbol = m_stream->symbol();
    item->dataFeed = m_stream->dataFeed().name();
    switch (m_stream->bidAskSide()) {
    case QuotationSide::Ask: item->y1 = 4; break;
    case QuotationSide::Mid: item->y1 = 5; break;
    case QuotationSide::Last: item->y1 = 6; break;
    default: item->y1 = 3; break;
    }
    item->condition = rate > m_stream->currentPrice() ? 0 : 1;
    item->y2 = rate;
    item->y3 = rate;
    book->addAlarm(item);
}

void QTAChartChart::slotRemoveAllDrawingToolsForSymbol()
{
    removeAllDrawingToolsForSymbol(m_stream->symbol());
}

// The item entries of the context menu carry their item as a QwtPlotItemPointer; the
// item's own pane editor acts on it.
void QTAChartChart::slotEditAttributes()
{
    QwtPlotItem *item = contextMenuItem(sender());
    if (PlotItemEditor *editor = editorOfItem(item))
        editor->editPlotItemAttributes(item);
}

void QTAChartChart::slotBringToFront()
{
    QwtPlotItem *item = contextMenuItem(sender());
    if (PlotItemEditor *editor = editorOfItem(item))
        editor->bringToFront(item);
}

void QTAChartChart::slotBringForward()
{
    QwtPlotItem *item = contextMenuItem(sender());
    if (PlotItemEditor *editor = editorOfItem(item))
        editor->bringForward(item);
}

void QTAChartChart::slotSendBackward()
{
    QwtPlotItem *item = contextMenuItem(sender());
    if (PlotItemEditor *editor = editorOfItem(item))
        editor->sendBackward(item);
}

void QTAChartChart::slotSendToBack()
{
    QwtPlotItem *item = contextMenuItem(sender());
    if (PlotItemEditor *editor = editorOfItem(item))
        editor->sendToBack(item);
}

void QTAChartChart::slotEraseItem()
{
    QwtPlotItem *item = contextMenuItem(sender());
    if (PlotItemEditor *editor = editorOfItem(item))
        editor->erasePlotItem(item);
}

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
    for (IndicatorPlot *pane : m_studies->studyPanes()) {
        QAction *a = studies->addAction(pane->displayNameItem()->text().text(), this,
                                        qOverload<>(&QTAChartChart::removeIndicator));
        a->setData(QVariant::fromValue(QPointer<QObject>(pane)));
    }
    if (studyPlots().isEmpty())
        studies->addAction(tr("Empty"))->setEnabled(false);

    QAction *removeAll = m_moreMenu->addAction(tr("Remove All Studies"), this, &QTAChartChart::removeAllIndicators);
    removeAll->setEnabled(!overlayList.isEmpty() || !studyPlots().isEmpty());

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
    if (IndicatorPlot *bottom = m_studies->bottomStudyPane()) {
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
        pane->renderWithoutCursor(&renderer, painter, rect);
        name->setVisible(wasVisible);
    };

    renderPane(m_pricePlot, QRectF(offset.x(), offset.y(), r(sx * (m_pricePlot->frameSize().width() + d.width())),
                                   r(sy * (m_pricePlot->frameSize().height() + h))));
    if (QTabWidget *tabs = m_studies->isTabbed() ? m_studies->tabs() : nullptr) {
        if (auto *pane = qobject_cast<IndicatorPlot *>(tabs->currentWidget())) {
            renderPane(pane, QRectF(offset.x(), r(offset.y() + sy * (tabs->frameGeometry().top() + h)),
                                    r(sx * (tabs->frameSize().width() + d.width())), r(sy * tabs->frameSize().height())));
        }
        return;
    }
    const QVector<IndicatorPlot *> studyPanes = studyPlots();
    for (IndicatorPlot *pane : studyPanes) {
        renderPane(pane, QRectF(offset.x(), r(offset.y() + sy * (pane->frameGeometry().top() + h)),
                                r(sx * (pane->frameSize().width() + d.width())), r(sy * pane->frameSize().height())));
    }
}
