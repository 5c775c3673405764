/*
 * Keeps a rectangle as three stored corners and derives the fourth corner and the four edge
 * midpoints from them. A drag rewrites the stored corners that the handle affects, then
 * dataChanged refreshes the derived handles and rebuilds the outline. The outline is in bar and
 * price units, so painting and hit testing map it with the scales of the moment.
 */
#include "drawings/rectangle.h"

#include "drawings/shapeoutline.h"

namespace drawingobjects {

namespace {
QPointF middle(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2.0;
}
} // namespace

Rectangle::Rectangle()
{
    setDrawingAttribute(Filled, true);
    initSamples();
}

bool Rectangle::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return outlineContains(m_outline, xMap, yMap, canvasPos);
}

void Rectangle::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    // Copied before any setter runs, so each case combines the new position with the corners as
    // they were before the drag.
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    const QPointF p3 = point3();
    switch (handle) {
    case 0:
        setPoint3(QPointF(p3.x(), y), candles);
        setPoint1(QPointF(x, y), candles);
        break;
    case 1:
        setPoint3(QPointF(x, p3.y()), candles);
        setPoint2(QPointF(x, y), candles);
        break;
    // Corner 3 shares its value with corner 1 and its bar with corner 2, so both follow. With
    // corners (10, 50), (20, 80) and (20, 50), dragging it to (25, 40) gives (10, 40), (25, 80)
    // and (25, 40); the derived corner stays at (10, 80).
    case 2:
        setPoint1(QPointF(p1.x(), y), candles);
        setPoint2(QPointF(x, p2.y()), candles);
        setPoint3(QPointF(x, y), candles);
        break;
    // The fourth corner is not stored. It moves by way of corner 1's bar and corner 2's value.
    case 3:
        setPoint1(QPointF(x, p1.y()), candles);
        setPoint2(QPointF(p2.x(), y), candles);
        break;
    case 4:
        setPoint1(QPointF(p1.x(), y), candles);
        setPoint3(QPointF(p3.x(), y), candles);
        break;
    // Handles 5 and 6 each lie on an edge that ends in the derived corner, so one stored corner is
    // enough to move the edge.
    case 5:
        setPoint2(QPointF(p2.x(), y), candles);
        break;
    case 6:
        setPoint1(QPointF(x, p1.y()), candles);
        break;
    case 7:
        setPoint2(QPointF(x, p2.y()), candles);
        setPoint3(QPointF(x, p3.y()), candles);
        break;
    default:
        return;
    }
    dataChanged();
}

void Rectangle::dataChanged()
{
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    // A point counts as not given when both its coordinates are 0.
    QPointF p3 = point3();
    // A rectangle given by two corners only gets its third corner here. The corner shares
    // anchor 2's bar, so it takes that bar's time too: left at 0, the saved "p3" would come
    // back as a corner at the clock's epoch and the rectangle as a sliver across the chart.
    if (p3.isNull() && !p1.isNull() && !p2.isNull()) {
        p3 = QPointF(p2.x(), p1.y());
        setHandle(2, p3.x(), p3.y());
        setAnchorTime(2, anchorTime(1));
    }
    // Completes the parallelogram: (10, 50), (20, 80) and (20, 50) give (10, 80).
    const QPointF p4 = p2 + (p1 - p3);
    setHandle(3, p4.x(), p4.y());
    const QPointF m4 = middle(p1, p3);
    const QPointF m5 = middle(p4, p2);
    const QPointF m6 = middle(p1, p4);
    const QPointF m7 = middle(p3, p2);
    setHandle(4, m4.x(), m4.y());
    setHandle(5, m5.x(), m5.y());
    setHandle(6, m6.x(), m6.y());
    setHandle(7, m7.x(), m7.y());

    QPainterPath outline;
    // Corners 1 and 2 are opposite, so the path goes by way of 3 and 4; joining 1 to 2 directly
    // would cut across the shape.
    outline.moveTo(p1);
    outline.lineTo(p3);
    outline.lineTo(p2);
    outline.lineTo(p4);
    outline.lineTo(p1);
    m_outline = outline;
    QwtPlotCurve::dataChanged();
}

void Rectangle::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    if (offCanvas(*this, xMap, yMap, canvasRect, kEdgeMargin))
        return;
    drawPlotPath(painter, xMap, yMap, canvasRect, m_outline);
}

} // namespace drawingobjects
