#pragma once

// Filled arrows pinned to one bar and price (drawing types 34 "arrow_up" and 35
// "arrow_down"): a head 18 px wide with 13.5 px sides and a 10 px stem behind it, the tip
// touching the anchor from below (up) or above (down). The figure keeps its size in pixels;
// only its position follows the anchor.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class ArrowMarker : public AbstractDrawing
{
public:
    int anchorCount() const override { return 1; }
    QPainterPath shape() const override { return QPainterPath(); }
    // Inside the 18 x 23.5 px box on the figure's side of the tip.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 1); }

    // The figure for a tip at the canvas point: tip, head corner, stem (four corners), the
    // other head corner.
    QPolygonF figure(const QPointF &tip) const;

    static constexpr double kHeadWidth = 18.0;
    static constexpr double kHeadLength = 13.5;
    static constexpr double kStemLength = 10.0;
    static constexpr double kTotalHeight = 23.5;
    static constexpr double kHitWidth = 18.0;

protected:
    // Up (true) or down.
    explicit ArrowMarker(bool up);
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    bool m_up;
};

class ArrowMarkerUp : public ArrowMarker
{
public:
    ArrowMarkerUp()
        : ArrowMarker(true)
    {
    }
    int drawingType() const override { return drawingtype::ArrowUp; }
    QString typeKey() const override { return QStringLiteral("arrow_up"); }
};

class ArrowMarkerDown : public ArrowMarker
{
public:
    ArrowMarkerDown()
        : ArrowMarker(false)
    {
    }
    int drawingType() const override { return drawingtype::ArrowDown; }
    QString typeKey() const override { return QStringLiteral("arrow_down"); }
};

// Puts every derived sample slot on anchor 1, so that a one-anchor drawing's bounding box is
// its anchor and not the span to the unused anchor at (0, 0).
void collapseSlotsOnAnchor(AbstractDrawing *drawing);

} // namespace drawingobjects
