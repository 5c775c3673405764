#include "plot/indicatorplot.h"

#include "plot/numberformat.h"

#include <QSet>
#include <QVarLengthArray>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_intervalcurve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <limits>

#include "plot/autoreplotguard.h"
#include "plot/partialrepaint.h"
#include "plot/linedata.h"
#include "plot/plotaxisscaler.h"
#include "plot/plotcurve.h"
#include "plot/plotlevelsitem.h"
#include "plot/plotpanner.h"
#include "plot/scaledraw.h"

namespace {

// Nearest whole bar, halves away from zero, held inside the int range (a wild scale must not
// become an undefined conversion).
long long roundToBar(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::round(x);
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return static_cast<long long>(r);
}

// Whether two inputs are the same shared series: then nothing can differ between them.
bool sameSeries(const QVector<double> &a, const QVector<double> &b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

bool sameSeries(const TACandles &a, const TACandles &b)
{
    return sameSeries(a.open, b.open) && sameSeries(a.high, b.high) && sameSeries(a.low, b.low)
           && sameSeries(a.close, b.close) && sameSeries(a.volume, b.volume)
           && sameSeries(a.openInterest, b.openInterest) && sameSeries(a.timestamp, b.timestamp);
}

const AbstractLineData *lineDataOf(const QwtPlotCurve *curve)
{
    return curve ? dynamic_cast<const AbstractLineData *>(curve->data()) : nullptr;
}

} // namespace

IndicatorPlot::IndicatorPlot(QWidget *parent)
    : QTAChartPlot(parent)
{
    qRegisterMetaType<QSharedPointer<QwtPlotItem>>("QSharedPointer<QwtPlotItem>");
    qRegisterMetaType<cxta::IndicatorParameters>("cxta::IndicatorParameters");
    qRegisterMetaType<TACandles>("TACandles");

    setAutoReplot(true);
    enableAxis(yRight, true);
    enableAxis(yLeft, false);

    // A study starts as an oscillator pane; the subclass changes what its flags ask for.
    setAxisScale(yRight, 0.0, 100.0);
    setAxisAutoScale(yRight, true);
    setAxisAutoMaxMajor(xBottom, true);
    setAxisAutoMaxMajor(yRight, true);
    panner()->setAxisEnabled(yRight, false);
    connect(this, &IndicatorPlot::dataChanged, this, &IndicatorPlot::updatePlot);

    // The time axis follows the price pane; only values are scaled here.
    setAxisAutoScale(xBottom, false);
    axisScaler()->setAxisEnabled(yRight, false);
    grid()->enableY(false);
    grid()->enableYMin(false);
}

IndicatorPlot::~IndicatorPlot()
{
    const QList<QwtPlotItem *> curves = m_curves;
    m_curves.clear();
    qDeleteAll(curves);
    removeAllIndicatorPlotItems();
}

// --- virtual operations -----------------------------------------------------------------

TACandles IndicatorPlot::samples() const
{
    return m_input;
}

TACandles IndicatorPlot::inputSamples() const
{
    return m_input;
}

bool IndicatorPlot::update(bool refreshLast)
{
    // The promise reaches the update skeleton through updateAll(), which every study has.
    const bool outer = m_refreshLast;
    m_refreshLast = refreshLast;
    const bool result = updateAll();
    m_refreshLast = outer;
    return result;
}

QVector<QPen> IndicatorPlot::pens() const
{
    return m_pens;
}

bool IndicatorPlot::editAttributes(QWidget *parent)
{
    Q_UNUSED(parent)
    return false;
}

int IndicatorPlot::size() const
{
    return m_input.open.size();
}

void IndicatorPlot::removeAllIndicatorPlotItems()
{
    while (!m_indicatorPlotItems.isEmpty())
        removeIndicatorPlotItem(m_indicatorPlotItems.first());
}

void IndicatorPlot::setSamples(TACandles samples)
{
    if (!sameSeries(m_input, samples))
        m_inputChanged = true;
    m_input = samples;
}

QVariantMap IndicatorPlot::valuesAt(int index)
{
    QVariantMap map;
    for (QwtPlotItem *item : qAsConst(m_curves)) {
        const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
        if (!curve || !curve->data())
            continue;
        const QString title = curve->title().text();
        if (const AbstractLineData *line = lineDataOf(curve)) {
            // A bar the curve has no value for keeps its row, as an invalid value the data
            // window shows as missing rather than a number the study never gave.
            const QVariantMap values = line->valueMap(index);
            map.insert(title, values.value(QStringLiteral("value")));
        } else if (index >= 0 && size_t(index) < curve->dataSize()) {
            map.insert(title, curve->sample(size_t(index)).y());
        }
    }
    return map;
}

QVector<DataTipItem> IndicatorPlot::dataTipItems(int index)
{
    QVector<DataTipItem> items;
    for (QwtPlotItem *item : qAsConst(m_curves)) {
        const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
        const AbstractLineData *line = lineDataOf(curve);
        if (!line)
            continue;
        DataTipItem tip;
        tip.setName(curve->title().text());
        // A bar where the curve has no value (the warm-up of an average) keeps the row
        // without a value, so the tip says so instead of showing a zero the study never gave.
        const double value = line->valueAt(index);
        if (!std::isnan(value)) {
            tip.setValue(value);
            tip.setDigits(displayDigits());
        }
        tip.setColor(curve->pen().color());
        items.append(tip);
    }
    return items;
}

void IndicatorPlot::updateYAxisScaleToVisibleSamples()
{
    const QwtScaleDiv &div = axisScaleDiv(xBottom);
    const long long first = std::max(0LL, roundToBar(div.lowerBound()));
    const long long last = roundToBar(div.upperBound());
    if (last < first) {
        m_axisFit = AxisFit::Unchanged;
        return;
    }
    // The bar at the upper bound is on screen too.
    const int begin = int(first);
    const int end = int(std::min<long long>(last + 1, INT_MAX));

    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    for (QwtPlotItem *item : qAsConst(m_curves)) {
        const AbstractLineData *line = lineDataOf(dynamic_cast<const QwtPlotCurve *>(item));
        if (!line)
            continue;
        const QPair<double, double> range = line->valueRange(begin, end);
        lowest = std::min(lowest, range.first);
        highest = std::max(highest, range.second);
    }
    if (lowest == std::numeric_limits<double>::max() || highest == std::numeric_limits<double>::lowest()) {
        m_axisFit = AxisFit::Unchanged;
        return;
    }
    // Values that are all one number (a script study returning a constant, the volume of bars
    // that all traded the same) make an empty range: the line lay on the canvas' edge and the
    // axis had no number to read it by. Half the value either side (half a unit about 0), as
    // the plot library widens an empty range, puts the line in the middle between numbers.
    if (lowest == highest && std::isfinite(lowest)) {
        const double half = lowest == 0.0 ? 0.5 : std::abs(lowest) / 2.0;
        lowest -= half;
        highest += half;
    }
    double step = 0.0;
    double low = lowest;
    double high = highest;
    if (!readableRange(lowest, highest, &low, &high, &step)) {
        low = lowest;
        high = highest;
        step = 0.0;
    }
    // Unchanged only when the axis shows what the previous fit asked for and that is asked
    // again: a scale set by anyone else in between counts as a change.
    const QwtScaleDiv &shown = axisScaleDiv(yRight);
    const bool same = m_fitValid && low == m_fitLow && high == m_fitHigh && step == m_fitStep
                      && shown.lowerBound() == m_fitLow && shown.upperBound() == m_fitHigh;
    m_axisFit = same ? AxisFit::Unchanged : AxisFit::Changed;
    m_fitValid = true;
    m_fitLow = low;
    m_fitHigh = high;
    m_fitStep = step;
    setAxisScale(yRight, low, high, step);
}

bool IndicatorPlot::readableRange(double lowest, double highest, double *low, double *high, double *step) const
{
    // The tags of the curves' last values are a line of text and 10 pixels high: on a small
    // tile's study pane, a canvas of two or three lines, a range fitted to the values puts
    // the ticks where a tag covers them or halves them at the canvas' edges. Ends on whole
    // steps get labels the axis makes room for, as a study of a fixed range has (0, 50, 100),
    // and a step more at one end moves the tag off one of them.
    if (!isVisible() || !(lowest < highest) || !std::isfinite(lowest) || !std::isfinite(highest))
        return false;
    const auto *draw = dynamic_cast<const ScaleDraw *>(axisScaleDraw(yRight));
    const QwtScaleEngine *engine = axisScaleEngine(yRight);
    const QwtScaleMap map = canvasMap(yRight);
    const double length = std::abs(map.p1() - map.p2());
    if (!draw || !engine || length < 1.0)
        return false;
    const QFont font = axisWidget(yRight)->font();
    const QVector<double> tagged = draw->curveTagValues();
    const int maxMajor = std::max(1, axisMaxMajor(yRight));

    // The engine's step for the pane's height, then the next coarser steps of 1, 2, 2.5 and 5
    // times a power of ten: on a short pane the engine's step is as fine as labels allow, and
    // a step more at one end then leaves no room between them.
    const QList<double> engineTicks =
        engine->divideScale(lowest, highest, maxMajor, 0, 0.0).ticks(QwtScaleDiv::MajorTick);
    if (engineTicks.size() < 2 || !(std::abs(engineTicks.at(1) - engineTicks.at(0)) > 0.0))
        return false;
    QVector<double> sizes{std::abs(engineTicks.at(1) - engineTicks.at(0))};
    const double decade = std::pow(10.0, std::floor(std::log10(sizes.constFirst())));
    for (double power = decade; sizes.size() < 4 && std::isfinite(power); power *= 10.0) {
        for (const double nice : {1.0, 2.0, 2.5, 5.0}) {
            if (sizes.size() < 4 && nice * power > sizes.constFirst() * (1.0 + 1e-9))
                sizes.append(nice * power);
        }
    }

    for (int extra = 0; extra <= 2; ++extra) {
        for (const double size : qAsConst(sizes)) {
            const double first = std::floor(lowest / size + 1e-9) * size;
            const double last = std::ceil(highest / size - 1e-9) * size;
            for (int above = extra; above >= 0; --above) {
                const double bottom = first - (extra - above) * size;
                const double top = last + above * size;
                const int count = int(std::lround((top - bottom) / size));
                if (count < 1 || count > 4 * maxMajor)
                    continue;
                // Pixels from the top of the scale, for the range bottom..top.
                const auto place = [&](double value) { return (top - value) / (top - bottom) * length; };
                // Measured as the axis lays its labels out, without filling its label cache
                // with the values of candidates not taken.
                double labelHeight = 0.0;
                for (int i = 0; i <= count; ++i) {
                    QwtText label = draw->label(bottom + i * size);
                    label.setLayoutAttribute(QwtText::MinimumLayout);
                    labelHeight = std::max(labelHeight, label.textSize(font).height());
                }
                if (length / count < labelHeight)
                    continue; // the labels would stand on each other
                bool readable = false;
                for (int i = 0; i <= count && !readable; ++i) {
                    const double y = place(bottom + i * size);
                    bool covered = false;
                    for (const double value : tagged) {
                        const QSizeF text = QwtText(draw->label(value)).textSize(font);
                        // As the axis draws it: pinned near the ends, then kept inside the axis
                        // widget, which reaches half a label beyond the scale's ends.
                        const double tagHeight = std::ceil(text.height()) + 10.0;
                        double tagTop = std::clamp(place(value), -text.height() / 2.0, length + text.height() / 2.0)
                                        - text.height() / 2.0;
                        tagTop = std::min(tagTop, length + labelHeight / 2.0 - tagHeight);
                        tagTop = std::max(tagTop, -labelHeight / 2.0);
                        const double tagBottom = tagTop + tagHeight;
                        covered = covered || (y - labelHeight / 2.0 < tagBottom && y + labelHeight / 2.0 > tagTop);
                    }
                    readable = !covered;
                }
                if (readable) {
                    *low = bottom;
                    *high = top;
                    *step = size;
                    return true;
                }
            }
        }
    }
    return false;
}

// --- plain operations -------------------------------------------------------------------

void IndicatorPlot::setFlag(Flag flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~quint32(flag);
}

void IndicatorPlot::setBarsOffset(int offset)
{
    if (offset == m_barsOffset)
        return;
    m_barsOffset = offset;
    emit barsOffsetChanged(offset);
}

void IndicatorPlot::setPriceSource(Orvane::AppliedPrice source)
{
    if (int(source) == m_priceSource)
        return;
    m_priceSource = int(source);
    emit priceSourceChanged(source);
}

QString IndicatorPlot::levels() const
{
    return m_levelsItem ? m_levelsItem->levels() : QString();
}

void IndicatorPlot::addIndicatorPlotItem(const QSharedPointer<QwtPlotItem> &item)
{
    for (const QSharedPointer<QwtPlotItem> &known : qAsConst(m_indicatorPlotItems)) {
        if (known == item)
            return;
    }
    m_indicatorPlotItems.append(item);
    emit indicatorPlotItemAdded(item);
}

void IndicatorPlot::removeIndicatorPlotItem(const QSharedPointer<QwtPlotItem> &item)
{
    bool found = false;
    for (const QSharedPointer<QwtPlotItem> &known : qAsConst(m_indicatorPlotItems))
        found = found || known == item;
    if (!found)
        return;
    // Keeps the item alive until the announcement is out, whoever else lets go of it.
    const QSharedPointer<QwtPlotItem> keep = item;
    if (keep)
        keep->detach();
    m_indicatorPlotItems.removeAll(keep);
    emit indicatorPlotItemRemoved(keep);
}

void IndicatorPlot::appendCurve(QwtPlotItem *curve)
{
    if (curve && !m_curves.contains(curve))
        m_curves.append(curve);
}

void IndicatorPlot::markCalculated()
{
    m_calculated = true;
    m_inputChanged = false;
    m_calculatedSize = m_input.size();
    m_calculatedFirstTime = m_input.value(0).timestamp;
    m_calculatedAnchor = m_input.value(m_calculatedSize - 2);
}

bool IndicatorPlot::updateLastBar(const TACandles &samples)
{
    // The checks a tail recalculation makes of a new series (first time, the bar before the
    // last) tell a different series here too, which then goes the general way.
    const int n = samples.size();
    if (n == 0 || n != m_input.size() || !samples.columnsAligned() || !m_input.columnsAligned()
        || samples.timestamp.constLast() != m_input.timestamp.constLast()
        || samples.timestamp.constFirst() != m_input.timestamp.constFirst()
        || (n >= 2 && samples.value(n - 2) != m_input.value(n - 2))) {
        setSamples(samples);
        return update(true);
    }
    letInputColumnsGo();
    const bool changed = m_input.copyLastBar(samples);
    takeInputColumnsBack();
    if (changed)
        m_inputChanged = true;
    return update(true);
}

void IndicatorPlot::barsAboutToChange()
{
    letInputColumnsGo();
    m_heldBars = m_input.size();
    m_released = true;
    m_input = TACandles();
}

void IndicatorPlot::barsChanged(BarSeries::Change change)
{
    const TACandles &bars = barSeries()->bars();
    const bool sameBars = m_released && m_heldBars == bars.size();
    m_released = false;
    if (change == BarSeries::Change::LastBar && sameBars && !bars.isEmpty()) {
        m_input = bars;
        takeInputColumnsBack();
        // The series was written in place: the same storage, other values.
        m_inputChanged = true;
        update(true);
        return;
    }
    setSamples(bars);
    takeInputColumnsBack();
    m_inputChanged = true;
    // Bars other than the last one changed: the series' notification is the one driver of
    // the recalculation, so a study that recomputes only while dirty is marked here rather
    // than by a second pass of the chart window.
    setDirty(true);
    updateAll();
}

void IndicatorPlot::letInputColumnsGo()
{
    // A curve may show an input column itself (the volume, a shifted close): it lets go of
    // it for the write, or the write would copy the column. Reversed series hold a reordered
    // copy, never the column.
    using Column = QVector<double> TACandles::*;
    static constexpr Column kColumns[] = {&TACandles::open,   &TACandles::high,   &TACandles::low,
                                          &TACandles::close,  &TACandles::volume, &TACandles::openInterest};
    m_heldColumns.clear();
    for (QwtPlotItem *item : qAsConst(m_curves)) {
        auto *curve = dynamic_cast<QwtPlotCurve *>(item);
        auto *line = curve ? dynamic_cast<LineData *>(curve->data()) : nullptr;
        if (!line || dynamic_cast<ReverseLineData *>(line) || line->values().isEmpty())
            continue;
        for (Column column : kColumns) {
            if (line->values().constData() == (m_input.*column).constData()) {
                m_heldColumns.append({line, column});
                line->setValues(QVector<double>());
                break;
            }
        }
    }
}

void IndicatorPlot::takeInputColumnsBack()
{
    for (const HeldColumn &held : qAsConst(m_heldColumns))
        held.line->setValues(m_input.*held.column);
    m_heldColumns.clear();
}

int IndicatorPlot::tailStart() const
{
    if (!m_calculated || m_calculatedSize < 1)
        return -1;
    const int n = m_input.size();
    if (n != m_calculatedSize && n != m_calculatedSize + 1)
        return -1;
    if (m_input.value(0).timestamp != m_calculatedFirstTime)
        return -1;
    if (m_calculatedSize >= 2 && m_input.value(m_calculatedSize - 2) != m_calculatedAnchor)
        return -1;
    return m_calculatedSize - 1;
}

IndicatorPlot::Refresh IndicatorPlot::refreshNeeded(bool refreshLast, int *from) const
{
    if (size() == 0)
        return Refresh::Nothing;
    if (!m_calculated)
        return Refresh::All;
    if (!m_inputChanged)
        return Refresh::Nothing;
    if (!refreshLast)
        return Refresh::All;
    const int start = tailStart();
    if (start < 0)
        return Refresh::All;
    if (from)
        *from = start;
    return Refresh::Tail;
}

bool IndicatorPlot::recalculate()
{
    if (size() == 0) {
        clearShownResults();
        return true;
    }
    if (recalculatesOnlyWhileDirty()) {
        if (!isDirty())
            return true;
        setDirty(false);
        releaseLineResults();
        recalculateSpecific(0);
        publishResults(0);
        markCalculated();
        emit dataChanged();
        return true;
    }
    int from = 0;
    switch (refreshNeeded(m_refreshLast, &from)) {
    case Refresh::Nothing:
        // The results stand for these bars; the announcement is still owed to the listeners.
        emit dataChanged();
        return true;
    case Refresh::Tail:
        if (letResultsGo()) {
            recalculateSpecific(from);
            publishResults(from);
            markCalculated();
            emitDataChangedInRange(from, size() - 1);
            return true;
        }
        break;
    case Refresh::All:
        break;
    }
    // The curves let go of the old results first, so a result of the same length is written
    // over in place instead of being allocated (and faulted in) afresh.
    releaseLineResults();
    recalculateSpecific(0);
    publishResults(0);
    markCalculated();
    emit dataChanged();
    return true;
}

void IndicatorPlot::clearShownResults()
{
    // Nothing to show is shown as nothing: results of bars that are gone (a reload, another
    // symbol) would be read as the coming bars' until these arrive.
    bool cleared = false;
    for (QwtPlotItem *item : qAsConst(m_curves)) {
        auto *curve = dynamic_cast<QwtPlotCurve *>(item);
        auto *line = curve ? dynamic_cast<AbstractLineData *>(curve->data()) : nullptr;
        if (line && line->size() > 0) {
            line->setSamples(TACandles());
            curve->itemChanged();
            cleared = true;
        }
    }
    for (const QSharedPointer<QwtPlotItem> &item : qAsConst(m_indicatorPlotItems)) {
        auto *band = dynamic_cast<QwtPlotIntervalCurve *>(item.data());
        if (band && band->dataSize() > 0) {
            band->setSamples(QVector<QwtIntervalSample>());
            cleared = true;
        }
    }
    if (cleared)
        emit dataChanged();
}

void IndicatorPlot::recalculateSpecific(int from)
{
    Q_UNUSED(from)
    calculate();
}

void IndicatorPlot::bindResult(QwtPlotCurve *curve, const QVector<double> *values, int first)
{
    m_boundResults.append({curve, values, first});
}

bool IndicatorPlot::letResultsGo()
{
    for (const BoundResult &bound : qAsConst(m_boundResults)) {
        if (!dynamic_cast<LineData *>(bound.curve->data()))
            return false;
    }
    for (const BoundResult &bound : qAsConst(m_boundResults))
        static_cast<LineData *>(bound.curve->data())->setValues(QVector<double>());
    return true;
}

void IndicatorPlot::releaseLineResults()
{
    for (const BoundResult &bound : qAsConst(m_boundResults)) {
        if (auto *line = dynamic_cast<LineData *>(bound.curve->data()))
            line->setValues(QVector<double>());
    }
}

void IndicatorPlot::publishResults(int from)
{
    if (m_boundResults.isEmpty())
        return;
    changeCurvesOn(m_boundResults.constFirst().curve->plot(), from, [this, from] {
        for (const BoundResult &bound : qAsConst(m_boundResults)) {
            QwtPlotCurve *curve = bound.curve;
            auto *line = dynamic_cast<LineData *>(curve->data());
            if (from > 0 && line) {
                line->setValues(*bound.values);
                curve->itemChanged();
                continue;
            }
            auto *data = new LineData(*bound.values, bound.first);
            data->setStartIndex(bound.first);
            curve->setData(data);
        }
    });
}

void IndicatorPlot::changeCurvesOn(QwtPlot *pane, int from, const std::function<void()> &change)
{
    // An overlay's curves belong to the price pane once it shows them: it repaints once for
    // all of them. A pane of its own repaints through updatePlot().
    const bool lent = pane && pane != this;
    // A tail drawn on the price pane repaints just its columns there, unless the pane is
    // batching changes (its batch replots) or keeps no backing store to draw into.
    const bool tailOnLentPane = lent && from > 0 && pane->autoReplot();
    {
        AutoReplotGuard guard(pane, lent && !tailOnLentPane);
        change();
    }
    if (tailOnLentPane) {
        const QwtScaleDiv before = pane->axisScaleDiv(yRight);
        pane->updateAxes();
        const bool sameScale = pane->axisScaleDiv(yRight) == before;
        if (!sameScale || !partialrepaint::repaintCanvas(pane, partialrepaint::barColumns(pane, from - 1, size() - 1)))
            pane->replot();
    }
}

void IndicatorPlot::emitDataChangedInRange(double firstX, double lastX)
{
    m_partialChange = true;
    m_changedFirstX = std::min(firstX, lastX);
    m_changedLastX = std::max(firstX, lastX);
    emit dataChanged();
    m_partialChange = false;
}

// --- slots ------------------------------------------------------------------------------

void IndicatorPlot::setDigitsFollowValues(bool on)
{
    m_digitsFollowValues = on;
    followValueDigits();
}

void IndicatorPlot::followValueDigits()
{
    if (!m_digitsFollowValues || testFlag(Overlay))
        return;
    // The latest values stand for the series: a study's scale changes slowly, and a look
    // at a million bars on every tick would cost more than the tick's own work.
    constexpr size_t kRecentValues = 500;
    double largest = 0.0;
    for (QwtPlotItem *item : qAsConst(m_curves)) {
        const AbstractLineData *line = lineDataOf(dynamic_cast<const QwtPlotCurve *>(item));
        if (!line || line->size() == 0)
            continue;
        const size_t end = line->size();
        for (size_t i = end > kRecentValues ? end - kRecentValues : 0; i < end; ++i) {
            const double value = std::fabs(line->sample(i).y());
            if (std::isfinite(value))
                largest = std::max(largest, value);
        }
    }
    const int decimals = decimalsForMagnitude(largest);
    if (decimals >= 0)
        setDisplayDigits(decimals);
}

void IndicatorPlot::updatePlot()
{
    followValueDigits();
    const bool partial = m_partialChange;
    m_partialChange = false;
    if (isHidden()) {
        // Nothing is painted now; a later show must not reuse a canvas cached before this
        // change.
        if (auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(canvas()))
            plotCanvas->invalidateBackingStore();
        return;
    }

    bool refresh = true;
    if (partial) {
        // A line reaches one bar beyond the changed ones, to its neighbour.
        const QwtScaleDiv &div = axisScaleDiv(xBottom);
        refresh = m_changedLastX + 1.0 >= div.lowerBound() && m_changedFirstX - 1.0 <= div.upperBound();
    }

    {
        AutoReplotGuard guard(this, false);
        if (testFlag(FitValueAxis)) {
            m_axisFit = AxisFit::Unknown;
            updateYAxisScaleToVisibleSamples();
            refresh = refresh || m_axisFit != AxisFit::Unchanged;
        }
        if (refresh && !testFlag(Overlay)) {
            QSet<int> axes;
            const QwtPlotItemList items = itemList(PlotCurve::Rtti);
            for (const QwtPlotItem *item : items) {
                if (item->testItemAttribute(QwtPlotItem::Legend))
                    axes.insert(item->yAxis());
            }
            for (int axis : qAsConst(axes))
                axisWidget(axis)->update();
        }
    }
    if (!refresh)
        return;
    // A live tick whose value axis stays: only the changed bars' columns are drawn again.
    if (partial && !testFlag(Overlay) && autoReplot()
        && (!testFlag(FitValueAxis) || m_axisFit == AxisFit::Unchanged)) {
        const QwtScaleDiv before = axisScaleDiv(yRight);
        updateAxes();
        if (axisScaleDiv(yRight) == before
            && partialrepaint::repaintCanvas(this, partialrepaint::barColumns(this, m_changedFirstX - 1, m_changedLastX)))
            return;
    }
    autoRefresh();
}

void IndicatorPlot::setDirty(bool arg)
{
    if (arg == m_dirty)
        return;
    m_dirty = arg;
    if (arg)
        emit dirtyChanged(true);
}

void IndicatorPlot::setLevels(QString levels)
{
    if (!m_levelsItem) {
        m_levelsItem = new PlotLevelsItem;
        m_levelsItem->setYAxis(yRight);
        m_levelsItem->setPen(QColor(128, 128, 128), 2.0, Qt::SolidLine);
        m_levelsItem->attach(this);
    }
    m_levelsItem->setLevels(levels);
}
