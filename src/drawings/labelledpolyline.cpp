/*
 * Prepares points and labels for the patterns built on this class. itemChanged() restyles the
 * label boxes from the pen and keeps the text colour, which useLabelPen() later hands to the
 * painter. paintablePolygon() decides whether there is anything to paint, so callers must stop on
 * an empty result before indexing points.
 */
#include "drawings/labelledpolyline.h"

#include <QPainter>
#include <QStringList>

#include <qwt_clipper.h>

#include "drawings/drawinggeometry.h"
#include "drawings/drawinglabels.h"
#include "drawings/shapeoutline.h"

namespace drawingobjects {

LabelledPolyline::LabelledPolyline(const QStringList &texts, int fontPointSize, Qt::PenJoinStyle join)
    : m_labels(roundedLabels(texts))
    , m_ownFont(fontPointSize > 0)
    , m_join(join)
{
    if (m_ownFont)
        m_labelFont.setPointSize(fontPointSize);
    // A constructor call runs this class's version, not a subclass override, and gives the labels
    // their first colours.
    itemChanged();
}

void LabelledPolyline::itemChanged()
{
    Polyline::itemChanged();
    m_labelColour = styleLabelBoxes(m_labels, pen().color(), m_join);
}

QPolygonF LabelledPolyline::paintablePolygon(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                             const QRectF &canvasRect, int from, int to) const
{
    if (m_skipOffCanvas && offCanvas(*this, xMap, yMap, canvasRect, kLabelMargin)) {
        // Nothing drawn, so nothing left to hit where it was last painted.
        setDrawnPolygon(QPolygonF());
        return QPolygonF();
    }
    const QPolygonF polygon = mapDrawnPolygon(xMap, yMap, canvasRect, from, to);
    if (polygon.size() < anchorCount())
        return QPolygonF();
    // The clipped polygon is only tested for emptiness; callers get the whole one.
    if (testPaintAttribute(QwtPlotCurve::ClipPolygons) && QwtClipper::clipPolygonF(canvasRect, polygon, false).isEmpty())
        return QPolygonF();
    return polygon;
}

void LabelledPolyline::useLabelPen(QPainter *painter) const
{
    if (m_ownFont)
        painter->setFont(m_labelFont);
    painter->setPen(m_labelColour);
}

int labelPlacement(const QPolygonF &polygon, int point, int neighbour)
{
    // Canvas y grows downwards, so 40 against 90 goes above; equal heights go below.
    return polygon.at(point).y() < polygon.at(neighbour).y() ? TextAbove : TextBelow;
}

QVector<int> pointLabelPlacements(const QPolygonF &polygon)
{
    QVector<int> placements;
    // A lone point has no neighbour to compare with.
    if (polygon.size() < 2)
        return placements;
    for (int i = 0; i < polygon.size(); ++i)
        placements << labelPlacement(polygon, i, i == 0 ? 1 : i - 1);
    return placements;
}

} // namespace drawingobjects
