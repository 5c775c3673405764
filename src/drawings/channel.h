#pragma once

// The parallel channel (drawing type 9, "channel"): a base line from anchor 1 to anchor 2
// and a parallel of the same length from anchor 3 to corner 4. Its corners and the middles
// of its sides are handles, so it can be reshaped as a parallelogram or moved a side at a
// time; both lines may continue to the canvas edge either way.

#include <QLineF>
#include <QVector>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Channel : public AbstractDrawing
{
public:
    Channel();

    int drawingType() const override { return drawingtype::Channel; }
    QString typeKey() const override { return QStringLiteral("channel"); }
    QPainterPath shape() const override { return QPainterPath(); }
    int anchorCount() const override { return 3; }
    // Either line, over the extent the options draw.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // 0-2 the anchors, 3 the fourth corner (the parallelogram follows), 4 the start side,
    // 5 the end side, 6 the parallel, 7 the base line.
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;

    // Anchor 3 + (anchor 2 - anchor 1).
    QPointF corner4() const;
    // The base line and the parallel.
    QVector<QLineF> lines() const { return m_lines; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPointF handlePoint(int handle) const;

    QVector<QLineF> m_lines;
};

} // namespace drawingobjects
