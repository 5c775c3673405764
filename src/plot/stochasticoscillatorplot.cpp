#include "plot/stochasticoscillatorplot.h"

#include <QLocale>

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

void StochasticOscillatorPlot::calculateFrom(int from)
{
    const TACandles bars = inputSamples();
    const QVector<double> &closes = bars.close;
    const int n = closes.size();

    from = prepareResult(&m_rawK, n, from);
    const int first = std::max(from, KPeriod);
    // The extremes are those of the closes, not of the highs and lows. A chunk of bars at a
    // time keeps them in the cache.
    constexpr int kChunk = 4096;
    double lowest[kChunk];
    double highest[kChunk];
    const double *c = closes.constData();
    double *r = first < n ? m_rawK.data() : nullptr;
    for (int chunk = first; chunk < n; chunk += kChunk) {
        const int end = std::min(chunk + kChunk, n);
        windowLowest(c, end, KPeriod, chunk, lowest);
        windowHighest(c, end, KPeriod, chunk, highest);
        for (int i = chunk; i < end; ++i) {
            const double lo = lowest[i - chunk];
            const double hi = highest[i - chunk];
            // No spread in the window gives a value that is not a number.
            r[i] = (c[i] - lo) / (hi - lo) * 100.0;
        }
    }

    // Both smoothings are of the raw %K; %D is not a smoothing of %K Slow.
    simpleMovingAverageFrom(m_rawK, DPeriod, &m_d, from);
    simpleMovingAverageFrom(m_rawK, KSmoothing, &m_kSlow, from);
}

bool StochasticOscillatorPlot::updateAll()
{
    return recalculate();
}

void StochasticOscillatorPlot::recalculateSpecific(int from)
{
    calculateFrom(from);
}
