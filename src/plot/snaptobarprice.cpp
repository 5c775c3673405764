#include "plot/snaptobarprice.h"

#include <QObject>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "core/chartmagnet.h"
#include "marketdata/tacandles.h"
#include "plot/chartpane.h"
#include "plot/seriesindex.h"

namespace {

// How close, in pixels on the value axis, a price must be to take the point.
constexpr double kSnapPixels = 16.0;

} // namespace

QPointF snapToBarPrice(const QPointF &point, const QObject *pane)
{
    if (!chartMagnetEnabled())
        return point;

    const int bar = seriesindex::roundHalfUp(point.x());
    const QPointF onBar(bar, point.y());

    // Only the price pane shows the bars' prices; on other panes a price would mean nothing.
    const ChartPane *chartPane = ChartPane::of(pane);
    const auto *plot = qobject_cast<const QwtPlot *>(pane);
    if (!chartPane || !plot || !chartPane->isPricePane())
        return onBar;
    const QSharedPointer<TACandles> candles = chartPane->candles();
    if (!candles || candles->isEmpty())
        return onBar;
    // Bar 0 is never snapped to a price.
    if (bar < 1 || bar >= candles->size())
        return onBar;

    const TACandle c = candles->value(bar);
    const double prices[] = {c.open, c.high, c.low, c.close};
    double nearest = 0.0;
    double best = -1.0;
    for (double price : prices) {
        const double d = std::fabs(price - point.y());
        // Strictly nearer only: on a tie the first in open, high, low, close order stays.
        if (!std::isnan(d) && (best < 0.0 || d < best)) {
            best = d;
            nearest = price;
        }
    }
    if (best < 0.0)
        return onBar;

    const QwtScaleMap map = plot->canvasMap(QwtPlot::yRight);
    const double pixels = std::fabs(map.transform(nearest) - map.transform(point.y()));
    if (pixels < kSnapPixels)
        return QPointF(bar, nearest);
    return onBar;
}
