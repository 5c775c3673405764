/*
 * Paints a shaft between two anchors and decorates its ends. drawCurve hands the line to
 * drawLinesByOptions in plot coordinates, then maps both anchors to canvas pixels and passes them
 * to drawDecoration, which gets the head's triangle from arrowHead. As the decorations are sized
 * in pixels, they do not scale with the axes. hitTest uses the same line and extension options and
 * does not test the decorations.
 */
#include "drawings/arrow.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "drawings/drawinggeometry.h"
#include "plot/clampedround.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
constexpr double kHeadSide = 16.0;
constexpr double kCircle = 16.0;

// Limits each coordinate to kPixelLimit either way and turns NaN or infinity into 0, so the
// decorations get finite positions.
QPointF heldPixel(const QPointF &pixel)
{
    auto hold = [](double v) { return std::isfinite(v) ? qBound(-kPixelLimit, v, kPixelLimit) : 0.0; };
    return QPointF(hold(pixel.x()), hold(pixel.y()));
}
} // namespace

Arrow::Arrow()
{
    setDrawingOptions(ExtendRight);
}

bool Arrow::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestExtended(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), drawingOptions(), kHitSize);
}

QPolygonF Arrow::arrowHead(const QPointF &from, const QPointF &tip)
{
    const double dx = tip.x() - from.x();
    const double dy = tip.y() - from.y();
    const double length = std::hypot(dx, dy);
    // A shaft of no length has no direction; acos would be taken of NaN.
    if (!(length > 0) || !std::isfinite(length))
        return QPolygonF();
    // acos only tells directions within half a turn, so the sign of dy picks the other half; the
    // clamp keeps rounding from leaving its domain.
    const double a = std::acos(qBound(-1.0, dx / length, 1.0));
    const double theta = dy >= 0 ? 2 * M_PI - a : a;
    // A shaft from (0, 0) to (100, 0) gives theta = 2 pi and corners near (86.1, 8) and (86.1,
    // -8).
    return QPolygonF({tip,
                      tip + kHeadSide * QPointF(std::sin(theta - M_PI / 3), std::cos(theta - M_PI / 3)),
                      tip + kHeadSide * QPointF(std::sin(theta - 2 * M_PI / 3), std::cos(theta - 2 * M_PI / 3))});
}

void Arrow::dataChanged()
{
    parkHandles(2);
    QwtPlotCurve::dataChanged();
}

// Only the head needs `from`, for its direction; a circle is drawn even where both ends meet.
void Arrow::drawDecoration(QPainter *painter, EndDecoration decoration, const QPointF &from, const QPointF &at) const
{
    switch (decoration) {
    case EndDecoration::ArrowHead: {
        const QPolygonF head = arrowHead(from, at);
        if (!head.isEmpty())
            QwtPainter::drawPolygon(painter, head);
        break;
    }
    case EndDecoration::Circle:
        QwtPainter::drawEllipse(painter, QRectF(at.x() - kCircle / 2, at.y() - kCircle / 2, kCircle, kCircle));
        break;
    case EndDecoration::None:
        break;
    }
}

void Arrow::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLinesByOptions(painter, xMap, yMap, canvasRect, {QLineF(point1(), point2())});
    const QPointF p1 = heldPixel(QwtScaleMap::transform(xMap, yMap, point1()));
    const QPointF p2 = heldPixel(QwtScaleMap::transform(xMap, yMap, point2()));
    painter->save();
    painter->setBrush(QBrush(painter->pen().color()));
    // A head at the start points back along the shaft.
    drawDecoration(painter, m_start, p2, p1);
    drawDecoration(painter, m_end, p1, p2);
    painter->restore();
}

} // namespace drawingobjects
