#pragma once

// Fibonacci circles (drawing type 16, "fib_circle"): circles around anchor 2 whose radii are
// the levels' fractions of the on-screen distance to anchor 1, so they stay round and keep
// their relation to anchor 1 whatever the scales.

#include <QRectF>

#include "drawings/leveldrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class FibCircle : public LevelDrawing
{
public:
    FibCircle();

    int drawingType() const override { return drawingtype::FibCircle; }
    QString typeKey() const override { return QStringLiteral("fib_circle"); }
    QVector<DrawingHandle> handles() const override { return anchorHandles(); }
    // Along the radius line between the anchors.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

    // The square (in canvas pixels) of the circle of each level, in level order; an empty
    // square centred on anchor 2 when the anchors meet.
    QVector<QRectF> circleRects(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_radiusLine;
};

} // namespace drawingobjects
