#pragma once

// Any number of points joined by straight segments (drawing type 11, "polyline"); the base
// of the polygon, the Elliott waves and the chart patterns. Its points are the curve's own
// samples, (bar index, price), each with the time of its bar beside it.

#include <QPolygonF>
#include <QVector>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Polyline : public AbstractDrawing
{
public:
    Polyline();

    int drawingType() const override { return drawingtype::Polyline; }
    QString typeKey() const override { return QStringLiteral("polyline"); }
    QPainterPath shape() const override { return QPainterPath(); }
    void syncToSamples(const TACandles &candles) override;
    using AbstractDrawing::syncToSamples;
    // Along the polyline as it was last painted; a polyline never painted has no hit.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    void moveBy(const QPointF &delta, const TACandles &candles) override;
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;
    // A list of (time in ms, price), one per point.
    DrawingPoints points() const override;
    // From such a list; any other form changes nothing.
    void setPoints(const QVariant &points, const TACandles &candles) override;
    // From (bar index, price) points, each taking the time of its bar.
    void setPoints(const QVector<QPointF> &points, const TACandles &candles) override;
    QVector<DrawingHandle> handles() const override { return m_handles; }
    int anchorCount() const override { return int(dataSize()); }

    QVector<double> pointTimes() const { return m_times; }
    QPolygonF drawnPolygon() const { return m_drawn; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
    QVector<QPointF> samplePoints() const;
    // The points in canvas pixels, as the polyline and its descendants paint them; stored as
    // the last drawn polygon, which the hit test follows.
    QPolygonF mapDrawnPolygon(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect, int from,
                              int to) const;
    // Replaces the last drawn polygon (a clipped copy, say).
    void setDrawnPolygon(const QPolygonF &polygon) const { m_drawn = polygon; }

private:
    QVector<double> m_times;
    QVector<DrawingHandle> m_handles;
    // What the last paint drew, in canvas pixels after clipping.
    mutable QPolygonF m_drawn;
};

} // namespace drawingobjects
