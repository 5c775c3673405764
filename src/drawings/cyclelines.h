#pragma once

// Cycle lines (drawing type 30, "cycle_lines"): vertical lines repeated at the bar distance
// between the two anchors, from anchor 1 towards anchor 2 up to the canvas edge, and with
// ExtendLeft on the other side of anchor 1 as well.

#include <QLineF>
#include <QVector>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class CycleLines : public AbstractDrawing
{
public:
    int drawingType() const override { return drawingtype::CycleLines; }
    QString typeKey() const override { return QStringLiteral("cycle_lines"); }
    QPainterPath shape() const override { return QPainterPath(); }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 2); }
    // Along the dashed segment between the anchors; the cycle lines are no target.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

    // The bar positions of the lines on a canvas showing bars left..right, walking from
    // anchor 1 but leaving out the cycles more than a period beyond the canvas. At most
    // `maxLines` are given: lines closer than a pixel show nothing more.
    QVector<double> cyclePositions(double left, double right, int maxLines = kMaxLines) const;

    static constexpr int kMaxLines = 10000;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
