#pragma once

// A straight line between two anchors that may continue beyond either anchor to the canvas
// edge (drawing type 0, "trend"). A new trend line extends to the right.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Trend : public AbstractDrawing
{
public:
    Trend();

    int drawingType() const override { return drawingtype::Trend; }
    QString typeKey() const override { return QStringLiteral("trend"); }
    QPainterPath shape() const override { return QPainterPath(); }
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // The two end points only.
    QVector<DrawingHandle> handles() const override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
