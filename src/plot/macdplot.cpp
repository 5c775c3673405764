#include "plot/macdplot.h"

#include <QBrush>
#include <QLocale>

#include "plot/builtinstudysupport.h"
#include "plot/linedata.h"
#include "plot/movingaverages.h"
#include "plot/plotcurve.h"

namespace {

// The MACD line has values once both averages have.
constexpr int kStart = MacdPlot::SlowPeriod;
// The signal line once its window lies wholly on them.
constexpr int kSignalStart = kStart + MacdPlot::SignalPeriod;

} // namespace

MacdPlot::MacdPlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    setFlag(FitValueAxis);

    m_macdPen = builtinstudy::pen(QColor(0xff, 0x6a, 0x00), Qt::DashLine);
    m_signalPen = builtinstudy::pen(QColor(0x00, 0x94, 0xff));
    m_histogramPen = builtinstudy::pen(QColor(0xff, 0x00, 0x6e));

    m_macdCurve = builtinstudy::createCurve(tr("MACD"), m_macdPen, QwtPlotCurve::Lines);
    m_signalCurve = builtinstudy::createCurve(tr("Signal Line"), m_signalPen, QwtPlotCurve::Lines);
    m_histogramCurve = builtinstudy::createCurve(tr("MACD Histogram"), m_histogramPen, QwtPlotCurve::Steps);
    QColor fill(0xff, 0x00, 0x6e);
    fill.setAlpha(155);
    m_histogramCurve->setBrush(QBrush(fill, Qt::SolidPattern));
    for (PlotCurve *curve : {m_macdCurve, m_signalCurve, m_histogramCurve}) {
        appendCurve(curve);
        curve->attach(this);
        curve->setVisible(true);
    }
    bindResult(m_macdCurve, &m_macd, kStart);
    bindResult(m_signalCurve, &m_signal, kSignalStart);
    bindResult(m_histogramCurve, &m_histogram, kSignalStart);

    const QLocale loc = locale();
    setDisplayName(tr("MACD (%1)").arg(builtinstudy::numbers(loc, {FastPeriod, SlowPeriod, SignalPeriod})), false);
    setDisplayDigits(4);
}

MacdPlot::~MacdPlot() = default;

QString MacdPlot::indicatorName() const
{
    return QStringLiteral("MACD");
}

QString MacdPlot::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters MacdPlot::parameters() const
{
    return cxta::IndicatorParameters();
}

void MacdPlot::calculate()
{
    calculateFrom(0);
}

void MacdPlot::calculateFrom(int from)
{
    const TACandles bars = inputSamples();
    const QVector<double> &closes = bars.close;
    const int n = closes.size();

    // The two averages run straight into the MACD line (the fast one written, the slow one
    // taken off), keeping only their last values for the next tick: no bar needs them again.
    const int macdFrom = prepareResult(&m_macd, n, from);
    if (n > kStart) {
        const double *c = closes.constData();
        double *m = m_macd.data();
        const int first = std::max(macdFrom, kStart);
        exponentialMovingAverageTail(c, n, FastPeriod, &m_fastTail, macdFrom, [m, first](int i, double fast) {
            if (i >= first)
                m[i] = fast;
        });
        exponentialMovingAverageTail(c, n, SlowPeriod, &m_slowTail, macdFrom, [m, first](int i, double slow) {
            if (i >= first)
                m[i] -= slow;
        });
    } else {
        m_fastTail.clear();
        m_slowTail.clear();
    }

    // The leading zeros of the MACD line are part of the signal's first windows.
    simpleMovingAverageFrom(m_macd, SignalPeriod, &m_signal, from);

    const int histogramFrom = prepareResult(&m_histogram, n, from);
    if (n > kStart) {
        const double *m = m_macd.constData();
        const double *s = m_signal.constData();
        double *h = m_histogram.data();
        for (int i = std::max(histogramFrom, kStart); i < n; ++i)
            h[i] = m[i] - s[i];
    }
}

bool MacdPlot::updateAll()
{
    return recalculate();
}

void MacdPlot::recalculateSpecific(int from)
{
    calculateFrom(from);
}
