#pragma once

// Bar series for the plotting library: the chart's bars with the bar index as the sample's
// time. The price series are implicitly shared with the chart's TACandles (the Heikin-Ashi
// series builds its own once per change of the bars); samples are computed on the fly.

#include <QPair>
#include <QRectF>
#include <QVariantMap>
#include <QVector>

#include <qwt_samples.h>
#include <qwt_series_data.h>

class TACandles;

class AbstractBarData : public QwtSeriesData<QwtOHLCSample>
{
public:
    AbstractBarData() = default;
    ~AbstractBarData() override;

    size_t size() const override;
    // A bar with a price that is not a number gives the all-zero sample.
    QwtOHLCSample sample(size_t i) const override;
    // Only the vertical extent of the visible bars is meaningful; see the .cpp.
    QRectF boundingRect() const override;
    // Remembers the visible x range (whole bars); the bounding rectangle follows it.
    void setRectOfInterest(const QRectF &rect) override;

    virtual double timeAt(int index) const;
    virtual void setSamples(const TACandles &candles) = 0;
    virtual QVariantMap valueMap(int index) const;
    // Half-open index ranges; values that are not numbers are skipped, 0 when nothing is left.
    virtual double maximum(int first, int end) const;
    virtual double minimum(int first, int end) const;
    virtual QPair<double, double> valueRange(int first, int end) const;

    int firstVisibleIndex() const { return m_firstVisible; }
    int lastVisibleIndex() const { return m_lastVisible; }
    bool skipInvalid() const { return m_skipInvalid; }

    const QVector<double> &open() const { return m_open; }
    const QVector<double> &high() const { return m_high; }
    const QVector<double> &low() const { return m_low; }
    const QVector<double> &close() const { return m_close; }
    const QVector<double> &timestamp() const { return m_timestamp; }
    const QVector<double> &volume() const { return m_volume; }

protected:
    void invalidateBoundingRect() const;

    QVector<double> m_open;
    QVector<double> m_high;
    QVector<double> m_low;
    QVector<double> m_close;
    QVector<double> m_timestamp;
    QVector<double> m_volume;
    int m_firstVisible = 0;
    int m_lastVisible = 0;
    bool m_skipInvalid = true;
};

// The chart's bars as they are.
class CandlestickData : public AbstractBarData
{
public:
    CandlestickData() = default;
    ~CandlestickData() override;

    void setSamples(const TACandles &candles) override;
};

// The Heikin-Ashi transform of the chart's bars, computed in one pass per change of the bars.
class HeikinAshiData : public AbstractBarData
{
public:
    HeikinAshiData() = default;
    ~HeikinAshiData() override;

    void setSamples(const TACandles &candles) override;
};
