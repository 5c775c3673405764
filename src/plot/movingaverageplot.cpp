#include "plot/movingaverageplot.h"

#include <QLocale>

#include "plot/builtinstudysupport.h"
#include "plot/joinparameters.h"
#include "plot/linedata.h"
#include "plot/movingaverages.h"
#include "plot/plotcurve.h"

MovingAveragePlot::MovingAveragePlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    setFlag(Overlay);

    const QLocale loc = locale();
    const QString emaTitle = tr("EMA (%1)");
    const QString smaTitle = tr("SMA (%1)");
    auto average = [&](int period, int type, int source, const QColor &color, const QString &title) {
        const QPen pen = builtinstudy::pen(color);
        PlotCurve *curve = builtinstudy::createCurve(title, pen, QwtPlotCurve::Lines);
        appendCurve(curve);
        m_averages.append(Average{period, type, source, pen, curve});
    };
    average(5, 1, 0, QColor(0x80, 0x00, 0x00), emaTitle.arg(loc.toString(5)));
    average(8, 0, 1, QColor(0x00, 0x00, 0x00),
            smaTitle.arg(joinParameters({loc.toString(8), tr("Open")}, loc)));
    average(21, 1, 0, QColor(0xff, 0x00, 0x00), emaTitle.arg(loc.toString(21)));
    average(55, 1, 0, QColor(0x00, 0x00, 0xff), emaTitle.arg(loc.toString(55)));
    average(200, 1, 0, QColor(0x00, 0x80, 0x00), emaTitle.arg(loc.toString(200)));

    m_results.resize(size_t(m_averages.size()));
    for (int i = 0; i < m_averages.size(); ++i)
        bindResult(m_averages.at(i).curve, &m_results[size_t(i)], m_averages.at(i).period);

    setDisplayName(tr("EMA (%1), SMA (%2)").arg(builtinstudy::numbers(loc, {5, 21, 55, 200}), loc.toString(8)),
                   false);
}

MovingAveragePlot::~MovingAveragePlot() = default;

QString MovingAveragePlot::indicatorName() const
{
    return QStringLiteral("MA");
}

QString MovingAveragePlot::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters MovingAveragePlot::parameters() const
{
    return cxta::IndicatorParameters();
}

void MovingAveragePlot::calculate()
{
    calculateFrom(0);
    publishResults(0);
}

bool MovingAveragePlot::updateAll()
{
    return recalculate();
}

void MovingAveragePlot::recalculateSpecific(int from)
{
    calculateFrom(from);
}

void MovingAveragePlot::calculateFrom(int from)
{
    const TACandles bars = inputSamples();
    for (int i = 0; i < m_averages.size(); ++i) {
        const Average &average = m_averages.at(i);
        const QVector<double> &values = average.source == 1 ? bars.open : bars.close;
        movingAverageFrom(values, average.period, average.type, &m_results[size_t(i)], from);
    }
}
