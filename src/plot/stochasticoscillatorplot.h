#pragma once

// Stochastic oscillator of the closes: where the close stands between the lowest and the
// highest close of the last 8 bars (raw %K, in percent), shown smoothed over 3 bars (%D)
// and over 5 bars (%K Slow), both taken of the raw %K. A pane of its own from 0 to 100 with
// lines at 80 and 20.
//
// No curve shows the raw %K, so it is not kept: each pass computes it for the bars it
// smooths plus the few before them that the smoothing windows reach back to, which a live
// tick makes a handful of bars.

#include <QPen>
#include <QVector>

#include "plot/indicatorplot.h"

class PlotCurve;
class PlotMarker;

class StochasticOscillatorPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    static constexpr int KPeriod = 8;
    static constexpr int DPeriod = 3;
    static constexpr int KSmoothing = 5;

    explicit StochasticOscillatorPlot(QWidget *parent = nullptr);
    ~StochasticOscillatorPlot() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;

    // The raw %K of the current bars, computed when asked (zeros before bar KPeriod).
    QVector<double> rawK() const;
    QVector<double> d() const { return m_d; }
    QVector<double> kSlow() const { return m_kSlow; }
    QList<PlotMarker *> markers() const { return m_markers; }

public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

protected:
    // After a live tick only the tail is brought up to date.
    void recalculateSpecific(int from) override;

private:
    void calculateFrom(int from);

    QPen m_kSlowPen;
    QPen m_dPen;
    PlotCurve *m_kSlowCurve = nullptr;
    PlotCurve *m_dCurve = nullptr;
    QList<PlotMarker *> m_markers;
    QVector<double> m_d;
    QVector<double> m_kSlow;
};
