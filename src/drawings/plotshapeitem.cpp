#include "drawings/plotshapeitem.h"

#include <QPolygonF>

#include "marketdata/tacandles.h"
#include "plot/plotitemtypes.h"

PlotShapeItem::PlotShapeItem()
    : QwtPlotShapeItem(QString())
{
}

int PlotShapeItem::rtti() const
{
    return PlotItemType::Shape;
}

void PlotShapeItem::setTimePoints(const QVector<QPointF> &points, const QSharedPointer<TACandles> &candles)
{
    m_timePoints = points;
    syncToSamples(candles);
}

void PlotShapeItem::syncToSamples(const QSharedPointer<TACandles> &candles)
{
    if (!candles || m_timePoints.isEmpty())
        return;
    QPolygonF polygon;
    polygon.reserve(m_timePoints.size());
    for (const QPointF &point : qAsConst(m_timePoints)) {
        const int index = candles->indexOf(point.x(), true);
        if (index == -1 && !(candles->size() >= 4 && point.x() < candles->timestamp.first()))
            return;
        polygon << QPointF(index, point.y());
    }
    setPolygon(polygon);
}
