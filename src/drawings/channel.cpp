/*
 * Keeps two parallel lines defined by three anchors: the base line joins anchors 1 and 2, and the
 * other starts at anchor 3 with the same vector and ends at a derived fourth corner. moveHandle
 * translates a drag of a corner or side middle into anchor moves, then dataChanged places the
 * derived handles and rebuilds the lines that drawCurve paints. hitTest computes both lines from
 * the anchors.
 */
#include "drawings/channel.h"

#include <QPainter>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
}

Channel::Channel()
{
    setDrawingOptions(ExtendRight);
}

QPointF Channel::corner4() const
{
    return point3() + (point2() - point1());
}

QPointF Channel::handlePoint(int handle) const
{
    // An index out of range yields a default-constructed handle, as QVector::value does.
    const DrawingHandle h = handles().value(handle);
    return QPointF(h.barIndex, h.value);
}

bool Channel::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    auto hit = [&](const QLineF &plotLine) {
        return hitTestExtended(canvasPos, mapLine(xMap, yMap, plotLine), drawingOptions(), kHitSize);
    };
    return hit(QLineF(point1(), point2())) || hit(QLineF(point3(), corner4()));
}

void Channel::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    const QPointF q(x, y);
    // Copied before anything is set, so cases that move two anchors shift both from their old
    // places.
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    const QPointF a3 = point3();
    switch (handle) {
    case 0:
    case 1:
    case 2:
        AbstractDrawing::moveHandle(handle, x, y, candles);
        return;
    // With anchor 1 at (0, 0), anchor 3 at (0, 5) and q at (10, 8), anchor 2 goes to (10, 3),
    // which puts the fourth corner on q.
    case 3:
        // The base line takes the direction and length of anchor 3 to q; a base line of no
        // length has no direction to keep, so anchor 2 stays.
        if (a1 != a2)
            setPoint2(a1 + (q - a3), candles);
        break;
    // Anchors 1 and 3 shift alike, so the fourth corner and the whole end side stay put.
    case 4: {
        const QPointF delta = q - handlePoint(4);
        setPoint1(a1 + delta, candles);
        setPoint3(a3 + delta, candles);
        break;
    }
    // The fourth corner follows anchor 2 by the same amount, so the end side moves as a whole.
    case 5:
        setPoint2(a2 + (q - handlePoint(5)), candles);
        break;
    case 6:
        setPoint3(a3 + (q - handlePoint(6)), candles);
        break;
    // Moves the base line alone: its vector is unchanged, so the parallel through anchor 3 stays.
    case 7: {
        const QPointF delta = q - handlePoint(7);
        setPoint1(a1 + delta, candles);
        setPoint2(a2 + delta, candles);
        break;
    }
    default:
        return;
    }
    dataChanged();
}

void Channel::dataChanged()
{
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    const QPointF a3 = point3();
    // While an anchor is at exactly (0, 0), the derived handles and lines keep their previous
    // values.
    if (a1.isNull() || a2.isNull() || a3.isNull())
        return;
    const QPointF c4 = corner4();
    setHandle(3, c4.x(), c4.y());
    const QPointF start = (a1 + a3) / 2.0;
    const QPointF end = (c4 + a2) / 2.0;
    const QPointF parallel = (a3 + c4) / 2.0;
    const QPointF base = (a1 + a2) / 2.0;
    setHandle(4, start.x(), start.y());
    setHandle(5, end.x(), end.y());
    setHandle(6, parallel.x(), parallel.y());
    setHandle(7, base.x(), base.y());
    m_lines = {QLineF(a1, a2), QLineF(a3, c4)};
    QwtPlotCurve::dataChanged();
}

void Channel::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    drawLinesByOptions(painter, xMap, yMap, canvasRect, m_lines);
}

} // namespace drawingobjects
