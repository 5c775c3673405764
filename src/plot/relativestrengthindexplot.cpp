/*
 * Computes a relative strength index from the closes and shows it as a curve on a fixed scale with
 * two horizontal markers. Full and partial recalculation both end in calculateFrom(), which fills
 * m_rsi, the result bound to the curve. The two tails carry the average gain and loss between
 * calls, so that an update can continue without reading all bars again.
 */
#include "plot/relativestrengthindexplot.h"

#include <QLocale>

#include "plot/builtinstudysupport.h"
#include "plot/linedata.h"
#include "plot/movingaverages.h"
#include "plot/panedrawingfactory.h"
#include "plot/plotcurve.h"

RelativeStrengthIndexPlot::RelativeStrengthIndexPlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_rsiPen = builtinstudy::pen(QColor(0x00, 0x94, 0xff));
    const QString title = tr("RSI (%1)").arg(builtinstudy::numbers(locale(), {Period}));
    m_rsiCurve = builtinstudy::createCurve(title, m_rsiPen, QwtPlotCurve::Lines);
    appendCurve(m_rsiCurve);
    m_rsiCurve->attach(this);
    m_rsiCurve->setVisible(true);
    bindResult(m_rsiCurve, &m_rsi, Period);

    // The scale can be fixed because gain and loss are never negative, which keeps 100 - 100 /
    // (gain / loss + 1) between 0 and 100.
    setAxisScale(yRight, 0.0, 100.0);
    const QPen markerPen(QColor(QStringLiteral("gray")), 2.0, Qt::SolidLine);
    for (double value : {70.0, 30.0})
        m_markers.append(drawingFactory()->createHLineMarker(value, markerPen, QString()));

    setDisplayName(title, false);
    setDisplayDigits(2);
}

RelativeStrengthIndexPlot::~RelativeStrengthIndexPlot() = default;

QString RelativeStrengthIndexPlot::indicatorName() const
{
    return QStringLiteral("RSI");
}

QString RelativeStrengthIndexPlot::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters RelativeStrengthIndexPlot::parameters() const
{
    return cxta::IndicatorParameters();
}

void RelativeStrengthIndexPlot::calculate()
{
    calculateFrom(0);
}

void RelativeStrengthIndexPlot::calculateFrom(int from)
{
    // Has to live until the end of the method: closes and c point into it.
    const TACandles bars = inputSamples();
    const QVector<double> &closes = bars.close;
    const int n = closes.size();
    constexpr int p = Period;
    // p changes need p + 1 closes. With fewer, the tails are cleared along with the result, so no
    // later call resumes from old averages.
    if (n < p + 1) {
        m_rsi = QVector<double>();
        m_gainTail.clear();
        m_lossTail.clear();
        return;
    }
    from = prepareResult(&m_rsi, n, from);
    // Wilder's averages are kept only as their last values: a tick continues them from the
    // bar before it, anything else starts them over at bar p.
    int next = m_gainTail.resumeAt(from, p, n);
    // One index drives both averages, so they must resume at the same bar; if they disagree, both
    // start over.
    if (m_lossTail.resumeAt(from, p, n) != next)
        next = p;
    m_gainTail.begin(next, n);
    m_lossTail.begin(next, n);

    const double *c = closes.constData();
    double gain = 0.0;
    double loss = 0.0;
    const bool restarted = next <= p;
    if (restarted) {
        // The change into bar 0 counts as none.
        double gains = 0.0;
        double losses = 0.0;
        // The plain mean of the first p changes seeds the averages, so the first value stands at
        // bar p and smoothing begins at p + 1.
        for (int j = 1; j <= p; ++j) {
            const double d = c[j] - c[j - 1];
            if (d > 0.0)
                gains += d;
            else if (d < 0.0)
                losses += -d;
        }
        gain = gains / p;
        loss = losses / p;
        next = p + 1;
    } else {
        gain = m_gainTail.at(next - 1);
        loss = m_lossTail.at(next - 1);
    }
    // No loss gives 100; no gain and no loss a value that is not a number.
    double *rsi = m_rsi.data();
    const auto put = [&](int i) {
        m_gainTail.put(i, gain);
        m_lossTail.put(i, loss);
        // The averages may resume or restart before the requested bar; values ahead of it are left
        // as they are. A gain of 3 against a loss of 1 gives 100 - 100 / 4 = 75.
        if (i >= from)
            rsi[i] = 100.0 - 100.0 / (gain / loss + 1.0);
    };
    if (restarted)
        put(p);
    for (int i = next; i < n; ++i) {
        const double d = c[i] - c[i - 1];
        const double g = d > 0.0 ? d : 0.0;
        const double l = d < 0.0 ? -d : 0.0;
        // Each average keeps p - 1 parts of itself and takes one part of the new change. If p were
        // 14, a gain of 1.0 and a rise of 2.4 would give (13 + 2.4) / 14 = 1.1, while a loss of
        // 0.7 would fade to 0.65.
        gain = (gain * (p - 1) + g) / p;
        loss = (loss * (p - 1) + l) / p;
        put(i);
    }
}

bool RelativeStrengthIndexPlot::updateAll()
{
    return recalculate();
}

void RelativeStrengthIndexPlot::recalculateSpecific(int from)
{
    calculateFrom(from);
}
