#pragma once

// A filled rectangle (drawing type 4, "rectangle") kept as three corners: anchors 1 and 2
// are opposite corners and anchor 3 the corner that shares its value with anchor 1 and its
// bar with anchor 2, so a saved file's "p3" carries the whole shape. The fourth corner is
// derived. Handle dragging keeps the corners aligned; a record whose third corner is not
// aligned is drawn as the parallelogram it describes.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Rectangle : public AbstractDrawing
{
public:
    Rectangle();

    int drawingType() const override { return drawingtype::Rectangle; }
    QString typeKey() const override { return QStringLiteral("rectangle"); }
    int anchorCount() const override { return 3; }
    QPainterPath shape() const override { return m_outline; }
    // Anywhere inside the outline.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_outline;
};

} // namespace drawingobjects
