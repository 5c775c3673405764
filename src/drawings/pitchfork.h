#pragma once

// The pitchfork (drawing type 12, "pitchfork"): a median from anchor 1 through the midpoint
// of anchors 2 and 3, and for each level a pair of parallels to it that start between that
// midpoint and anchors 2 and 3 (level 1 starts them on the anchors).

#include <QLineF>

#include "drawings/leveldrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Pitchfork : public LevelDrawing
{
public:
    Pitchfork();

    int drawingType() const override { return drawingtype::Pitchfork; }
    QString typeKey() const override { return QStringLiteral("pitchfork"); }
    int anchorCount() const override { return 3; }
    QVector<DrawingHandle> handles() const override { return anchorHandles(); }
    // The base line (anchor 2 to 3) or the median's part from anchor 1 to the midpoint.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // Only the three anchors move; the other handle numbers change nothing.
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_baseLine;
};

} // namespace drawingobjects
