#include "drawings/plotshapeitem.h"

#include <algorithm>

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
    m_freePath = false;
    if (!points.isEmpty()) {
        auto byTime = [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); };
        m_time1 = std::min_element(points.begin(), points.end(), byTime)->x();
        m_time2 = std::max_element(points.begin(), points.end(), byTime)->x();
    }
    syncToSamples(candles);
}

void PlotShapeItem::setPath(const QPainterPath &path, double time1, double time2,
                            const QSharedPointer<TACandles> &candles)
{
    m_timePoints.clear();
    m_freePath = true;
    m_time1 = time1;
    m_time2 = time2;
    m_pathIndex = candles ? candles->indexOf(time1, true) : 0.0;
    setShape(path);
}

void PlotShapeItem::syncToSamples(const QSharedPointer<TACandles> &candles)
{
    if (!candles)
        return;
    if (m_freePath) {
        const int index = candles->indexOf(m_time1, true);
        if (index == -1 && !(candles->size() >= 4 && m_time1 < candles->timestamp.first()))
            return;
        if (index != m_pathIndex) {
            setShape(shape().translated(index - m_pathIndex, 0.0));
            m_pathIndex = index;
        }
        return;
    }
    if (m_timePoints.isEmpty())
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
