#pragma once

// A line from anchor 1 to anchor 2 with a filled arrowhead at anchor 2 (drawing type 23,
// "arrow"); the shaft extends like a trend line's, the head stays at the anchor.

#include <QPolygonF>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Arrow : public AbstractDrawing
{
public:
    // What an end of the shaft carries.
    enum class EndDecoration { None, ArrowHead, Circle };

    Arrow();

    int drawingType() const override { return drawingtype::Arrow; }
    QString typeKey() const override { return QStringLiteral("arrow"); }
    QPainterPath shape() const override { return QPainterPath(); }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 2); }
    // As the trend line: over the extent the options draw.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

    EndDecoration startDecoration() const { return m_start; }
    EndDecoration endDecoration() const { return m_end; }

    // The head at `tip` of a shaft coming from `from` (canvas pixels): the tip and two corners
    // 16 pixels back at 30 degrees either side of the shaft. Empty when the two points meet,
    // as the shaft then has no direction.
    static QPolygonF arrowHead(const QPointF &from, const QPointF &tip);

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    void drawDecoration(QPainter *painter, EndDecoration decoration, const QPointF &from, const QPointF &at) const;

    EndDecoration m_start = EndDecoration::None;
    EndDecoration m_end = EndDecoration::ArrowHead;
};

} // namespace drawingobjects
