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
    const TACandles bars = inputSamples();
    const QVector<double> &closes = bars.close;
    const int n = closes.size();
    constexpr int p = Period;
    if (n < p + 1) {
        m_rsi = QVector<double>();
        m_averageGain = QVector<double>();
        m_averageLoss = QVector<double>();
        return;
    }
    // The three vectors always have the same length, so they start over together.
    if (m_averageGain.size() != m_rsi.size() || m_averageLoss.size() != m_rsi.size())
        from = 0;
    from = prepareResult(&m_rsi, n, from);
    prepareResult(&m_averageGain, n, from);
    prepareResult(&m_averageLoss, n, from);

    const double *c = closes.constData();
    double *gain = m_averageGain.data();
    double *loss = m_averageLoss.data();
    int next = from;
    if (from <= p) {
        // The change into bar 0 counts as none.
        double gains = 0.0;
        double losses = 0.0;
        for (int j = 1; j <= p; ++j) {
            const double d = c[j] - c[j - 1];
            if (d > 0.0)
                gains += d;
            else if (d < 0.0)
                losses += -d;
        }
        gain[p] = gains / p;
        loss[p] = losses / p;
        next = p + 1;
    }
    for (int i = next; i < n; ++i) {
        const double d = c[i] - c[i - 1];
        const double g = d > 0.0 ? d : 0.0;
        const double l = d < 0.0 ? -d : 0.0;
        gain[i] = (gain[i - 1] * (p - 1) + g) / p;
        loss[i] = (loss[i - 1] * (p - 1) + l) / p;
    }
    // No loss gives 100; no gain and no loss a value that is not a number.
    double *rsi = m_rsi.data();
    for (int i = std::max(from, p); i < n; ++i)
        rsi[i] = 100.0 - 100.0 / (gain[i] / loss[i] + 1.0);
}

bool RelativeStrengthIndexPlot::updateAll()
{
    return recalculate();
}

void RelativeStrengthIndexPlot::recalculateSpecific(int from)
{
    calculateFrom(from);
}
