#pragma once

// A filled triangle through its three anchors (drawing type 10, "triangle"). Selected, it
// shows its three handles only, no frame.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Triangle : public AbstractDrawing
{
public:
    Triangle();

    int drawingType() const override { return drawingtype::Triangle; }
    QString typeKey() const override { return QStringLiteral("triangle"); }
    int anchorCount() const override { return 3; }
    QPainterPath shape() const override { return QPainterPath(); }
    // Anywhere inside the triangle.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 3); }

    QPainterPath outline() const { return m_outline; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_outline;
};

} // namespace drawingobjects
