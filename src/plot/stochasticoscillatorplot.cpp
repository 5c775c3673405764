#include "plot/stochasticoscillatorplot.h"

#include <QLocale>

#include <algorithm>

#include "plot/builtinstudysupport.h"
#include "plot/linedata.h"
#include "plot/movingaverages.h"
#include "plot/panedrawingfactory.h"
#include "plot/plotcurve.h"

StochasticOscillatorPlot::StochasticOscillatorPlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_kSlowPen = builtinstudy::pen(QColor(0xff, 0x6a, 0x00), Qt::DashLine);
    m_dPen = builtinstudy::pen(QColor(0x00, 0x94, 0xff), Qt::DashLine);

    m_kSlowCurve = builtinstudy::createCurve(tr("%K Slow"), m_kSlowPen, QwtPlotCurve::Lines);
    m_dCurve = builtinstudy::createCurve(tr("%D"), m_dPen, QwtPlotCurve::Lines);
    for (PlotCurve *curve : {m_kSlowCurve, m_dCurve}) {
        appendCurve(curve);
        curve->attach(this);
        curve->setVisible(true);
    }
    bindResult(m_kSlowCurve, &m_kSlow, KPeriod + KSmoothing);
    bindResult(m_dCurve, &m_d, KPeriod + DPeriod);

    setAxisScale(yRight, 0.0, 100.0);
    const QPen markerPen(QColor(QStringLiteral("gray")), 2.0, Qt::SolidLine);
    for (double value : {80.0, 20.0})
        m_markers.append(drawingFactory()->createHLineMarker(value, markerPen, QString()));

    const QLocale loc = locale();
    setDisplayName(tr("Stoch (%1)").arg(builtinstudy::numbers(loc, {KPeriod, DPeriod, KSmoothing})), false);
    setDisplayDigits(2);
}

StochasticOscillatorPlot::~StochasticOscillatorPlot() = default;

QString StochasticOscillatorPlot::indicatorName() const
{
    return QStringLiteral("Stoch");
}

QString StochasticOscillatorPlot::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters StochasticOscillatorPlot::parameters() const
{
    return cxta::IndicatorParameters();
}

void StochasticOscillatorPlot::calculate()
{
    calculateFrom(0);
}

namespace {

using Stoch = StochasticOscillatorPlot;

// How far a smoothing window reaches back from the bar it stands at.
constexpr int kReach = std::max(Stoch::DPeriod, Stoch::KSmoothing) - 1;
// Bars per pass of the raw %K: the window extremes of a chunk stay in the cache.
constexpr int kChunk = 4096;

// The raw %K of bars [first, end) into out[0 .. end - first): zero before bar KPeriod (where
// the first value stands), then where the close stands between the lowest and the highest
// close of its window, in percent. The extremes are those of the closes, not of the highs and
// lows. At most kChunk + kReach bars at a time.
void rawKOf(const double *closes, int first, int end, double *out)
{
    double lowest[kChunk + kReach];
    double highest[kChunk + kReach];
    const int from = std::max(first, int(Stoch::KPeriod));
    std::fill(out, out + std::max(0, std::min(from, end) - first), 0.0);
    if (from >= end)
        return;
    windowLowest(closes, end, Stoch::KPeriod, from, lowest);
    windowHighest(closes, end, Stoch::KPeriod, from, highest);
    for (int i = from; i < end; ++i) {
        const double lo = lowest[i - from];
        const double hi = highest[i - from];
        // No spread in the window gives a value that is not a number.
        out[i - first] = (closes[i] - lo) / (hi - lo) * 100.0;
    }
}

// One smoothing of the raw %K as simpleMovingAverageFrom gives it of the whole column: the
// window of each bar summed afresh, newest value first, with the same rounding.
double windowMean(const double *raw, int at, int period)
{
    double sum = 0.0;
    for (int k = 0; k < period; ++k)
        sum += raw[at - k];
    return sum / period;
}

} // namespace

QVector<double> StochasticOscillatorPlot::rawK() const
{
    const TACandles bars = inputSamples();
    const int n = bars.close.size();
    QVector<double> raw(n);
    for (int chunk = 0; chunk < n; chunk += kChunk)
        rawKOf(bars.close.constData(), chunk, std::min(chunk + kChunk, n), raw.data() + chunk);
    return raw;
}

void StochasticOscillatorPlot::calculateFrom(int from)
{
    const TACandles bars = inputSamples();
    const QVector<double> &closes = bars.close;
    const int n = closes.size();

    // Both smoothings are of the raw %K; %D is not a smoothing of %K Slow. A series no longer
    // than a window has no smoothing at all, as simpleMovingAverageFrom has it.
    const auto prepare = [n, from](QVector<double> *result, int period) {
        if (n <= period) {
            *result = QVector<double>();
            return n;
        }
        return std::max(prepareResult(result, n, from), period);
    };
    const int dFrom = prepare(&m_d, DPeriod);
    const int kFrom = prepare(&m_kSlow, KSmoothing);
    const int start = std::min(dFrom, kFrom);
    if (start >= n)
        return;

    const double *c = closes.constData();
    double *d = dFrom < n ? m_d.data() : nullptr;
    double *k = kFrom < n ? m_kSlow.data() : nullptr;
    double raw[kChunk + kReach];
    for (int chunk = start; chunk < n; chunk += kChunk) {
        const int end = std::min(chunk + kChunk, n);
        const int first = std::max(0, chunk - kReach);
        rawKOf(c, first, end, raw);
        // raw[i - first] is the raw %K of bar i.
        for (int i = chunk; i < end; ++i) {
            if (d && i >= dFrom)
                d[i] = windowMean(raw, i - first, DPeriod);
            if (k && i >= kFrom)
                k[i] = windowMean(raw, i - first, KSmoothing);
        }
    }
}

bool StochasticOscillatorPlot::updateAll()
{
    return recalculate();
}

void StochasticOscillatorPlot::recalculateSpecific(int from)
{
    calculateFrom(from);
}
