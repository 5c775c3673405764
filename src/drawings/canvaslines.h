#pragma once

// Draws a drawing's lines, already in canvas pixels, with the painter's pen: the pixels are
// the ones QPainter::drawLine gives line by line, the work is less where many lines share it.
//
// - A thin pen (a pixel or less, no scaling) goes to the raster engine's line drawer, which
//   draws every line of one call as it draws a single one: one call sets it up once.
// - Many upright lines of one height, a few pixels apart or more (cycle lines, time zones),
//   give every row between their ends the same pixels: one row is drawn and laid over the
//   rows between, a whole row at a time, instead of one pixel per line and row; the rows at
//   the ends are drawn as lines.
// Anything else is drawn line by line, as before.

#include <QLineF>
#include <QVector>

class QPainter;

namespace drawingobjects {

void drawCanvasLines(QPainter *painter, const QVector<QLineF> &lines);

// Whether a stroke of a shape without extent (a line from a point to itself, a path that
// stays on one point) shows nothing on this painter but would be written as a broken path:
// Qt's PDF writer (printing, PDF export) strokes a translucent, faded or cosmetic pen as an
// outline that it fills, the outline of such a shape is empty, and it writes a closepath with
// no path before it, which PDF readers refuse. A raster painter, and the PDF writer with a
// plain pen, draw the pen's cap at the point instead; there the stroke stays.
bool strokesNothingAtAPoint(const QPainter *painter);

} // namespace drawingobjects
