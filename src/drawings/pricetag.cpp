/*
 * Draws a price label as a pentagon of fixed pixel size whose tip touches the anchor. A data
 * change refreshes the text from the value axis, and the text's size gives the box from which the
 * outline, the hit test and the painting are all derived. Without text the box is null, so the tag
 * is neither painted nor hit. Left and right tags share this code and differ in the side the box
 * lies on.
 */
#include "drawings/pricetag.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>

#include "drawings/arrowmarker.h"

namespace drawingobjects {

namespace {
// sqrt(3) / 4: the near points sit on the tag's 60 degree point.
constexpr double kPointDepth = 0.4330127018922193;
} // namespace

PriceTag::PriceTag(bool left)
    : m_left(left)
{
    setDrawingAttribute(Filled, true);
    initSamples();
}

void PriceTag::itemChanged()
{
    m_text.setColor(pen().color());
    AbstractDrawing::itemChanged();
}

QRectF PriceTag::tagRect(const QPointF &anchor) const
{
    if (m_text.isEmpty())
        return QRectF();
    // Measured in the default font, which drawCurve also sets before drawing the text. A different
    // font in either place would make the text outgrow its box.
    const QSizeF size = m_text.textSize(QFont());
    const double w = size.width();
    const double h = size.height();
    // Half the text height is left between anchor and box for the point. For a 40 by 16 text
    // anchored at x 100, a right tag's box spans 108 to 148 and a left tag's 52 to 92.
    const double left = m_left ? anchor.x() - h / 2 - w : anchor.x() + h / 2;
    return QRectF(left, anchor.y() - h / 2, w, h);
}

QPolygonF PriceTag::outline(const QPointF &anchor) const
{
    const QRectF rect = tagRect(anchor);
    if (rect.isNull())
        return QPolygonF();
    const double h = rect.height();
    if (m_left) {
        return QPolygonF({anchor,
                          {anchor.x() - kPointDepth * h, anchor.y() - h / 2},
                          rect.topLeft(),
                          rect.bottomLeft(),
                          {anchor.x() - kPointDepth * h, anchor.y() + h / 2}});
    }
    // This is the left tag's outline turned by 180 degrees, so both run round in the same
    // direction.
    return QPolygonF({anchor,
                      {anchor.x() + kPointDepth * h, anchor.y() + h / 2},
                      rect.bottomRight(),
                      rect.topRight(),
                      {anchor.x() + kPointDepth * h, anchor.y() - h / 2}});
}

bool PriceTag::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QPointF anchor = QwtScaleMap::transform(xMap, yMap, point1());
    const QRectF rect = tagRect(anchor);
    if (rect.isNull())
        return false;
    if (rect.contains(canvasPos))
        return true;
    // The triangle from the anchor to the box's near edge covers the gap that the box test leaves.
    const QPolygonF point = m_left ? QPolygonF({anchor, rect.topRight(), rect.bottomRight()})
                                   : QPolygonF({anchor, rect.bottomLeft(), rect.topLeft()});
    return point.containsPoint(canvasPos, Qt::OddEvenFill);
}

void PriceTag::dataChanged()
{
    collapseSlotsOnAnchor(this);
    // Only a tag on a pane knows the axis's way of writing prices; off a pane it keeps its text.
    if (const QwtPlot *pane = plot()) {
        // Taking just the string keeps the colour that itemChanged set on m_text; assigning the
        // axis's whole label would replace it.
        if (const QwtScaleDraw *draw = pane->axisScaleDraw(yAxis()))
            m_text.setText(draw->label(point1().y()).text());
    }
    QwtPlotCurve::dataChanged();
}

void PriceTag::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, int, int) const
{
    // The anchor alone decides visibility: once it leaves the canvas the whole tag goes, even if
    // its box would still reach inside.
    const QPointF anchor = QwtScaleMap::transform(xMap, yMap, point1());
    if (!canvasRect.contains(anchor))
        return;
    const QRectF rect = tagRect(anchor);
    if (rect.isNull())
        return;
    painter->save();
    painter->setBrush(brush());
    painter->setRenderHint(QPainter::Antialiasing, true);
    QwtPainter::drawPolygon(painter, outline(anchor));
    painter->restore();
    painter->save();
    painter->setFont(QFont());
    m_text.draw(painter, rect);
    painter->restore();
}

} // namespace drawingobjects
