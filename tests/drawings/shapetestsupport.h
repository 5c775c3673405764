#pragma once

// What the tests of the shapes, measuring tools, patterns and waves share: a pane with the
// drawing tools, bars with chosen prices, and painting one drawing into a picture.

#include <QImage>
#include <QPainter>

#include <memory>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtestsupport.h"
#include "drawings/drawingtools.h"
#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"

namespace drawingtest {

// A pane of the given kind (QTAChartPlot or the price pane) with 50 hourly bars and the
// drawing tools.
template <typename PaneType = QTAChartPlot>
struct DrawingPane
{
    std::unique_ptr<PaneType> plot = std::make_unique<PaneType>();
    explicit DrawingPane(const QSharedPointer<TACandles> &bars = hourlyBars(50))
    {
        plot->setCandles(bars);
        installDrawingTools(plot.get());
    }
    DrawingFactory *factory() const { return qobject_cast<DrawingFactory *>(plot->drawingFactory()); }
    const TACandles &bars() const { return *plot->candles(); }
};

// Bars `interval` ms apart from kFirstBar, one per (low, high, close).
struct BarPrices
{
    double low;
    double high;
    double close;
};
inline QSharedPointer<TACandles> pricedBars(const QVector<BarPrices> &prices, double interval = kHour)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < prices.size(); ++i) {
        TACandle bar;
        bar.low = prices.at(i).low;
        bar.high = prices.at(i).high;
        bar.open = bar.close = prices.at(i).close;
        bar.timestamp = kFirstBar + i * interval;
        bars->append(bar);
    }
    return bars;
}

// Bar positions 0-100 onto 0-1000 px, values 0-10 onto 500-0 px.
inline QwtScaleMap barMap()
{
    return scaleMap(0, 100, 0, 1000);
}
inline QwtScaleMap valueMap()
{
    return scaleMap(0, 10, 500, 0);
}

// The drawing painted alone on white over the canvas 0-1000 x 0-500 with these maps.
inline QImage paintAlone(const QwtPlotItem &item, const QwtScaleMap &xMap = barMap(),
                         const QwtScaleMap &yMap = valueMap())
{
    QImage image(1000, 500, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item.draw(&painter, xMap, yMap, QRectF(0, 0, 1000, 500));
    return image;
}

} // namespace drawingtest
