#pragma once

// Speed-resistance lines (drawing type 13, "speed_resistance_lines"): the trend line from
// anchor 1 to anchor 2 and, for each level, a line from anchor 1 to that fraction of the
// rise at anchor 2's bar.

#include "drawings/leveldrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class SpeedResistanceLines : public LevelDrawing
{
public:
    SpeedResistanceLines();

    int drawingType() const override { return drawingtype::SpeedResistanceLines; }
    QString typeKey() const override { return QStringLiteral("speed_resistance_lines"); }
    QVector<DrawingHandle> handles() const override { return anchorHandles(); }
    // Along the trend line between the anchors.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
