#pragma once

// A horizontal ray from its anchor to the right edge of the canvas (drawing type 29,
// "horizontal_ray"), with the value axis's text of its price just right of its start.

#include <QLineF>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class HRay : public AbstractDrawing
{
public:
    int drawingType() const override { return drawingtype::HRay; }
    QString typeKey() const override { return QStringLiteral("horizontal_ray"); }
    QPainterPath shape() const override { return QPainterPath(); }
    int anchorCount() const override { return 1; }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 1); }
    // Along the ray, from the anchor to the right.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_line;
};

} // namespace drawingobjects
