#pragma once

// Ichimoku cloud over the candles: the conversion (9 bars) and base (26 bars) lines as the
// midpoints of the highest high and lowest low, the two leading spans shifted 26 bars ahead
// with the cloud between them, and the closes shifted 26 bars back. An overlay: the price
// pane attaches its curves and is handed the cloud as a shared item.
//
// It recomputes only while dirty, that is after its bars were replaced or extended (the
// series it follows marks it so); live ticks inside the last bar leave it as it is.

#include <QPen>
#include <QSharedPointer>
#include <QVector>

#include "plot/indicatorplot.h"

class QwtPlotIntervalCurve;
class PlotCurve;

class IchimokuStudy : public IndicatorPlot
{
    Q_OBJECT

public:
    static constexpr int TenkanPeriod = 9;
    static constexpr int KijunPeriod = 26;
    static constexpr int SenkouPeriod = 52;
    static constexpr int Shift = 26;

    explicit IchimokuStudy(QWidget *parent = nullptr);
    ~IchimokuStudy() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;

    QwtPlotIntervalCurve *cloud() const;

    // Midpoint of the highest high and the lowest low of the last `period` bars, from bar
    // `period` on (zeros before); empty when there are `period` bars or fewer.
    static QVector<double> midpoints(const TACandles &bars, int period);

public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

protected:
    bool recalculatesOnlyWhileDirty() const override { return true; }

private:
    QPen m_tenkanPen;
    QPen m_kijunPen;
    QPen m_spanAPen;
    QPen m_spanBPen;
    QPen m_chikouPen;
    PlotCurve *m_tenkanCurve = nullptr;
    PlotCurve *m_kijunCurve = nullptr;
    PlotCurve *m_spanACurve = nullptr;
    PlotCurve *m_spanBCurve = nullptr;
    PlotCurve *m_chikouCurve = nullptr;
    QSharedPointer<QwtPlotItem> m_cloud;
};
