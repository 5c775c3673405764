#pragma once

// The price pane draws its bars through one study: a series adapter over the chart's
// TACandles (the bar index as x) paired with the plot item that draws it. The pane attaches
// the item; the study owns it and frees it with itself.

#include <QPair>
#include <QVariantMap>

#include "core/chartcolorscheme.h"

class QwtPlotItem;
class TACandles;
class AbstractBarData;
class LineData;
class PlotCurve;
class PlotTradingCurve;

class AbstractStudy
{
public:
    AbstractStudy();
    virtual ~AbstractStudy();

    AbstractStudy(const AbstractStudy &) = delete;
    AbstractStudy &operator=(const AbstractStudy &) = delete;

    // (lowest, highest) price over the bars [first, end).
    virtual QPair<double, double> valueRange(int first, int end) const = 0;
    // Bar time in ms since the epoch.
    virtual double timeAt(int index) const = 0;
    virtual int size() const = 0;
    virtual bool isBar() const = 0;
    virtual QVariantMap valueMap(int index) const = 0;
    virtual void setSamples(const TACandles &candles) = 0;
    virtual QwtPlotItem *plotItem() const = 0;
    // The base stores the scheme.
    virtual void setColorScheme(const ChartColorScheme &scheme);
    // The base does nothing.
    virtual void setStyle(int style);
    virtual int lastIndex() const;

    ChartColorScheme colorScheme() const { return m_colorScheme; }

private:
    ChartColorScheme m_colorScheme;
};

class AbstractBarStudy : public AbstractStudy
{
public:
    // False for an index outside the item's samples.
    virtual bool ohlcAt(int index, double *open, double *high, double *low, double *close) const = 0;
};

class AbstractTickStudy : public AbstractStudy
{
public:
    // 0 for an index outside the item's samples.
    virtual double valueAt(int index) const = 0;
};

// The chart's bars as candles (or the other bar symbols, by style).
class CandleStudy : public AbstractBarStudy
{
public:
    CandleStudy();
    ~CandleStudy() override;

    QPair<double, double> valueRange(int first, int end) const override;
    double timeAt(int index) const override;
    int size() const override;
    bool isBar() const override;
    QVariantMap valueMap(int index) const override;
    void setSamples(const TACandles &candles) override;
    QwtPlotItem *plotItem() const override;
    void setColorScheme(const ChartColorScheme &scheme) override;
    // A symbol style of PlotTradingCurve; -1 draws nothing.
    void setStyle(int style) override;
    bool ohlcAt(int index, double *open, double *high, double *low, double *close) const override;

    PlotTradingCurve *tradingCurve() const { return m_item; }
    AbstractBarData *barData() const { return m_data; }

protected:
    // Replaces the adapter (before the item has received it), freeing the previous one.
    void setBarData(AbstractBarData *data);

private:
    PlotTradingCurve *m_item = nullptr;
    AbstractBarData *m_data = nullptr;
    bool m_itemOwnsData = false;
};

// The Heikin-Ashi transform of the bars, drawn as candles.
class HeikinAshiStudy : public CandleStudy
{
public:
    HeikinAshiStudy();
    ~HeikinAshiStudy() override;
};

// The closes as a line (the line chart types).
class PointStudy : public AbstractTickStudy
{
public:
    PointStudy();
    ~PointStudy() override;

    QPair<double, double> valueRange(int first, int end) const override;
    double timeAt(int index) const override;
    int size() const override;
    bool isBar() const override;
    QVariantMap valueMap(int index) const override;
    void setSamples(const TACandles &candles) override;
    QwtPlotItem *plotItem() const override;
    void setColorScheme(const ChartColorScheme &scheme) override;
    // A curve style of PlotCurve.
    void setStyle(int style) override;
    double valueAt(int index) const override;

    PlotCurve *curve() const { return m_item; }
    LineData *lineData() const { return m_data; }

private:
    PlotCurve *m_item = nullptr;
    LineData *m_data = nullptr;
    bool m_itemOwnsData = false;
};
