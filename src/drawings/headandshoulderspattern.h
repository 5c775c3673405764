#pragma once

// The head and shoulders pattern (drawing type 24, "head_and_shoulders_pattern"): seven
// points P0-P6 joined by an open line, the shoulders at P1 and P5, the head at P3, and a
// dashed neckline through the troughs P2 and P4. The neckline runs on towards the legs that
// cross it (to the crossing with P0-P1 on the left, three times its length on the right), or
// to the canvas edge with the extension options. An inverse pattern (P2 above P3) is
// judged upside down.

#include "drawings/labelledpolyline.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class HeadAndShouldersPattern : public LabelledPolyline
{
public:
    HeadAndShouldersPattern();

    int drawingType() const override { return drawingtype::HeadAndShouldersPattern; }
    QString typeKey() const override { return QStringLiteral("head_and_shoulders_pattern"); }
    int anchorCount() const override { return 7; }

    bool extendsNecklineLeft() const { return m_extendLeft; }
    bool extendsNecklineRight() const { return m_extendRight; }
    // The neckline as painted for canvas points P0-P6.
    QLineF neckline(const QPolygonF &points, const QRectF &canvasRect) const;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    bool m_extendLeft = false;
    bool m_extendRight = false;
};

} // namespace drawingobjects
