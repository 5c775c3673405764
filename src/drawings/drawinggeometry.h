#pragma once

// Pixel geometry shared by the drawing tools: mapping lines from plot to canvas coordinates,
// continuing them to the canvas edges, placing texts next to points and lines, and testing
// whether a pointer position touches a segment, a ray or a whole line. Canvas coordinates
// are pixels with y growing downwards.

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

class QPainter;
class QString;
class QwtScaleMap;
class QwtText;

namespace drawingobjects {

// Where a text box goes against its anchor point.
enum TextPlacement : int {
    TextAbove = 0,
    TextRight = 2,
    TextBelow = 4,
    TextLeft = 6,
    TextCentered = 8
};

// Draws the text centred on the line's midpoint, only when bit 0 of flags is set.
void drawTextAtLineCenter(QPainter *painter, const QLineF &line, const QwtText &text, int flags);
// Draws the text in the box that textPosition places against the anchor.
void drawTextAt(QPainter *painter, const QPointF &anchor, const QwtText &text, int position);
// Top-left corner of a text box of the size placed against the anchor with a 12 pixel gap;
// a position outside TextPlacement puts the corner on the anchor.
QPointF textPosition(const QPointF &anchor, const QSizeF &size, int position);

// Whether the square of side `size` centred on the position meets the segment p1-p2.
bool hitTestSegment(const QPointF &position, const QLineF &line, double size);
// The ray from p1 through p2 and beyond.
bool hitTestRay(const QPointF &position, const QLineF &line, double size);
// The ray from p2 through p1 and beyond.
bool hitTestReverseRay(const QPointF &position, const QLineF &line, double size);
// The whole infinite line.
bool hitTestLine(const QPointF &position, const QLineF &line, double size);

// The test that matches how far a line is drawn under the drawing options (AbstractDrawing's
// ExtendRight 0x2 and ExtendLeft 0x8): the whole line, a ray either way, or the segment.
bool hitTestExtended(const QPointF &position, const QLineF &line, int options, double size);

// The part of the canvas a paint can change: within the device's pixels (an image or a
// pixmap) and within the painter's clip where it has one (a strip repaint clips to its
// strip). Whatever lies wholly outside need not be drawn.
QRectF paintedCanvas(const QPainter *painter, const QRectF &canvasRect);
// Whether a box (a text's, in the painter's coordinates) lies wholly outside what the paint
// can change, with room for glyphs that reach a little past their measured box.
bool missesPaint(const QPainter *painter, const QRectF &box);
// A size no box of this text in the painter's font exceeds (every character at twice the
// font's widest advance, every line at twice its spacing), known without laying it out.
QSizeF textSizeBound(const QPainter *painter, const QString &text);

// A plot line (x = bar index, y = value) in canvas pixels.
QLineF mapLine(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QLineF &plotLine);
QVector<QLineF> mapLines(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QVector<QLineF> &plotLines);

// Continue each line behind its first point (left), beyond its second point (right) or both
// ways to the edge of rect. The crossing may lie on an edge's extension outside rect; the
// painting helpers clip afterwards. A line that meets no edge (zero length) keeps its ends.
QLineF extendLineLeft(const QRectF &rect, const QLineF &line);
QLineF extendLineRight(const QRectF &rect, const QLineF &line);
QLineF extendLineBoth(const QRectF &rect, const QLineF &line);
QVector<QLineF> extendLinesLeft(const QRectF &rect, const QVector<QLineF> &lines);
QVector<QLineF> extendLinesRight(const QRectF &rect, const QVector<QLineF> &lines);
QVector<QLineF> extendLinesBoth(const QRectF &rect, const QVector<QLineF> &lines);

} // namespace drawingobjects
