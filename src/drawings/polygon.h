#pragma once

// A filled polygon through any number of points (drawing type 15, "polygon"): the polyline's
// points, drawn closed. Its inside hits as well as its border.

#include "drawings/polyline.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Polygon : public Polyline
{
public:
    Polygon();

    int drawingType() const override { return drawingtype::Polygon; }
    QString typeKey() const override { return QStringLiteral("polygon"); }
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
