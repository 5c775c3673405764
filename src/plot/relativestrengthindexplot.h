#pragma once

// Relative strength index of the closes over 14 bars with Wilder's smoothing of the average
// gain and loss. A pane of its own from 0 to 100 with lines at 70 and 30.

#include <QPen>
#include <QVector>

#include "plot/indicatorplot.h"
#include "plot/movingaverages.h"

class PlotCurve;
class PlotMarker;

class RelativeStrengthIndexPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    static constexpr int Period = 14;

    explicit RelativeStrengthIndexPlot(QWidget *parent = nullptr);
    ~RelativeStrengthIndexPlot() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;

    QVector<double> rsi() const { return m_rsi; }
    QList<PlotMarker *> markers() const { return m_markers; }

public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

protected:
    // After a live tick only the tail is brought up to date.
    void recalculateSpecific(int from) override;

private:
    void calculateFrom(int from);

    QPen m_rsiPen;
    PlotCurve *m_rsiCurve = nullptr;
    QList<PlotMarker *> m_markers;
    QVector<double> m_rsi;
    // The smoothed averages, kept so that a live tick continues from the previous bar.
    RecurrenceTail m_gainTail;
    RecurrenceTail m_lossTail;
};
