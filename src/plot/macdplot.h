#pragma once

// Moving average convergence/divergence of the closes: the difference of the 12- and the
// 26-bar exponential averages, its 9-bar simple average as the signal line, and the
// difference of the two as a histogram. A pane of its own whose value axis follows the
// visible values.

#include <QPen>
#include <QVector>

#include "plot/indicatorplot.h"
#include "plot/movingaverages.h"

class PlotCurve;

class MacdPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    static constexpr int FastPeriod = 12;
    static constexpr int SlowPeriod = 26;
    static constexpr int SignalPeriod = 9;

    explicit MacdPlot(QWidget *parent = nullptr);
    ~MacdPlot() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;
    QVector<double> macd() const { return m_macd; }
    QVector<double> signal() const { return m_signal; }
    QVector<double> histogram() const { return m_histogram; }

public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

protected:
    // After a live tick only the tail of the averages is brought up to date.
    void recalculateSpecific(int from) override;

private:
    void calculateFrom(int from);

    QPen m_macdPen;
    QPen m_signalPen;
    QPen m_histogramPen;
    PlotCurve *m_macdCurve = nullptr;
    PlotCurve *m_signalCurve = nullptr;
    PlotCurve *m_histogramCurve = nullptr;
    RecurrenceTail m_fastTail;
    RecurrenceTail m_slowTail;
    QVector<double> m_macd;
    QVector<double> m_signal;
    QVector<double> m_histogram;
};
