#pragma once

// A filled arc (drawing type 19, "arc"): the quadratic curve from anchor 1 to anchor 2 with
// anchor 3 as its control point, closed by its chord. The control point lies off the curve,
// so it is neither shown nor grabbed; the user shapes the arc by its middle point instead
// (handle 3), which the curve passes through.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Arc : public AbstractDrawing
{
public:
    Arc();

    int drawingType() const override { return drawingtype::Arc; }
    QString typeKey() const override { return QStringLiteral("arc"); }
    int anchorCount() const override { return 3; }
    QPainterPath shape() const override { return QPainterPath(); }
    // Anywhere between the curve and its chord.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // 0-2 set the anchors; 3 places the control point so that the curve's middle follows
    // the pointer.
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;
    // Anchors 1-3 and the curve's middle; the control point's record is not visible.
    QVector<DrawingHandle> handles() const override { return m_handles; }

    QPainterPath outline() const { return m_outline; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_outline;
    QVector<DrawingHandle> m_handles;
};

} // namespace drawingobjects
