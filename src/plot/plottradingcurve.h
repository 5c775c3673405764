#pragma once

// The bar item of the price pane: the library's trading curve with the chart types' own
// symbol styles and the colours of the chart's colour scheme. It paints only the bars that
// fall inside the visible time range, however long the series is.

#include <QString>

#include <qwt_plot_tradingcurve.h>

#include "core/chartcolorscheme.h"
#include "plot/plotitemtypes.h"

class PlotTradingCurve : public QwtPlotTradingCurve
{
public:
    // Symbol styles beyond the library's bar (0) and candlestick (1).
    enum OwnSymbolStyle {
        Candlestick = 101,       // direction pen, rising or falling brush
        CandlestickTrend = 102,  // coloured by the move from the previous close
        HollowCandlestick = 103, // rising bars hollow
        OhlcBar = 104,
        OpenCloseLine = 105,
        HlcBar = 106,
        HlBar = 107,
        RealBody = 108
    };

    static constexpr int Rtti = PlotItemType::TradingCurve;

    explicit PlotTradingCurve(const QString &title = QString());
    ~PlotTradingCurve() override;

    int rtti() const override;

    // Symbol pen from pen role 3, rising bars brush role 0, falling bars brush role 1.
    // Nothing happens for the scheme already applied.
    void setColorScheme(const ChartColorScheme &scheme);
    ChartColorScheme colorScheme() const { return m_colorScheme; }

    // The library keeps the series store of a trading curve private; these read it.
    const QwtSeriesData<QwtOHLCSample> *series() const;
    size_t sampleCount() const;
    // The all-zero sample outside the series.
    QwtOHLCSample barSample(int index) const;

protected:
    void drawSymbols(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect, int from, int to) const override;

    // `s` in screen coordinates, `plotSample` as the series gives it.
    void drawOwnSymbol(QPainter *painter, int style, const QwtOHLCSample &s, Qt::Orientation orientation,
                       bool inverted, double width, int index, const QwtOHLCSample &plotSample) const;

private:
    ChartColorScheme m_colorScheme;
};
