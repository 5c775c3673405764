#include "plot/movingaverageplot.h"

#include <QLocale>

#include "plot/autoreplotguard.h"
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
}

void MovingAveragePlot::calculateFrom(int from)
{
    const TACandles bars = inputSamples();
    // The curves belong to the price pane once it shows them: it repaints once for all.
    QwtPlot *pane = m_averages.first().curve->plot();
    AutoReplotGuard guard(pane, pane != this);
    for (const Average &average : qAsConst(m_averages)) {
        const QVector<double> &values = average.source == 1 ? bars.open : bars.close;
        LineData *line = builtinstudy::lineDataOf(average.curve);
        if (from <= 0 || !line) {
            average.curve->setData(builtinstudy::lineData(movingAverage(values, average.period, average.type),
                                                          average.period));
            continue;
        }
        // The line series lets go of its values for the edit, so the tail is rewritten in
        // place rather than copied.
        QVector<double> result = line->values();
        line->setValues(QVector<double>());
        movingAverageFrom(values, average.period, average.type, &result, from);
        line->setValues(result);
        average.curve->itemChanged();
    }
}

bool MovingAveragePlot::updateAll()
{
    if (refreshNeeded(false) == Refresh::Nothing)
        return true;
    setDirty(false);
    calculate();
    markCalculated();
    emit dataChanged();
    return true;
}

bool MovingAveragePlot::update(bool refreshLast)
{
    int from = 0;
    switch (refreshNeeded(refreshLast, &from)) {
    case Refresh::Nothing:
        return true;
    case Refresh::All:
        return updateAll();
    case Refresh::Tail:
        break;
    }
    calculateFrom(from);
    markCalculated();
    emitDataChangedInRange(from, size() - 1);
    return true;
}
