#include "plot/movingaverageplot.h"

#include <QLocale>

#include "plot/builtinstudysupport.h"
#include "plot/joinparameters.h"
#include "plot/linedata.h"
#include "plot/movingaverages.h"
#include "plot/plotcurve.h"

namespace {

// Every set alive, to find the twins of one. Studies live on the GUI thread only.
QList<MovingAveragePlot *> &allSets()
{
    static QList<MovingAveragePlot *> sets;
    return sets;
}

// The averages read the opens and the closes only.
bool sameInput(const TACandles &a, const TACandles &b)
{
    return a.size() == b.size() && a.open.size() == b.open.size() && a.close.size() == b.close.size()
           && a.open.constData() == b.open.constData() && a.close.constData() == b.close.constData();
}

} // namespace

MovingAveragePlot::MovingAveragePlot(QWidget *parent)
    : IndicatorPlot(parent)
{
    allSets().append(this);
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

MovingAveragePlot::~MovingAveragePlot()
{
    allSets().removeOne(this);
}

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
    if (const MovingAveragePlot *twin = twinStandingFor(bars)) {
        // The same code on the same values: the twin's numbers are the ones this set would
        // compute, bit for bit. Element by element: the curves are bound to these vectors.
        for (size_t i = 0; i < m_results.size(); ++i)
            m_results[i] = twin->m_results[i];
        m_resultsLetGo = false;
        return;
    }
    letTwinsGo(bars);
    if (m_resultsLetGo) {
        // Nothing is held to continue from.
        from = 0;
        m_resultsLetGo = false;
    }
    for (int i = 0; i < m_averages.size(); ++i) {
        const Average &average = m_averages.at(i);
        const QVector<double> &values = average.source == 1 ? bars.open : bars.close;
        movingAverageFrom(values, average.period, average.type, &m_results[size_t(i)], from);
    }
}

MovingAveragePlot *MovingAveragePlot::twinStandingFor(const TACandles &bars) const
{
    if (bars.size() == 0)
        return nullptr;
    for (MovingAveragePlot *set : qAsConst(allSets())) {
        if (set != this && set->hasCalculated() && !set->isInputChanged() && !set->m_resultsLetGo
            && set->m_results.size() == m_results.size() && sameInput(set->inputSamples(), bars))
            return set;
    }
    return nullptr;
}

void MovingAveragePlot::letTwinsGo(const TACandles &bars)
{
    const auto shares = [this](const MovingAveragePlot *set) {
        for (size_t i = 0; i < m_results.size() && i < set->m_results.size(); ++i) {
            if (!m_results[i].isEmpty() && m_results[i].constData() == set->m_results[i].constData())
                return true;
        }
        return false;
    };
    // Only a set that recalculates for the same bars lets go: one that follows the same series
    // (the same notification reaches it), or one already handed these very bars. Any other
    // keeps what it shows, and this write copies.
    const auto recalculatesToo = [this, &bars](const MovingAveragePlot *set) {
        return (barSeries() && set->barSeries() == barSeries()) || sameInput(set->inputSamples(), bars);
    };
    for (MovingAveragePlot *set : qAsConst(allSets())) {
        if (set == this || !shares(set) || !recalculatesToo(set))
            continue;
        set->releaseLineResults();
        for (QVector<double> &result : set->m_results)
            result = QVector<double>();
        set->m_resultsLetGo = true;
    }
}
