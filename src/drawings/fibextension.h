#pragma once

// The Fibonacci extension (drawing type 17, "fib_extension"): the move from anchor 1 to
// anchor 2, scaled by each level, laid off from anchor 3 as labelled horizontal lines.

#include "drawings/leveldrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class FibExtension : public LevelDrawing
{
public:
    FibExtension();

    int drawingType() const override { return drawingtype::FibExtension; }
    QString typeKey() const override { return QStringLiteral("fib_extension"); }
    int anchorCount() const override { return 3; }
    QVector<DrawingHandle> handles() const override { return anchorHandles(); }
    // Along either trend line (anchor 1 to 2, anchor 2 to 3).
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<QLineF> m_trendLines;
};

} // namespace drawingobjects
