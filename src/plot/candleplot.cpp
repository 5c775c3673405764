#include "plot/candleplot.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <map>
#include <memory>

#include <QCoreApplication>
#include <QMultiMap>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_transform.h>

#include "plot/abstractbardata.h"
#include "plot/abstractstudy.h"
#include "plot/linedata.h"
#include "plot/autoreplotguard.h"
#include "plot/partialrepaint.h"
#include "plot/indicatorplot.h"
#include "plot/plotaxisscaler.h"
#include "plot/plotcurve.h"
#include "plot/plotpanner.h"
#include "plot/timescaledraw.h"
#include "plot/plottradingcurve.h"
#include "plot/quotescaledraw.h"
#include "plot/qwtplotrescalerex.h"

namespace {

constexpr double kDefaultBarWidth = 11.0;

// A bar index from an axis bound, kept inside int.
int toIndex(double value)
{
    if (std::isnan(value))
        return 0;
    return int(qBound(double(INT_MIN), value, double(INT_MAX)));
}

bool isLineChartType(int type)
{
    switch (type) {
    case Orvane::Area:
    case Orvane::Line:
    case Orvane::Dot:
    case Orvane::Step:
    case Orvane::Histogram:
    case Orvane::ColoredLine:
        return true;
    default:
        return false;
    }
}

// The symbol style of a bar chart type; types without their own row draw candlesticks.
int barSymbolStyle(int type)
{
    switch (type) {
    case Orvane::OHLC:
        return PlotTradingCurve::OhlcBar;
    case Orvane::HLC:
        return PlotTradingCurve::HlcBar;
    case Orvane::HL:
        return PlotTradingCurve::HlBar;
    case Orvane::Invisible:
        return QwtPlotTradingCurve::NoSymbol;
    case Orvane::HollowCandlestick:
        return PlotTradingCurve::HollowCandlestick;
    case Orvane::CandlestickTrend:
        return PlotTradingCurve::CandlestickTrend;
    case Orvane::RealBody:
        return PlotTradingCurve::RealBody;
    default:
        return PlotTradingCurve::Candlestick;
    }
}

// Heikin-Ashi bars whose last bar can be recomputed alone: a bar's transform depends on the
// bars before it only through the previous transformed bar, which a live price leaves as it
// is. The transformed series are this adapter's own, so they are written in place.
class LiveHeikinAshiData : public HeikinAshiData
{
public:
    // False when the series is not the one transformed before but for its last bar.
    bool updateLastBar(const TACandles &c)
    {
        const int n = c.size();
        const int i = n - 1;
        if (n == 0 || !c.columnsAligned() || m_open.size() != n || m_high.size() != n
            || m_low.size() != n || m_close.size() != n || m_timestamp.size() != n)
            return false;
        const double o = c.open.at(i);
        const double h = c.high.at(i);
        const double l = c.low.at(i);
        const double cl = c.close.at(i);
        const double hc = (h + o + l + cl) * 0.25;
        double ho = o;
        double hh = h;
        double hl = l;
        if (i > 0 && !std::isnan(m_open.at(i - 1)) && !std::isnan(m_close.at(i - 1))) {
            ho = (m_open.at(i - 1) + m_close.at(i - 1)) * 0.5;
            hh = std::max(h, std::max(ho, hc));
            hl = std::min(l, std::min(ho, hc));
        }
        invalidateBoundingRect();
        m_open[i] = ho;
        m_high[i] = hh;
        m_low[i] = hl;
        m_close[i] = hc;
        m_timestamp[i] = c.timestamp.at(i);
        m_volume = c.volume;
        return true;
    }

    // Lets go of the only column shared with the pane's series.
    void releaseSeries() { m_volume = QVector<double>(); }
};

class LiveHeikinAshiStudy : public HeikinAshiStudy
{
public:
    LiveHeikinAshiStudy()
        : m_live(new LiveHeikinAshiData)
    {
        setBarData(m_live);
    }

    void releaseSeries() { m_live->releaseSeries(); }

    void updateLastBar(const TACandles &candles)
    {
        if (!m_live->updateLastBar(candles)) {
            setSamples(candles);
            return;
        }
        tradingCurve()->itemChanged();
    }

private:
    LiveHeikinAshiData *m_live;
};

} // namespace

CandlePlot::CandlePlot(QWidget *parent)
    : QTAChartPlot(parent)
{
    m_scrollToEndButton = new QToolButton(this);
    m_scrollToEndButton->hide();
    m_scrollToEndButton->setToolTip(tr("Scroll to End"));
    m_scrollToEndButton->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    m_scrollToEndButton->setAutoRaise(true);
    m_scrollToEndButton->adjustSize();

    enableAxis(yRight, true);
    enableAxis(yLeft, false);
    QwtPlot::setAxisScale(yRight, 0.0, 100.0);
    setAxisAutoScale(yRight, false);
    panner()->setAxisEnabled(yRight, false);
    axisScaleEngine(yRight)->setAttribute(QwtScaleEngine::Floating, false);
    m_quoteScaleDraw = new QuoteScaleDraw(this);
    m_quoteScaleDraw->setDisplayDigits(displayDigits());
    setAxisScaleDraw(yRight, m_quoteScaleDraw);
    m_quoteScaleDraw->setTickLength(QwtScaleDiv::MajorTick, 3);
    setAxisAutoScale(xBottom, false);
    setAutoReplot(true);

    // The chart-type switch below replaces this study; until then the pane has one.
    m_study = new CandleStudy;
    m_study->plotItem()->setYAxis(yRight);
    m_study->plotItem()->attach(this);
    m_study->setStyle(PlotTradingCurve::Candlestick);

    // Only the time axis follows a resize, so a bar keeps its width in pixels.
    m_rescaler = new QwtPlotRescalerEx(canvas(), xBottom, QwtPlotRescaler::Expanding);
    m_rescaler->setReferenceAxis(xBottom);
    m_rescaler->setRescalePolicy(QwtPlotRescaler::Expanding);
    m_rescaler->setEnabled(true);
    m_rescaler->setExpandingDirection(yRight, QwtPlotRescaler::ExpandBoth);
    m_rescaler->setAspectRatio(yRight, 0.0);

    connect(this, &QTAChartPlot::chartTypeChanged, this, &CandlePlot::onChartTypeChanged);
    connect(this, &QTAChartPlot::useMarginsChanged, this, &CandlePlot::updateYAxisScaleToVisibleSamples);
    connect(this, &QTAChartPlot::marginTopChanged, this, &CandlePlot::updateYAxisScaleToVisibleSamples);
    connect(this, &QTAChartPlot::marginBottomChanged, this, &CandlePlot::updateYAxisScaleToVisibleSamples);
    connect(this, &QTAChartPlot::chartShiftEnabledChanged, this, &CandlePlot::shiftChart);
    connect(this, &QTAChartPlot::chartShiftAmountChanged, this, &CandlePlot::shiftChart);
    connect(m_scrollToEndButton, &QToolButton::clicked, this, &CandlePlot::scrollToEndButtonClicked);

    if (auto *frame = qobject_cast<QFrame *>(canvas()))
        frame->setFrameStyle(QFrame::NoFrame);
    connect(panner(), &QwtPanner::panned, this, &CandlePlot::updateYAxisScaleToVisibleSamples);
    connect(axisWidget(xBottom), &QwtScaleWidget::scaleDivChanged, this,
            &CandlePlot::updateYAxisScaleToVisibleSamples);
    // The base's handler is private to it.
    connect(axisScaler(), SIGNAL(axisScaled(int)), this, SLOT(disableAutoScale(int)));

    setAxisAutoMaxMajor(xBottom, true);
    setAxisAutoMaxMajor(yRight, true);
    setChartType(Orvane::Candlestick);
    QTimer::singleShot(0, this, &CandlePlot::zoomDefault);
}

// The study owns its item while the item is attached here; it goes before the plot's own
// clean-up would delete the item a second time. The pane is going: the study's detaching
// item must not replot it (a replot would lay it out and ask the study, half gone, for its
// value range).
CandlePlot::~CandlePlot()
{
    setAutoReplot(false);
    delete m_study;
    m_study = nullptr;
}

// --- overridden operations ------------------------------------------------------------

void CandlePlot::setColorScheme(ChartColorScheme scheme)
{
    if (scheme == colorScheme())
        return;
    AutoReplotGuard guard(this);
    m_study->setColorScheme(scheme);
    m_quoteScaleDraw->setTagBrush(scheme.brush(2));
    m_quoteScaleDraw->setTagTextColor(scheme.color(5));
    QTAChartPlot::setColorScheme(scheme);
}

QVariantMap CandlePlot::valuesAt(int index)
{
    // Equal keys stay side by side: an overlay never replaces a value of the bars.
    QMultiMap<QString, QVariant> values(m_study->valueMap(index));
    const QVector<IndicatorPlot *> overlays = overlayIndicators();
    for (IndicatorPlot *indicator : overlays) {
        const QVariantMap more = indicator->valuesAt(index);
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            values.insert(it.key(), it.value());
    }
    return values;
}

QVector<DataTipItem> CandlePlot::dataTipItems(int index)
{
    QVector<DataTipItem> rows;
    const auto addRow = [&](const QString &name, double value) {
        DataTipItem row;
        row.setName(name);
        row.setValue(value);
        row.setDigits(displayDigits());
        rows.append(row);
    };
    if (m_study->isBar()) {
        double open = 0.0, high = 0.0, low = 0.0, close = 0.0;
        if (static_cast<AbstractBarStudy *>(m_study)->ohlcAt(index, &open, &high, &low, &close)) {
            addRow(tr("Open"), open);
            addRow(tr("High"), high);
            addRow(tr("Low"), low);
            addRow(tr("Close"), close);
        }
    } else {
        addRow(tr("Close"), static_cast<AbstractTickStudy *>(m_study)->valueAt(index));
    }

    // Single-row studies of one name share a heading; studies with several rows bring their
    // own heading and follow all of those.
    std::map<QString, QVector<DataTipItem>> groups;
    QVector<DataTipItem> tail;
    const QVector<IndicatorPlot *> overlays = overlayIndicators();
    for (IndicatorPlot *indicator : overlays) {
        const QVector<DataTipItem> items = indicator->dataTipItems(index);
        if (items.size() == 1) {
            groups[indicator->indicatorName()].append(items.first());
        } else if (items.size() > 1) {
            DataTipItem heading;
            heading.setName(indicator->indicatorName());
            heading.setHeader(true);
            tail.append(heading);
            tail += items;
        }
    }
    for (const auto &group : groups) {
        DataTipItem heading;
        heading.setName(group.first);
        heading.setHeader(true);
        rows.append(heading);
        rows += group.second;
    }
    rows += tail;
    return rows;
}

void CandlePlot::updateLayout()
{
    QTAChartPlot::updateLayout();
    if (!m_scrollToEndButton)
        return;
    const QPoint corner = canvas()->mapTo(this, canvas()->rect().bottomRight());
    const QSize size = m_scrollToEndButton->size();
    m_scrollToEndButton->move(corner.x() - 8 - (size.width() - 1), corner.y() - 8 - (size.height() - 1));
}

// --- plain operations -----------------------------------------------------------------

double CandlePlot::barWidth() const
{
    const QwtScaleDiv &div = axisScaleDiv(xBottom);
    const double span = std::max(div.lowerBound(), div.upperBound()) - std::min(div.lowerBound(), div.upperBound());
    if (!(span > 0.0))
        return 0.0;
    return canvas()->width() / span;
}

void CandlePlot::setScrollToEndVisible(bool visible)
{
    m_scrollToEndButton->setVisible(visible);
    if (visible)
        m_scrollToEndButton->raise();
}

bool CandlePlot::isScrollToEndVisible() const
{
    return !m_scrollToEndButton->isHidden();
}

int CandlePlot::lastBarIndex() const
{
    return std::max(m_study->lastIndex(), 0);
}

void CandlePlot::updateLastBar(const TACandles &samples)
{
    const int n = samples.size();
    if (n == 0 || n != m_samples.size() || !samples.columnsAligned() || !m_samples.columnsAligned()
        || samples.timestamp.constLast() != m_samples.timestamp.constLast()) {
        setSamples(samples);
        return;
    }
    AutoReplotGuard guard(this);
    letStudyGo();
    m_samples.copyLastBar(samples);
    takeLastBar();
}

void CandlePlot::barsAboutToChange()
{
    // The held bars are the series' own columns; letting go of them (the study too) lets
    // the stream write in place.
    m_heldBars = m_samples.size();
    m_released = true;
    m_samples = TACandles();
    letStudyGo();
}

void CandlePlot::barsChanged(BarSeries::Change change)
{
    const TACandles &bars = barSeries()->bars();
    const bool wasEmpty = m_released ? m_heldBars == 0 : m_samples.isEmpty();
    const bool sameBars = m_released && m_heldBars == bars.size();
    m_released = false;
    if (change == BarSeries::Change::LastBar && sameBars && !bars.isEmpty()) {
        {
            AutoReplotGuard guard(this, false);
            m_samples = bars;
            takeLastBar();
        }
        repaintLastBar();
        return;
    }
    takeSamples(bars, wasEmpty);
}

void CandlePlot::repaintLastBar()
{
    // Someone batching changes replots at the end of the batch.
    if (!autoReplot())
        return;
    // A line chart's last segment starts at the bar before.
    const int last = m_samples.size() - 1;
    if (!partialrepaint::repaintCanvas(this, partialrepaint::barColumns(this, last - 1, last)))
        replot();
}

void CandlePlot::letStudyGo()
{
    if (auto *heikinAshi = dynamic_cast<LiveHeikinAshiStudy *>(m_study))
        heikinAshi->releaseSeries();
    else
        m_study->setSamples(TACandles());
}

void CandlePlot::takeLastBar()
{
    // Only the last bar changed: the Heikin-Ashi transform redoes that bar alone, the other
    // studies take the series back without a copy.
    if (auto *heikinAshi = dynamic_cast<LiveHeikinAshiStudy *>(m_study))
        heikinAshi->updateLastBar(m_samples);
    else
        m_study->setSamples(m_samples);
    showLastPrice();
    emit samplesChanged();
}

// --- slots ----------------------------------------------------------------------------

void CandlePlot::setSamples(TACandles samples)
{
    takeSamples(std::move(samples), m_samples.isEmpty());
}

void CandlePlot::takeSamples(TACandles samples, bool wasEmpty)
{
    AutoReplotGuard guard(this);
    m_samples = std::move(samples);
    m_study->setSamples(m_samples);
    // Between a symbol's bars going and the next symbol's arriving, the value axis shows
    // neither prices nor a last price: they would be read as the new symbol's.
    showPriceLabels(!m_samples.isEmpty());
    if (!m_samples.isEmpty())
        showLastPrice();
    else
        m_quoteScaleDraw->setLastPrice(0.0);
    if (wasEmpty) {
        autoScrollToEnd();
        updateYAxisScaleToVisibleSamples();
        if (!m_samples.isEmpty()) {
            // Without bars the time labels were empty, and a chart sized before its first bars
            // came could not space them by their width: written anew and spaced now.
            timeScaleDraw()->invalidateCache();
            updateAxisMaxMajor(xBottom, true);
        }
    }
    emit samplesChanged();
}

void CandlePlot::showPriceLabels(bool on)
{
    QwtScaleDraw *draw = axisScaleDraw(yRight);
    if (draw->hasComponent(QwtAbstractScaleDraw::Labels) == on)
        return;
    draw->enableComponent(QwtAbstractScaleDraw::Labels, on);
    axisWidget(yRight)->update();
}

void CandlePlot::showLastPrice()
{
    if (m_samples.close.isEmpty())
        return;
    m_quoteScaleDraw->setLastPrice(m_samples.close.constLast());
    axisWidget(yRight)->update();
}

void CandlePlot::shiftChart()
{
    scrollToEnd();
}

void CandlePlot::resetPriceScale()
{
    if (m_study->size() == 0)
        return;
    // The series' rectangle carries the extent of the visible bars in its vertical sides
    // (the bar item reports it with the axes swapped, as the toolkit's bar items do).
    QRectF rect;
    if (const auto *bars = dynamic_cast<const CandleStudy *>(m_study))
        rect = bars->barData()->boundingRect();
    else if (const auto *line = dynamic_cast<const PointStudy *>(m_study))
        rect = line->lineData()->boundingRect();
    if (!(rect.height() >= 0.0))
        return;
    const double top = rect.top();
    const double bottom = rect.bottom();
    const QwtScaleDiv &div = axisScaleDiv(yRight);
    if (div.lowerBound() != top || div.upperBound() != bottom)
        applyAxisScale(yRight, top, bottom);
}

void CandlePlot::resetTimeScale()
{
    setBarWidth(kDefaultBarWidth);
    if (autoScale())
        updateYAxisScaleToVisibleSamples();
}

void CandlePlot::updateYAxisScaleToVisibleSamples()
{
    if (m_samples.isEmpty() || axisAutoScale(yRight))
        return;
    const QwtScaleDiv &div = axisScaleDiv(xBottom);
    const int lower = toIndex(std::trunc(div.lowerBound()));
    const int upper = toIndex(std::floor(div.upperBound() + 0.5));
    const QPair<double, double> range = m_study->valueRange(lower, upper);
    double min = range.first;
    double max = range.second;
    if (min == 0.0 || max == 0.0 || !autoScale())
        return;
    if (useMargins())
        widen(min, max, marginTop(), marginBottom());
    applyAxisScale(yRight, min, max);
}

void CandlePlot::widen(double &min, double &max, double top, double bottom) const
{
    std::unique_ptr<QwtTransform> transform;
    if (axisScaleType() == Orvane::Logarithmic) {
        if (const QwtScaleEngine *engine = axisScaleEngine(yRight))
            transform.reset(engine->transformation());
    }
    const double a = transform ? transform->transform(min) : min;
    const double b = transform ? transform->transform(max) : max;
    const double d = b - a;
    const double lo = a - d * bottom;
    const double hi = b + d * top;
    min = transform ? transform->invTransform(lo) : lo;
    max = transform ? transform->invTransform(hi) : hi;
}

double CandlePlot::rightGap() const
{
    return chartShiftEnabled() ? double(chartShiftAmount()) : defaultChartShift();
}

void CandlePlot::ensureXSampleVisible(double index)
{
    const QwtScaleDiv &div = axisScaleDiv(xBottom);
    const double width = std::fabs(div.upperBound() - div.lowerBound());
    double upper = index + rightGap();
    double lower = upper - width;
    panner()->boundTimeRange(xBottom, lower, upper);
    applyAxisScale(xBottom, lower, upper);
}

void CandlePlot::ensureYSampleVisible()
{
    const int last = m_study->lastIndex();
    if (last < 0 || axisScaleDiv(xBottom).upperBound() < last)
        return;
    const QPair<double, double> range = m_study->valueRange(last, last + 1);
    double low = range.first;
    double high = range.second;
    // A bar without a valid price reads as 0 and must not drag the axis down to 0.
    if (low == 0.0 || high == 0.0)
        return;
    const QwtScaleDiv &div = axisScaleDiv(yRight);
    const double lower = div.lowerBound();
    const double upper = div.upperBound();

    if (!useMargins()) {
        const double newLower = std::min(lower, low);
        const double newUpper = std::max(upper, high);
        if (newLower != lower || newUpper != upper)
            applyAxisScale(yRight, newLower, newUpper);
        return;
    }

    const bool above = high > upper;
    const bool below = low < lower;
    if (above && below) {
        widen(low, high, marginTop(), marginBottom());
        applyAxisScale(yRight, low, high);
    } else if (above) {
        double from = lower;
        widen(from, high, marginTop(), 0.0);
        applyAxisScale(yRight, lower, high);
    } else if (below) {
        double to = upper;
        widen(low, to, 0.0, marginBottom());
        applyAxisScale(yRight, low, upper);
    }
}

void CandlePlot::scrollToEnd()
{
    const int last = lastBarIndex();
    const int gap = int(rightGap());
    if (axisScaleDiv(xBottom).upperBound() != double(last) + gap)
        ensureXSampleVisible(last);
}

void CandlePlot::showLineChart(bool on)
{
    if (!on)
        return;
    AutoReplotGuard guard(this);
    auto *study = new PointStudy;
    PlotCurve *curve = study->curve();
    int style = QwtPlotCurve::Lines;
    switch (chartType()) {
    case Orvane::Area:
        // Any colour: the scheme gives the fill its own.
        curve->setBrush(QBrush(Qt::black, Qt::SolidPattern));
        break;
    case Orvane::Dot:
        style = PlotCurve::FilledDots;
        break;
    case Orvane::Step:
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        style = QwtPlotCurve::Steps;
        break;
    case Orvane::Histogram:
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        style = QwtPlotCurve::Sticks;
        break;
    case Orvane::ColoredLine:
        style = PlotCurve::ColoredLine;
        break;
    default:
        break;
    }
    study->setColorScheme(colorScheme());
    curve->setYAxis(yRight);
    study->setStyle(style);
    replaceStudy(study);
    finishStudySwitch();
}

void CandlePlot::setBarWidth(double barWidth)
{
    m_barWidthSet = true;
    // A width that is no number of pixels would leave the axis without a span.
    if (!(barWidth > 0.0) || std::isinf(barWidth))
        return;
    // The layout gives the canvas the width of its canvas rectangle.
    updateLayout();
    const double canvasWidth = canvas()->width();
    if (!(canvasWidth > 0.0))
        return;
    const QwtScaleDiv &div = axisScaleDiv(xBottom);
    const double left = std::min(div.lowerBound(), div.upperBound());
    applyAxisScale(xBottom, left, left + canvasWidth / barWidth);
}

void CandlePlot::setCountdownText(QString text)
{
    if (m_quoteScaleDraw->countdownText() == text)
        return;
    m_quoteScaleDraw->setCountdownText(text);
    axisWidget(yRight)->update();
}

void CandlePlot::onChartTypeChanged(int type)
{
    AutoReplotGuard guard(this);
    if (isLineChartType(type)) {
        showLineChart(true);
        return;
    }
    AbstractStudy *study = nullptr;
    if (type == Orvane::HeikinAshi)
        study = new LiveHeikinAshiStudy;
    else
        study = new CandleStudy;
    study->plotItem()->setYAxis(yRight);
    replaceStudy(study);
    study->setStyle(barSymbolStyle(type));
    finishStudySwitch();
}

void CandlePlot::zoomDefault()
{
    if (!m_barWidthSet)
        setBarWidth(kDefaultBarWidth);
}

// --- helpers --------------------------------------------------------------------------

// The toolkit computes the new division of an axis only on its next redraw; inside a batch
// of changes the steps after this one must already see it.
void CandlePlot::applyAxisScale(int axis, double min, double max)
{
    setAxisScale(axis, min, max);
    updateAxes();
}

void CandlePlot::replaceStudy(AbstractStudy *study)
{
    AbstractStudy *old = m_study;
    if (old)
        old->plotItem()->detach();
    m_study = study;
    delete old;
    m_study->plotItem()->attach(this);
}

void CandlePlot::finishStudySwitch()
{
    if (!m_samples.isEmpty())
        m_study->setSamples(m_samples);
    m_study->setColorScheme(colorScheme());
    const int last = lastBarIndex();
    const QwtScaleDiv &div = axisScaleDiv(xBottom);
    if (div.lowerBound() > last || div.upperBound() < 0.0) {
        ensureXSampleVisible(last);
        QTimer::singleShot(0, this, &CandlePlot::updateYAxisScaleToVisibleSamples);
    }
}
