#pragma once

// The moving-average set drawn over the candles: exponential averages of the closes over 5,
// 21, 55 and 200 bars and a simple average of the opens over 8 bars. An overlay: its curves
// are attached and drawn by the price pane.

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

    QVector<Average> m_averages;
    // One result per average, in the same order; never resized after construction, so the
    // curves' bindings stay valid.
    std::vector<QVector<double>> m_results;
};
