#pragma once

// Price tags pinned to one bar and price (drawing types 32 "right-price-tag" and 33
// "left-price-tag"): a pentagon pointing at the anchor with the anchor's price in it, as the
// value axis writes that price (so with the axis's digits). The tag keeps its size in pixels.

#include <qwt_text.h>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class PriceTag : public AbstractDrawing
{
public:
    int anchorCount() const override { return 1; }
    QPainterPath shape() const override { return QPainterPath(); }
    // Inside the text box or the point between the box and the anchor.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 1); }
    // Text colour follows the pen at once.
    void itemChanged() override;

    QwtText text() const { return m_text; }
    // The text box for an anchor at the canvas point; null while there is no text.
    QRectF tagRect(const QPointF &anchor) const;
    // The outline: the anchor, the two points beside it and the box's far corners.
    QPolygonF outline(const QPointF &anchor) const;

protected:
    // Left of the anchor (true) or right of it.
    explicit PriceTag(bool left);
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    bool m_left;
    QwtText m_text;
};

class RightPriceTag : public PriceTag
{
public:
    RightPriceTag()
        : PriceTag(false)
    {
    }
    int drawingType() const override { return drawingtype::RightPriceTag; }
    QString typeKey() const override { return QStringLiteral("right-price-tag"); }
};

class LeftPriceTag : public PriceTag
{
public:
    LeftPriceTag()
        : PriceTag(true)
    {
    }
    int drawingType() const override { return drawingtype::LeftPriceTag; }
    QString typeKey() const override { return QStringLiteral("left-price-tag"); }
};

} // namespace drawingobjects
