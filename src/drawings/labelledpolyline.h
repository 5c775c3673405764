#pragma once

// The base of the polylines that name their points and annotate them: the chart patterns
// and the Elliott waves. They hold a fixed number of points, paint nothing until all of them
// are there, and label points in boxes of the line's colour, above a point that stands
// higher on the canvas than its neighbour and below it otherwise.

#include <QColor>
#include <QFont>
#include <QVector>

#include <qwt_text.h>

#include "drawings/polyline.h"

namespace drawingobjects {

class LabelledPolyline : public Polyline
{
public:
    // Label boxes follow the pen at once.
    void itemChanged() override;

    QVector<QwtText> labels() const { return m_labels; }
    QColor labelColour() const { return m_labelColour; }
    QFont labelFont() const { return m_labelFont; }

protected:
    // Labels with these texts; a font point size of 0 keeps the painter's font.
    LabelledPolyline(const QStringList &texts, int fontPointSize, Qt::PenJoinStyle join);

    // The points in canvas pixels (stored as the last drawn polygon), or an empty polygon
    // when nothing is to be painted: the drawing and its labels far off the canvas, fewer
    // points than the drawing needs, or, with polygon clipping on, none of it on the canvas.
    // The drawing itself is painted unclipped.
    QPolygonF paintablePolygon(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect, int from,
                               int to) const;
    // Painter's pen and font set for the labels; the state is the caller's to save.
    void useLabelPen(QPainter *painter) const;

    QVector<QwtText> m_labels;
    // Off for drawings that paint beyond their points (a neckline carried on to the edge).
    bool m_skipOffCanvas = true;

private:
    QColor m_labelColour;
    QFont m_labelFont;
    bool m_ownFont;
    Qt::PenJoinStyle m_join;
};

// Above (TextAbove) when the canvas point stands higher than its neighbour, else below
// (TextBelow).
int labelPlacement(const QPolygonF &polygon, int point, int neighbour);
// The placements of labels on every point of a canvas polygon: each by the previous point,
// the first one by the next.
QVector<int> pointLabelPlacements(const QPolygonF &polygon);

} // namespace drawingobjects
