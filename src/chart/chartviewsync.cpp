/*
 * Keeps the panes of a chart on one time axis and decides how the view moves when bars, ticks or
 * user input arrive. A scale change on one pane is copied to the others by applyXDivToAll, which
 * also works out whether the view touches the first or last bar; touching the first starts a timer
 * that asks the stream for older bars. takeBars and applyLiveTick put off following the newest
 * data while a pane has input in progress, and catchUpAfterInput makes up for it afterwards.
 * m_syncingScales and m_panning keep the copying from answering itself or a running drag. A pane
 * must go through followPane before its changes are seen here.
 */
#include "chart/chartviewsync.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMultiMap>
#include <QSettings>
#include <QStringList>
#include <QTimeZone>

#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "chart/canvasmargin.h"
#include "chart/chartdocument.h"
#include "chart/chartstudies.h"
#include "chart/chartviewrange.h"
#include "core/clock.h"
#include "core/fontcheck.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "plot/clampedround.h"
#include "plot/crosshairplotpicker.h"
#include "plot/horizontallinemarker.h"
#include "plot/indicatorplot.h"
#include "plot/measureplotpicker.h"
#include "plot/partialrepaint.h"
#include "plot/plotpanner.h"
#include "plot/pricecurvecontroller.h"
#include "plot/plotpicker.h"
#include "plot/timescaledraw.h"

using cxdata::marketdata::DataRange;
using cxdata::marketdata::PriceUpdateReason;

namespace {

// The least extent, in pixels, given to the vertical axes; setAxisMinimumExtent starts from 0 for
// the horizontal ones.
constexpr int kBaseExtent = 60;
// The wait in milliseconds before older bars are requested. Each restart of the timer begins it
// anew.
constexpr int kFetchMoreMs = 300;
constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;

} // namespace

ChartViewSync::ChartViewSync(ChartDocument *document, ChartStudies *studies, PriceCurveController *priceLine,
                             QObject *parent)
    : QObject(parent),
      m_document(document),
      m_studies(studies),
      m_priceLine(priceLine)
{
    // The older-bars timer runs on the process clock, so that tests drive it.
    m_fetchMoreTimer = new cxdata::ClockTimer(this);
    m_fetchMoreTimer->setSingleShot(true);
    connect(m_fetchMoreTimer, &cxdata::ClockTimer::timeout, this, &ChartViewSync::onFetchMoreTimeout);
    // The class listens to its own signal, so a change of the flag in either direction reaches
    // fetchMoreLater(), which starts the timer or cancels the request.
    connect(this, &ChartViewSync::atXBeginningChanged, this, &ChartViewSync::fetchMoreLater);
}

CandlePlot *ChartViewSync::pricePane() const
{
    return m_studies->pricePane();
}

// Call once for each pane: a second call would connect the signals again and apply each pan to the
// other panes twice.
void ChartViewSync::followPane(QTAChartPlot *pane)
{
    connect(pane->panner(), &QwtPlotPanner::moved, this, &ChartViewSync::pannerMoved);
    // The panner is captured because the signal carries only the distance, and pannerPanned must
    // leave out the pane that has already moved itself.
    connect(pane->panner(), &QwtPlotPanner::panned, this,
            [this, panner = pane->panner()](int dx, int dy) { pannerPanned(panner, dx, dy); });
    connect(pane->panner(), &PlotPanner::activated, this, &ChartViewSync::setCrosshairDisabled);
    connect(pane->axisWidget(kTimeAxis), &QwtScaleWidget::scaleDivChanged, this,
            [this, axis = pane->axisWidget(kTimeAxis)] { scaleDivChanged(axis); });
    connect(pane, &QTAChartPlot::cursorLocationChanged, this, [this, pane](double x, double) { cursorMoved(pane, x); });
    connect(pane, &QTAChartPlot::yAxisWidgetWidthChanged, this, &ChartViewSync::syncYAxisMinimumExtent);
    const QwtPicker *pickers[] = {pane->picker(), pane->measurePicker(), pane->zoomer()};
    // A picker that turns inactive may have been the input that held the view, so each one is a
    // chance to catch up.
    for (const QwtPicker *picker : pickers) {
        connect(picker, &QwtPicker::activated, this, [this](bool on) {
            if (!on)
                catchUpLater();
        });
    }
    // Releases and context menus on the canvas are watched as well, for input that ends without a
    // picker signal.
    pane->canvas()->installEventFilter(this);
}

bool ChartViewSync::eventFilter(QObject *watched, QEvent *event)
{
    // A menu opened by a press takes its release: the pane hears no more of that press.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::ContextMenu)
        catchUpLater();
    // The filter only observes. It sees the event before the canvas does, which is why
    // catchUpLater() queues its work.
    return QObject::eventFilter(watched, event);
}

double ChartViewSync::leftPos() const
{
    if (m_document->storedLeftPos() != 0.0)
        return m_document->storedLeftPos();
    const double lower = pricePane()->axisScaleDiv(kTimeAxis).lowerBound();
    return m_document->candles()->timeAt(int(chartview::roundHalfAway(lower)));
}

// --- the shared time axis

void ChartViewSync::scaleDivChanged(QObject *sourceAxis)
{
    // Writing the scale to the other panes makes their axes report a change too, and the first
    // flag stops that echo. During a drag the other panes wait for pannerPanned, which moves them
    // by the whole distance.
    if (m_syncingScales || m_panning)
        return;
    QTAChartPlot *source = nullptr;
    for (QTAChartPlot *pane : m_studies->panes()) {
        if (pane->axisWidget(kTimeAxis) == sourceAxis) {
            source = pane;
            break;
        }
    }
    // The axis belongs to no pane the studies list now, so there is nothing to copy from.
    if (!source)
        return;
    m_syncingScales = true;
    applyXDivToAll(source);
    m_syncingScales = false;
}

void ChartViewSync::applyXDivToAll(QTAChartPlot *source)
{
    const QwtScaleDiv div = source->axisScaleDiv(kTimeAxis);
    CandlePlot *price = pricePane();
    // The guards are collected here so that they last to the end of the function; one made inside
    // the loop would end with its pass and refresh the pane too early.
    std::vector<std::unique_ptr<AutoReplotGuard>> guards;
    QVector<QTAChartPlot *> suspended;
    const QVector<IndicatorPlot *> studyPanes = m_studies->studyPanes();
    for (IndicatorPlot *pane : studyPanes) {
        if (pane == source)
            continue;
        guards.push_back(std::make_unique<AutoReplotGuard>(pane));
        suspended.append(pane);
        pane->setAxisScaleDiv(kTimeAxis, div);
        // Queued, so it runs from the event loop after all panes have the new range. The method is
        // looked up by name at run time, so renaming updatePlot would still compile and fail only
        // when called.
        QMetaObject::invokeMethod(pane, "updatePlot", Qt::QueuedConnection);
    }
    const QVector<IndicatorPlot *> overlays = m_studies->overlays();
    for (IndicatorPlot *overlay : overlays) {
        if (overlay == source)
            continue;
        overlay->setAxisScaleDiv(kTimeAxis, div);
        QMetaObject::invokeMethod(overlay, "updatePlot", Qt::QueuedConnection);
    }
    if (source != price) {
        guards.push_back(std::make_unique<AutoReplotGuard>(price));
        suspended.append(price);
        price->setAxisScaleDiv(kTimeAxis, div);
    }
    // Passes the new range on to the axis widgets now, because the border distance computed next
    // is read from one of them.
    for (QTAChartPlot *pane : qAsConst(suspended))
        pane->updateAxes();
    syncScaleBorderDist(kTimeAxis);

    const TACandles &bars = *m_document->candles();
    // Kept as a time because bar numbers shift when older bars are put in front; takeBars() turns
    // it back into a number.
    m_rightEdgeTime = bars.timeAt(int(chartview::roundAwayFromZero(div.upperBound())));
    setAtXBeginning(chartview::reachesFirstBar(div.lowerBound()));
    // With 120 bars, an upper bound of 119.2 rounds up to 120 and counts as the end, while 118.6
    // gives 119 and does not.
    setAtXEnd(chartview::reachesLastBar(div.upperBound(), bars.size()));
    // The guards end here: each suspended pane is refreshed once.
}

void ChartViewSync::pannerMoved()
{
    m_panning = true;
}

void ChartViewSync::pannerPanned(QObject *sourcePanner, int dx, int dy)
{
    const QVector<IndicatorPlot *> studyPanes = m_studies->studyPanes();
    for (IndicatorPlot *pane : studyPanes) {
        if (pane->panner() != sourcePanner)
            pane->panner()->slotMoveCanvas(dx, dy);
    }
    if (pricePane()->panner() != sourcePanner)
        pricePane()->panner()->slotMoveCanvas(dx, dy);
    // Cleared after the other panes have moved, so the scale changes caused by those moves are not
    // copied around again.
    m_panning = false;
}

void ChartViewSync::cursorMoved(QObject *sourcePane, double x)
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        if (pane != sourcePane)
            pane->timeScaleDraw()->setCursorValue(x);
    }
    // Every other pane has the new cursor value, but a repaint is requested only where a time axis
    // can be showing: on the price pane if enabled, and on the bottom study pane.
    if (pricePane()->axisEnabled(kTimeAxis))
        pricePane()->axisWidget(kTimeAxis)->update();
    if (IndicatorPlot *bottom = m_studies->bottomStudyPane())
        bottom->axisWidget(kTimeAxis)->update();
}

// Tied to the panners' activated signal, so the crosshairs go off in all panes while one is
// dragged and return when the drag ends.
void ChartViewSync::setCrosshairDisabled(bool disabled)
{
    for (QTAChartPlot *pane : m_studies->panes())
        pane->crossHairPicker()->setEnabled(!disabled);
}

// Emits on a change only; staying at the first bar through further scale changes does not restart
// the timer.
void ChartViewSync::setAtXBeginning(bool at)
{
    if (m_atXBeginning == at)
        return;
    m_atXBeginning = at;
    emit atXBeginningChanged(at);
}

void ChartViewSync::setAtXEnd(bool at)
{
    if (m_atXEnd == at)
        return;
    m_atXEnd = at;
    emit atXEndChanged(at);
    // The price pane's scroll-to-end control shows exactly while the last bar is out of reach.
    pricePane()->setScrollToEndVisible(!at);
}

// --- scrolling, resetting and fitting

void ChartViewSync::scrollToBar(double bar)
{
    CandlePlot *price = pricePane();
    const QwtScaleDiv &div = price->axisScaleDiv(kTimeAxis);
    // The width is taken before the scale is set, as div refers to the pane's own scale. A view of
    // 40 to 100 moved to bar 70 becomes 70 to 130.
    const double w = div.upperBound() - div.lowerBound();
    price->setAxisScale(kTimeAxis, bar, bar + w);
    price->replot();
}

// The counterpart with the bar at the right edge: a view of 40 to 100 moved to bar 70 becomes 10
// to 70.
void ChartViewSync::scrollToBarUpper(double bar)
{
    CandlePlot *price = pricePane();
    const QwtScaleDiv &div = price->axisScaleDiv(kTimeAxis);
    const double w = div.upperBound() - div.lowerBound();
    price->setAxisScale(kTimeAxis, bar - w, bar);
    price->replot();
}

// Takes a time in milliseconds since the epoch, as the bars are looked up by in fitDataRange(),
// and keeps the number of visible bars.
void ChartViewSync::scrollToDate(double lowerBound)
{
    scrollToBar(m_document->candles()->indexOf(lowerBound, true));
}

void ChartViewSync::scrollToDateUpper(double upperBound)
{
    scrollToBarUpper(m_document->candles()->indexOf(upperBound, true));
}

void ChartViewSync::scrollToEnd()
{
    pricePane()->scrollToEnd();
    pricePane()->updateYAxisScaleToVisibleSamples();
}

void ChartViewSync::resetPriceScale()
{
    CandlePlot *price = pricePane();
    // Holds back redrawing until the scale is reset and automatic scaling is on again, so the
    // steps in between are not shown.
    AutoReplotGuard guard(price);
    price->resetPriceScale();
    price->updateAxes();
    price->setAutoScale(true);
}

void ChartViewSync::resetTimeScale()
{
    AutoReplotGuard guard(pricePane());
    resetTimeAxis();
}

// Sets no guard itself; resetTimeScale() and resetScales() hold one around the call. The axes are
// updated before ensureLastVisible() so that it judges the reset range, and again after the
// possible scroll.
void ChartViewSync::resetTimeAxis()
{
    CandlePlot *price = pricePane();
    price->resetTimeScale();
    price->updateAxes();
    if (price->ensureLastVisible())
        price->scrollToEnd();
    price->updateAxes();
}

void ChartViewSync::resetScales()
{
    CandlePlot *price = pricePane();
    AutoReplotGuard guard(price);
    resetTimeAxis();
    price->resetPriceScale();
    price->updateAxes();
    price->setAutoScale(true);
}

// Shows the range that was asked for: type 1 is given by two dates, type 0 by a number of bars
// back from the last date. If its dates are missing or not found among the bars, the whole series
// is shown.
void ChartViewSync::fitDataRange()
{
    CandlePlot *price = pricePane();
    const TACandles &bars = *m_document->candles();
    const DataRange range = m_document->stream()->dataRange();
    if (range.type == 1 && range.firstDate.isValid() && range.lastDate.isValid()) {
        const int first = bars.indexOf(double(range.firstDate.toMSecsSinceEpoch()), true);
        const int last = bars.indexOf(double(range.lastDate.toMSecsSinceEpoch()), true);
        if (first != -1 && first != last) {
            // One is added so the last bar fits in whole: first 10 and last 49 give a view of 10
            // to 50.
            price->setAxisScale(kTimeAxis, first, last + 1);
            price->replot();
            return;
        }
    } else if (range.type == 0 && range.lastDate.isValid() && range.bars > 0) {
        const int last = bars.indexOf(double(range.lastDate.toMSecsSinceEpoch()), true);
        if (last != -1) {
            // With 100 bars asked for and the last one at 499, the view runs from 399 to 500.
            price->setAxisScale(kTimeAxis, last - range.bars, last + 1);
            price->replot();
            return;
        }
    }
    // An empty series still gets a width of one, since a scale from 0 to 0 would have no extent.
    const int n = bars.isEmpty() ? 1 : bars.size();
    const QwtScaleDiv &div = price->axisScaleDiv(kTimeAxis);
    // An axis that runs backwards stays that way, from n down to 0.
    if (div.lowerBound() > div.upperBound())
        price->setAxisScale(kTimeAxis, n, 0);
    else
        price->setAxisScale(kTimeAxis, 0, n);
    price->replot();
    if (price->autoScale())
        price->updateYAxisScaleToVisibleSamples();
}

// --- axis fonts and extents

QFont ChartViewSync::axisFont(int axisId) const
{
    return pricePane()->axisFont(axisId);
}

void ChartViewSync::setAxisFont(int axisId, const QFont &font)
{
    // The common extent is worked out from the new font before any pane takes it, so the panes
    // change to one shared width.
    setAxisMinimumExtent(axisId, font);
    for (QTAChartPlot *pane : m_studies->panes())
        pane->setAxisFont(axisId, font);
    pricePane()->updateAxisMaxMajor(kTimeAxis, true);
}

void ChartViewSync::setAxisMinimumExtent(int axisId, const QFont &font)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return;
    double extent = (axisId == QwtPlot::yLeft || axisId == QwtPlot::yRight) ? kBaseExtent : 0;
    for (QTAChartPlot *pane : m_studies->panes()) {
        QwtScaleDraw *draw = pane->axisScaleDraw(axisId);
        // extent() does not return less than the minimum already set, so without this reset a
        // change to a smaller font could not narrow the axis. With labels needing 48, 72 and 55
        // pixels, every pane gets 72.
        draw->setMinimumExtent(0);
        extent = std::max(extent, draw->extent(font));
    }
    setMinimumExtent(axisId, extent);
}

void ChartViewSync::setMinimumExtent(int axisId, double extent)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return;
    for (QTAChartPlot *pane : m_studies->panes()) {
        pane->axisScaleDraw(axisId)->setMinimumExtent(extent);
        // Tells the layout that the size hint changed; the new extent alone would not make it ask
        // again.
        pane->axisWidget(axisId)->updateGeometry();
    }
}

// Widens the value axes to the widest one so the canvases stay aligned: needs of 52 and 71 pixels
// give 71 everywhere. The present minimum is part of each extent here, so this can widen but not
// narrow.
void ChartViewSync::syncYAxisMinimumExtent()
{
    double largest = kBaseExtent;
    for (QTAChartPlot *pane : m_studies->panes()) {
        QwtScaleWidget *widget = pane->axisWidget(kValueAxis);
        largest = std::max(largest, pane->axisScaleDraw(kValueAxis)->extent(widget->font()));
    }
    if (largest != kBaseExtent)
        setMinimumExtent(kValueAxis, largest);
}

void ChartViewSync::syncScaleBorderDist(int axisId)
{
    if (axisId != kTimeAxis)
        return;
    const QVector<IndicatorPlot *> studyPanes = m_studies->studyPanes();
    // The last study pane stands for the bottom of the chart; without study panes the price pane
    // takes its place.
    QTAChartPlot *reference = studyPanes.isEmpty() ? static_cast<QTAChartPlot *>(pricePane()) : studyPanes.constLast();
    int start = 0;
    int end = 0;
    reference->axisWidget(kTimeAxis)->getBorderDistHint(start, end);
    // The end distance is the room the last time label needs beyond the axis. The value axis to
    // the right already offers its width, so only the excess becomes margin: 75 against 60 gives
    // 15, and 30 against 60 gives 0.
    int margin = end - reference->axisWidget(kValueAxis)->width();
    if (margin < 1)
        margin = 0;
    for (QTAChartPlot *pane : m_studies->panes()) {
        // Panes that already have the margin are left alone, which saves a layout pass on each
        // scale change.
        if (chartlayout::canvasMargin(pane, kValueAxis) != margin) {
            chartlayout::setCanvasMargin(pane, margin, kValueAxis);
            pane->updateLayout();
        }
    }
}

// Brings one pane in line with the price pane. Equal extents and margins give equal canvas widths,
// so with the same scale a bar stands at the same x in both.
void ChartViewSync::alignPane(QTAChartPlot *pane)
{
    CandlePlot *price = pricePane();
    pane->axisScaleDraw(kValueAxis)->setMinimumExtent(price->axisScaleDraw(kValueAxis)->minimumExtent());
    pane->setAxisScaleDiv(kTimeAxis, price->axisScaleDiv(kTimeAxis));
    chartlayout::setCanvasMargin(pane, chartlayout::canvasMargin(price, kValueAxis), kValueAxis);
    pane->setAxisFont(kTimeAxis, axisFont(kTimeAxis));
    pane->setAxisFont(kValueAxis, axisFont(kValueAxis));
}

void ChartViewSync::writeAxisFont(QSettings &settings, const QString &group, int axisId) const
{
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("font"), axisFont(axisId).toString());
    settings.endGroup();
}

void ChartViewSync::readAxisFont(QSettings &settings, const QString &group, int axisId)
{
    settings.beginGroup(group);
    const bool present = settings.contains(QStringLiteral("font"));
    const QString text = settings.value(QStringLiteral("font")).toString();
    // Closed before the early return below, so the settings are left at the caller's group even
    // when no usable font was found.
    settings.endGroup();
    QFont font;
    if (!present || !font.fromString(text))
        return;
    // Chart files and templates come from outside: fromString takes any size and name.
    QStringList mended;
    font = cxdata::soundFont(font, &mended);
    if (!mended.isEmpty()) {
        qWarning("Chart file %s axis font: unusable %s replaced", qPrintable(group),
                 qPrintable(mended.join(QStringLiteral(", "))));
    }
    // Goes through setAxisFont() so that all panes and their shared extent follow, not just the
    // price pane.
    setAxisFont(axisId, font);
}

// --- time zone and values

void ChartViewSync::applyTimeSpec()
{
    const int spec = m_document->timeSpec();
    for (QTAChartPlot *pane : m_studies->panes()) {
        pane->timeScaleDraw()->setTimeSpec(spec);
        // Labels already cached were made for the old time setting and would go on showing it.
        pane->timeScaleDraw()->invalidateCache();
        pane->picker()->setTimeSpec(spec);
    }
}

bool ChartViewSync::applyTimeZoneId(const QByteArray &id)
{
    // The document decides first; if it refuses the id, no pane is touched and the chart keeps one
    // consistent zone.
    if (!m_document->applyTimeZoneId(id))
        return false;
    const QTimeZone zone = m_document->timeZone();
    for (QTAChartPlot *pane : m_studies->panes()) {
        pane->timeScaleDraw()->setTimeZone(zone);
        pane->timeScaleDraw()->invalidateCache();
        pane->picker()->setTimeZone(zone);
    }
    return true;
}

QVariantMap ChartViewSync::valuesAt(const QPoint &globalPos) const
{
    // A multi-map keeps both values when two panes use the same name, where a plain map would let
    // the later pane overwrite the earlier one.
    QMultiMap<QString, QVariant> result;
    for (QTAChartPlot *pane : m_studies->panes()) {
        // Each pane maps the point into its own canvas and uses only x, so a point over one pane
        // reads the same bar in the others too.
        const QPoint local = pane->canvas()->mapFromGlobal(globalPos);
        const double x = pane->invTransform(kTimeAxis, local.x());
        const QVariantMap values = pane->valuesAt(int(chartview::roundHalfAway(x)));
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            result.insert(it.key(), it.value());
    }
    return result;
}

// --- bars

void ChartViewSync::takeBars(PriceUpdateReason reason)
{
    CandlePlot *price = pricePane();
    const TACandles &bars = *m_document->candles();
    // Copied first, because a scale change further down runs applyXDivToAll(), which writes
    // m_rightEdgeTime anew.
    const double rightEdge = m_rightEdgeTime;
    m_priceLine->setSamples(bars);
    // Added bars can change the number of every bar after them, so remembered time-to-index
    // lookups must go before the panes are used again.
    if (reason == PriceUpdateReason::BarsAdded) {
        for (QTAChartPlot *pane : m_studies->panes())
            pane->invalidateIndexCache();
        const QVector<IndicatorPlot *> overlays = m_studies->overlays();
        for (IndicatorPlot *overlay : overlays)
            overlay->invalidateIndexCache();
    }
    if (reason == PriceUpdateReason::LastBarUpdated) {
        // A new bar: the studies recalculated their tail when the series told them.
        if (!holdView())
            price->ensureYSampleVisible();
        return;
    }
    // The studies recalculated when the series told them of the merge.
    for (QTAChartPlot *pane : m_studies->panes())
        pane->timeScaleDraw()->invalidateCache();
    if (m_atXBeginning && !m_atXEnd && bars.containsTime(rightEdge)) {
        // Older bars went in front: the bar at the right edge stays there.
        const int i = bars.indexOf(rightEdge, true);
        const QwtScaleDiv &div = price->axisScaleDiv(kTimeAxis);
        const double w = div.upperBound() - div.lowerBound();
        // If 200 bars went in front, a right edge at bar 80 is now at 280, and a view 60 wide
        // becomes 220 to 280, showing the same bars as before.
        price->setAxisScale(kTimeAxis, i - w, i, 0);
    } else if (holdView()) {
        return;
    } else {
        price->autoScrollToEnd();
    }
    // The view still starts before the first bar, so more history is asked for after the usual
    // wait.
    if (m_atXBeginning)
        fetchMoreLater();
    price->updateYAxisScaleToVisibleSamples();
}

// Has a side effect: a busy pane also sets m_viewHeld, which records that a catch-up is owed. It
// does not clear the flag; catchUpAfterInput() does that.
bool ChartViewSync::holdView()
{
    bool busy = false;
    for (const QTAChartPlot *pane : m_studies->panes())
        busy = busy || pane->isInputInProgress();
    if (busy)
        m_viewHeld = true;
    return busy;
}

// Does nothing unless the view was held. One gesture can end with both a mouse release and a
// picker signal, and m_catchUpQueued turns those into a single catch-up, run after the current
// event is finished.
void ChartViewSync::catchUpLater()
{
    if (!m_viewHeld || m_catchUpQueued)
        return;
    m_catchUpQueued = true;
    QMetaObject::invokeMethod(this, [this] { catchUpAfterInput(); }, Qt::QueuedConnection);
}

void ChartViewSync::catchUpAfterInput()
{
    // Cleared before the checks, so if input is still going on, its end can queue another
    // catch-up.
    m_catchUpQueued = false;
    if (!m_viewHeld)
        return;
    m_viewHeld = false;
    // Still busy (a release that ended nothing, a pick waiting for its next click): held on.
    if (holdView())
        return;
    CandlePlot *price = pricePane();
    AutoReplotGuard guard(price);
    price->autoScrollToEnd();
    if (m_atXBeginning)
        fetchMoreLater();
    price->updateYAxisScaleToVisibleSamples();
    price->ensureYSampleVisible();
}

// Paints as little as a tick allows: the whole pane if the value scale moved, nothing if the price
// line stayed, and otherwise just the rows the line left and entered.
void ChartViewSync::applyLiveTick()
{
    CandlePlot *price = pricePane();
    HorizontalLineMarker *line = m_priceLine->priceLine();
    const bool lineShown = line && line->plot() == price;
    const double oldLine = line ? line->value() : 0.0;
    // A copy, so it can be compared with the pane's scale after the new samples may have moved it.
    const QwtScaleDiv before = price->axisScaleDiv(kValueAxis);
    {
        AutoReplotGuard guard(price, false);
        m_priceLine->setSamples(*m_document->candles());
        if (!holdView())
            price->ensureYSampleVisible();
    }
    // Read after the guard's block has ended. If automatic replotting is off at this point, no
    // painting is forced here.
    if (!price->autoReplot())
        return;
    if (price->axisScaleDiv(kValueAxis) != before) {
        price->replot();
        return;
    }
    if (!lineShown || line->value() == oldLine)
        return;
    // The pen width rounded up plus one: a pen 1.5 wide gives 3.
    const int halfHeight = int(std::ceil(line->pen().widthF())) + 1;
    // The old row is repainted to remove the line and the new one to show it; if either partial
    // repaint fails, the whole pane is drawn.
    if (!partialrepaint::repaintCanvas(price, partialrepaint::valueRow(price, oldLine, halfHeight))
        || !partialrepaint::repaintCanvas(price, partialrepaint::valueRow(price, line->value(), halfHeight)))
        price->replot();
}

void ChartViewSync::barsLoaded()
{
    // The stored position is used before it is cleared below; from then on leftPos() reads the
    // live axis.
    if (!pricePane()->ensureLastVisible())
        scrollToBar(m_document->candles()->indexOf(leftPos(), true));
    m_document->setLeftPos(0.0);
}

// --- older bars

void ChartViewSync::fetchMoreLater()
{
    // Restarting the wait means that a view moving in and out of the beginning sends one request
    // after it settles, not one for each change.
    m_fetchMoreTimer->stop();
    if (m_atXBeginning)
        m_fetchMoreTimer->start(kFetchMoreMs);
    else
        m_document->stream()->cancelPendingRequest();
}

void ChartViewSync::fetchMoreNow()
{
    CandleStream *stream = m_document->stream();
    if (!m_atXBeginning) {
        stream->cancelPendingRequest();
        return;
    }
    // One load at a time: while the stream is busy the request is put off by another full wait.
    if (stream->isLoading()) {
        fetchMoreLater();
        return;
    }
    // A scale zoomed out beyond int asks for as many bars as an int holds.
    const int n = clampedRound(std::ceil(std::abs(pricePane()->axisScaleDiv(kTimeAxis).lowerBound())));
    // The number of empty places before bar 0 is the number of bars requested: a lower bound of
    // -35.4 asks for 36.
    stream->loadOlderData(n);
}

void ChartViewSync::onFetchMoreTimeout()
{
    // No request while the user drags: the timer fires again until the button is up.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_fetchMoreTimer->start(kFetchMoreMs);
        return;
    }
    fetchMoreNow();
}
