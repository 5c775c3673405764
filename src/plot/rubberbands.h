#pragma once

// Rubber bands of the drawing tools that the plotting library has no shape for. They
// draw in the painter's current pen, in pixels, through the picker's adjusted points.

class QPainter;
class QPolygon;

// The base line from point 0 to point 1 and, once the third point is there (and only
// while it is the last), the parallel of the same direction and length from it.
void drawChannelRubberBand(QPainter *painter, const QPolygon &points);

// The line from the first to the last point and a horizontal level between the two x at
// 0, 0.236, 0.382, 0.5, 0.618, 0.786 and 1 of their height, level 0 at the last point as
// in a retracement that is not reversed. The levels of the drawing being made do not
// matter: the band only shows where the retracement will lie.
void drawFibRubberBand(QPainter *painter, const QPolygon &points);
