/*
 * Stateless helpers that extend lines, place texts and test pointer hits in canvas pixels. To
 * extend a line, its angle selects two candidate edges, the crossing with one of them is computed,
 * and that point replaces an end of the line. The hit tests all come down to hitTestSegment, with
 * rays first cut or stretched to the pointer's distance. Text drawing and canvas trimming share
 * one estimate of the paintable area, in which a null rectangle means "no known limit" without
 * clipping but "nothing to paint" with it.
 */
#include "drawings/drawinggeometry.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringList>
#include <QPainter>
#include <QTransform>
#include <QPainterPath>

#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <algorithm>
#include <optional>

namespace drawingobjects {

namespace {
constexpr double kTextGap = 12.0;

enum class Edge { Top, Right, Bottom, Left };

QLineF edgeLine(const QRectF &rect, Edge edge)
{
    switch (edge) {
    case Edge::Top:
        return QLineF(rect.topLeft(), rect.topRight());
    case Edge::Right:
        return QLineF(rect.topRight(), rect.bottomRight());
    case Edge::Bottom:
        return QLineF(rect.bottomLeft(), rect.bottomRight());
    case Edge::Left:
    default:
        return QLineF(rect.topLeft(), rect.bottomLeft());
    }
}

// Where the line's infinite extension meets the first edge, or the second one when the line
// runs parallel to the first. "No crossing" is kept apart from the point (0, 0): a line that
// really runs into the canvas corner at the origin must still be extended there.
std::optional<QPointF> crossing(const QRectF &rect, const QLineF &line, Edge first, Edge second)
{
    // Crossings outside the edge or the segment count too; a parallel or zero-length line is what
    // gives NoIntersection. In a canvas from (0, 0) to (100, 100), the line (0, 50) to (10, 49)
    // meets the top edge's extension at (500, 0). That lies past the right edge, so the extended
    // line still spans the canvas.
    for (Edge edge : {first, second}) {
        QPointF point;
        if (line.intersects(edgeLine(rect, edge), &point) != QLineF::NoIntersection)
            return point;
    }
    return std::nullopt;
}

// The crossing beyond the second point.
std::optional<QPointF> crossingForward(const QRectF &rect, const QLineF &line)
{
    // QLineF measures angles counterclockwise as seen on screen, so up to 90 degrees the line
    // points up and right. At exactly 0 the top edge is parallel and the right edge is used; at
    // exactly 90 the top edge is met directly.
    const double angle = line.angle();
    if (angle <= 90)
        return crossing(rect, line, Edge::Top, Edge::Right);
    if (angle <= 180)
        return crossing(rect, line, Edge::Top, Edge::Left);
    if (angle <= 270)
        return crossing(rect, line, Edge::Bottom, Edge::Left);
    return crossing(rect, line, Edge::Bottom, Edge::Right);
}

// The crossing behind the first point.
std::optional<QPointF> crossingBackward(const QRectF &rect, const QLineF &line)
{
    // The angle ranges are those of crossingForward, with the opposite edges. A line at 45 degrees
    // runs back down and left, so the bottom edge is tried first, then the left one.
    const double angle = line.angle();
    if (angle <= 90)
        return crossing(rect, line, Edge::Bottom, Edge::Left);
    if (angle <= 180)
        return crossing(rect, line, Edge::Bottom, Edge::Right);
    if (angle <= 270)
        return crossing(rect, line, Edge::Top, Edge::Right);
    return crossing(rect, line, Edge::Top, Edge::Left);
}

// Extend is called with (rect, line) and returns the new line. The result has one line per input
// line in the same order, so callers can match them by index.
template <typename Extend>
QVector<QLineF> extendEach(const QRectF &rect, const QVector<QLineF> &lines, Extend extend)
{
    QVector<QLineF> out;
    out.reserve(lines.size());
    for (const QLineF &line : lines)
        out << extend(rect, line);
    return out;
}
} // namespace

void drawTextAtLineCenter(QPainter *painter, const QLineF &line, const QwtText &text, int flags)
{
    if (!(flags & 0x1))
        return;
    // The text is measured with the painter's current font, so that font must be set before the
    // call.
    const QSizeF size = text.textSize(painter->font());
    QRectF box(QPointF(), size);
    box.moveCenter(line.center());
    if (!missesPaint(painter, box))
        text.draw(painter, box);
}

void drawTextAt(QPainter *painter, const QPointF &anchor, const QwtText &text, int position)
{
    const QSizeF size = text.textSize(painter->font());
    const QRectF box(textPosition(anchor, size, position), size);
    if (!missesPaint(painter, box))
        text.draw(painter, box);
}

// For anchor (100, 50) and a 40 by 10 text, above gives (80, 28), right (112, 45), below (80, 62),
// left (48, 45) and centred (80, 45). The centred placement has no gap.
QPointF textPosition(const QPointF &anchor, const QSizeF &size, int position)
{
    const double x = anchor.x();
    const double y = anchor.y();
    const double w = size.width();
    const double h = size.height();
    switch (position) {
    case TextAbove:
        return QPointF(x - w / 2, y - h - kTextGap);
    case TextRight:
        return QPointF(x + kTextGap, y - h / 2);
    case TextBelow:
        return QPointF(x - w / 2, y + kTextGap);
    case TextLeft:
        return QPointF(x - w - kTextGap, y - h / 2);
    case TextCentered:
        return QPointF(x - w / 2, y - h / 2);
    default:
        return anchor;
    }
}

bool hitTestSegment(const QPointF &position, const QLineF &line, double size)
{
    // The reach is half of size in each direction: with size 10 at (50, 50), a long horizontal
    // line at y 54 is hit and one at y 56 is not.
    QRectF square(0, 0, size, size);
    square.moveCenter(position);
    QPainterPath box;
    box.addRect(square);
    QPainterPath segment(line.p1());
    segment.lineTo(line.p2());
    // A path of one segment encloses nothing, so a segment lying wholly inside the square
    // is caught by its end points.
    return box.intersects(segment) || square.contains(line.p1()) || square.contains(line.p2());
}

bool hitTestRay(const QPointF &position, const QLineF &line, double size)
{
    QLineF ray = line;
    // The ray is given the pointer's distance from p1 as its length, since its point nearest to
    // the pointer is never farther away than that. With p1 (0, 0), p2 (10, 0) and the pointer at
    // (300, 2), it ends just past x = 300 and is hit.
    ray.setLength(QLineF(line.p1(), position).length());
    return hitTestSegment(position, ray, size);
}

bool hitTestReverseRay(const QPointF &position, const QLineF &line, double size)
{
    // Swapping the ends makes p2 the origin, so the length must be measured from p2 as well.
    QLineF ray(line.p2(), line.p1());
    ray.setLength(QLineF(line.p2(), position).length());
    return hitTestSegment(position, ray, size);
}

bool hitTestLine(const QPointF &position, const QLineF &line, double size)
{
    // The two rays overlap between p1 and p2 and together cover the line in both directions.
    return hitTestRay(position, line, size) || hitTestReverseRay(position, line, size);
}

namespace {
// Glyphs and their antialiasing reach this far past the box their text measures.
constexpr double kGlyphSpill = 8.0;

// The device's pixels in the painter's coordinates, for the devices whose size is in pixels;
// null for others (a widget, a printer), where nothing is left out.
QRectF devicePixels(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    if (!device || (device->devType() != QInternal::Image && device->devType() != QInternal::Pixmap))
        return QRectF();
    bool invertible = false;
    // Brings the pixel area into the coordinates the boxes use. With a painter translated by 100
    // to the right, a 400 pixel wide image spans x from -100 to 300. A transform that cannot be
    // inverted yields a null rectangle, so the device sets no limit.
    const QTransform toLogical = painter->deviceTransform().inverted(&invertible);
    return invertible ? toLogical.mapRect(QRectF(0, 0, device->width(), device->height())) : QRectF();
}

QRectF paintable(const QPainter *painter)
{
    QRectF area = devicePixels(painter);
    // The clip alone is used when the device gives no limit. Intersecting two areas that do not
    // meet also yields a null rectangle, so callers must check hasClipping before they read null
    // as unlimited.
    if (painter->hasClipping())
        area = area.isNull() ? painter->clipBoundingRect() : area & painter->clipBoundingRect();
    return area;
}
} // namespace

QRectF paintedCanvas(const QPainter *painter, const QRectF &canvasRect)
{
    if (!painter)
        return canvasRect;
    const QRectF area = paintable(painter);
    // With clipping, a null area is still intersected and gives an empty result, so nothing is
    // painted.
    return area.isNull() && !painter->hasClipping() ? canvasRect : canvasRect & area;
}

bool missesPaint(const QPainter *painter, const QRectF &box)
{
    if (!painter)
        return false;
    const QRectF area = paintable(painter);
    if (area.isNull() && !painter->hasClipping())
        return false;
    // The box grows by 8 pixels on each side before the test: one spanning x 0 to 40 is still
    // drawn for a strip starting at x 45, but not for one starting at x 50. A null area intersects
    // nothing, so under an empty clip the box is reported as missed.
    return !box.adjusted(-kGlyphSpill, -kGlyphSpill, kGlyphSpill, kGlyphSpill).intersects(area);
}

QSizeF textSizeBound(const QPainter *painter, const QString &text)
{
    // Unlike the two functions above, this one needs a painter. With a widest advance of 10 and a
    // line spacing of 15, a text of two lines with 2 and 4 characters is bounded by 80 by 60. An
    // empty text still counts as one line, of width 0.
    const QFontMetricsF metrics(painter->font());
    const QStringList lines = text.split(QLatin1Char('\n'));
    int longest = 0;
    for (const QString &line : lines)
        longest = std::max(longest, int(line.size()));
    return QSizeF(2 * metrics.maxWidth() * longest, 2 * metrics.lineSpacing() * lines.size());
}

QLineF mapLine(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QLineF &plotLine)
{
    // The ends keep their order, which the extend functions and ray tests depend on to tell the
    // two directions apart.
    return QLineF(QwtScaleMap::transform(xMap, yMap, plotLine.p1()), QwtScaleMap::transform(xMap, yMap, plotLine.p2()));
}

QVector<QLineF> mapLines(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QVector<QLineF> &plotLines)
{
    QVector<QLineF> out;
    out.reserve(plotLines.size());
    for (const QLineF &line : plotLines)
        out << mapLine(xMap, yMap, line);
    return out;
}

QLineF extendLineLeft(const QRectF &rect, const QLineF &line)
{
    // Left means behind p1, not the left side of the screen. In a canvas 100 wide, a line from
    // (80, 50) to (20, 50) has its first point moved to (100, 50), on the right edge.
    QLineF out = line;
    if (const std::optional<QPointF> point = crossingBackward(rect, line))
        out.setP1(*point);
    return out;
}

QLineF extendLineRight(const QRectF &rect, const QLineF &line)
{
    QLineF out = line;
    if (const std::optional<QPointF> point = crossingForward(rect, line))
        out.setP2(*point);
    return out;
}

QLineF extendLineBoth(const QRectF &rect, const QLineF &line)
{
    // Both crossings are computed from the original line, not from the partly extended copy, so
    // moving the first end cannot affect the second. In a canvas 100 wide, (20, 50) to (80, 50)
    // becomes (0, 50) to (100, 50).
    QLineF out = line;
    if (const std::optional<QPointF> point = crossingBackward(rect, line))
        out.setP1(*point);
    if (const std::optional<QPointF> point = crossingForward(rect, line))
        out.setP2(*point);
    return out;
}

QVector<QLineF> extendLinesLeft(const QRectF &rect, const QVector<QLineF> &lines)
{
    return extendEach(rect, lines, extendLineLeft);
}

QVector<QLineF> extendLinesRight(const QRectF &rect, const QVector<QLineF> &lines)
{
    return extendEach(rect, lines, extendLineRight);
}

QVector<QLineF> extendLinesBoth(const QRectF &rect, const QVector<QLineF> &lines)
{
    return extendEach(rect, lines, extendLineBoth);
}

bool hitTestExtended(const QPointF &position, const QLineF &line, int options, double size)
{
    // These values must stay equal to the drawing options of AbstractDrawing, or hits would no
    // longer match what is drawn.
    constexpr int extendRight = 0x2;
    constexpr int extendLeft = 0x8;
    // Both bits are tested first, because either single test below would also accept 0xA and cover
    // just one direction. Other option bits have no effect here.
    if ((options & extendRight) && (options & extendLeft))
        return hitTestLine(position, line, size);
    if (options & extendRight)
        return hitTestRay(position, line, size);
    if (options & extendLeft)
        return hitTestReverseRay(position, line, size);
    return hitTestSegment(position, line, size);
}

} // namespace drawingobjects
