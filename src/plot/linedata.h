#pragma once

// Line series for the plotting library: one value per bar, the bar index (plus an offset) as
// x. The values are held as implicitly shared vectors, so handing a study's output or the
// chart's closes to a curve costs no copy, and samples are computed on the fly.
//
// The library asks a series for its size as an unsigned number; a window that would leave a
// negative count (an offset or start index beyond the values) reports 0 samples instead.

#include <QPointF>
#include <QRectF>
#include <QVariantMap>
#include <QVector>

#include <qwt_series_data.h>

class TACandles;

class AbstractLineData : public QwtSeriesData<QPointF>
{
public:
    AbstractLineData() = default;
    ~AbstractLineData() override;

    size_t size() const override = 0;
    QPointF sample(size_t i) const override = 0;
    // Only the vertical extent of the visible values is meaningful; see the .cpp.
    QRectF boundingRect() const override;
    // Remembers the visible x range (whole bars); the bounding rectangle follows it.
    void setRectOfInterest(const QRectF &rect) override;

    virtual double timeAt(int index) const;
    virtual void setSamples(const TACandles &candles) = 0;
    virtual QVariantMap valueMap(int index) const;
    virtual double valueAt(int index) const;
    // Half-open index ranges; values that are not numbers are skipped, 0 when nothing is left.
    virtual double maximum(int first, int end) const;
    virtual double minimum(int first, int end) const;
    virtual QPair<double, double> valueRange(int first, int end) const;
    // The x of values[0].
    virtual int offset() const;

    int firstVisibleIndex() const { return m_firstVisible; }
    int lastVisibleIndex() const { return m_lastVisible; }

protected:
    void invalidateBoundingRect() const;
    // The part of the values the series shows, as [first, end) value indexes. The base shows
    // them all.
    virtual int shownBegin() const;
    virtual int shownEnd() const;
    // (lowest, highest) over the given value indexes, intersected with the shown part; false
    // when no number is there.
    bool extremes(int first, int end, double *lowest, double *highest) const;

    QVector<double> m_values;
    QVector<double> m_times; // ms since the epoch; may be empty
    int m_firstVisible = 0;
    int m_lastVisible = 0;
};

// A window of the values placed at an x offset: sample i is drawn at x = offset + i with
// values[start + i]. The indicators hide the warm-up of an average by moving both the offset
// and the start to its length.
class LineData : public AbstractLineData
{
public:
    LineData();
    explicit LineData(const QVector<double> &values, int offset = 0, int endIndex = -1);
    ~LineData() override;

    size_t size() const override;
    QPointF sample(size_t i) const override;

    double timeAt(int index) const override;
    void setSamples(const TACandles &candles) override;
    QVariantMap valueMap(int x) const override;
    double valueAt(int x) const override;
    double maximum(int firstX, int endX) const override;
    double minimum(int firstX, int endX) const override;
    QPair<double, double> valueRange(int firstX, int endX) const override;
    int offset() const override;

    virtual void setValues(const QVector<double> &values);

    // The raw fields (offset() is the x of values[0], which differs once a start is set).
    int sampleOffset() const { return m_offset; }
    void setOffset(int offset);
    int startIndex() const { return m_start; }
    // A negative start is taken as 0: there are no values before the first.
    void setStartIndex(int start);
    int endIndex() const { return m_end; }
    void setEndIndex(int end);

    const QVector<double> &values() const { return m_values; }
    const QVector<double> &times() const { return m_times; }

protected:
    int shownBegin() const override;
    int shownEnd() const override;

    int m_offset = 0;
    int m_start = 0;
    int m_end = -1;
};

// The values read back to front: values[0] is the newest value and sits at the greatest x.
// Script studies produce their outputs newest first. The reversed order is kept once per
// change of the values, not per sample.
class ReverseLineData : public LineData
{
public:
    ReverseLineData();
    explicit ReverseLineData(const QVector<double> &values, int offset = 0, int endIndex = -1);
    ~ReverseLineData() override;

    void setSamples(const TACandles &candles) override;
    void setValues(const QVector<double> &values) override;
};
