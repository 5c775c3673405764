/*
 * Paints and hit-tests a band that spans the canvas in one direction and is bounded by two anchors
 * in the other. edge() and edgeMap() pick the coordinate and scale that count, so the same code
 * serves both orientations. The anchors may be in either order, so each method sorts or normalizes
 * them where that matters.
 */
#include "drawings/zone.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include "plot/clampedround.h"

namespace drawingobjects {

namespace {
constexpr double kGrabDistance = 4.0;

// Maps to pixels but limits the result, so an edge far out of view at high zoom does not hand the
// painter huge coordinates.
double canvasPosition(const QwtScaleMap &map, double value)
{
    return qBound(-kPixelLimit, map.transform(value), kPixelLimit);
}
} // namespace

Zone::Zone(bool horizontal)
    : m_horizontal(horizontal)
{
    setDrawingAttribute(Filled, true);
    initSamples();
}

bool Zone::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QwtScaleMap &map = edgeMap(xMap, yMap);
    // The pointer is mapped back to a price or bar and compared there, so the limits on pixel
    // positions play no part in hits.
    const double at = map.invTransform(m_horizontal ? canvasPos.y() : canvasPos.x());
    const double a = edge(point1());
    const double b = edge(point2());
    return at >= qMin(a, b) && at <= qMax(a, b);
}

int Zone::handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const
{
    const QwtScaleMap &map = edgeMap(xMap, yMap);
    const double pointer = m_horizontal ? canvasPos.y() : canvasPos.x();
    const QVector<DrawingHandle> list = handles();
    // The lower index wins when both edges are in reach: with edges at 100 and 106 and the pointer
    // at 103, handle 0 is returned.
    for (int i = 0; i < list.size(); ++i) {
        const QPointF anchor(list.at(i).barIndex, list.at(i).value);
        if (list.at(i).visible && qAbs(map.transform(edge(anchor)) - pointer) <= kGrabDistance)
            return i;
    }
    return -1;
}

QVector<QPointF> Zone::handlePositions(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                       const QRectF &canvasRect) const
{
    QVector<QPointF> positions;
    const QwtScaleMap &map = edgeMap(xMap, yMap);
    for (const DrawingHandle &handle : handles()) {
        // Hidden handles add no entry, so a position's index equals the handle's index only while
        // no earlier handle is hidden.
        if (!handle.visible)
            continue;
        const double at = canvasPosition(map, edge(QPointF(handle.barIndex, handle.value)));
        positions << (m_horizontal ? QPointF(canvasRect.center().x(), at) : QPointF(at, canvasRect.center().y()));
    }
    return positions;
}

void Zone::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect, int, int) const
{
    const QwtScaleMap &map = edgeMap(xMap, yMap);
    const double a = canvasPosition(map, edge(point1()));
    const double b = canvasPosition(map, edge(point2()));
    const QRectF band = m_horizontal
                            ? QRectF(QPointF(canvasRect.left(), a), QPointF(canvasRect.right(), b)).normalized()
                            : QRectF(QPointF(a, canvasRect.top()), QPointF(b, canvasRect.bottom())).normalized();
    // Bands at prices or bars out of view cost a fill of the clipped painter each; skip them.
    const double reach = qMax(pen().widthF(), 1.0);
    // Growing the band by the pen width, at least 1 pixel, keeps edges just outside the canvas. It
    // also gives area to a band whose edges coincide, which QRectF::intersects() would otherwise
    // reject.
    if (!band.adjusted(-reach, -reach, reach, reach).intersects(canvasRect))
        return;
    painter->save();
    // Edges and band are axis-aligned: smoothing them only blurs the edges and makes the
    // wide translucent fill several times dearer.
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (brush().style() != Qt::NoBrush) {
        // Without this the rectangle would also be stroked along the canvas border, where the band
        // has no edge.
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        QwtPainter::drawRect(painter, band);
    }
    if (pen().style() != Qt::NoPen) {
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        // Only the two real edges are stroked, each across the full canvas and at the same limited
        // position as the fill.
        if (m_horizontal) {
            QwtPainter::drawLine(painter, QPointF(canvasRect.left(), a), QPointF(canvasRect.right(), a));
            QwtPainter::drawLine(painter, QPointF(canvasRect.left(), b), QPointF(canvasRect.right(), b));
        } else {
            QwtPainter::drawLine(painter, QPointF(a, canvasRect.top()), QPointF(a, canvasRect.bottom()));
            QwtPainter::drawLine(painter, QPointF(b, canvasRect.top()), QPointF(b, canvasRect.bottom()));
        }
    }
    painter->restore();
}

} // namespace drawingobjects
