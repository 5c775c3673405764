#pragma once

// A filled ellipse (drawing type 5, "ellipse") inscribed in the rectangle whose opposite
// corners are anchors 1 and 2; its handles are the base's eight on that rectangle.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Ellipse : public AbstractDrawing
{
public:
    Ellipse();

    int drawingType() const override { return drawingtype::Ellipse; }
    QString typeKey() const override { return QStringLiteral("ellipse"); }
    QPainterPath shape() const override { return m_outline; }
    // Anywhere inside the ellipse.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    void updateShape() override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_outline;
};

} // namespace drawingobjects
