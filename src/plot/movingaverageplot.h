#pragma once

// The moving-average set drawn over the candles: exponential averages of the closes over 5,
// 21, 55 and 200 bars and a simple average of the opens over 8 bars. An overlay: its curves
// are attached and drawn by the price pane.
//
// The set has no settings, so two of them on the same bars (a chart with the set twice, or
// once over the candles and once in a pane) compute the same numbers: the second one takes the
// first one's results, implicitly shared, instead of five more columns as long as the bars.
// Before a set writes its results in place (a live tick), the sets sharing them let go of
// them, so the write copies nothing; each set still recalculates on its own notification and
// takes the results again from the one that already stands for its bars.

#include <QPen>
#include <QVector>

#include <vector>

#include "plot/indicatorplot.h"

class PlotCurve;

class MovingAveragePlot : public IndicatorPlot
{
    Q_OBJECT

public:
    explicit MovingAveragePlot(QWidget *parent = nullptr);
    ~MovingAveragePlot() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;

public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

protected:
    // After a live tick only the tails of the averages are brought up to date.
    void recalculateSpecific(int from) override;

private:
    struct Average
    {
        int period;
        int type;   // 0 simple, 1 exponential
        int source; // 0 closes, 1 opens
        QPen pen;
        PlotCurve *curve;
    };

    // Brings the averages up to date from bar `from` (0: everything).
    void calculateFrom(int from);
    // Another set whose results stand for exactly these bars (the same opens and closes, not
    // changed since it calculated), or null.
    MovingAveragePlot *twinStandingFor(const TACandles &bars) const;
    // The other sets that share this one's results and will recalculate for `bars` let go of
    // them (curves included), so that this set writes them in place.
    void letTwinsGo(const TACandles &bars);

    QVector<Average> m_averages;
    // One result per average, in the same order; never resized after construction, so the
    // curves' bindings stay valid.
    std::vector<QVector<double>> m_results;
    // The results were let go of for a twin's write: they stand for nothing until the next
    // calculation.
    bool m_resultsLetGo = false;
};
