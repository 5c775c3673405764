/*
 * Holds a run of points twice over: as curve samples placed by bar index, and as a parallel list
 * of bar times that lets the indexes be found again when the bars change. Edits go through the two
 * setPoints overloads, which fill the times first and then replace the samples; that replacement
 * raises dataChanged, which rebuilds the handles from both lists. Painting stores the mapped
 * pixels, and the hit test works on those alone.
 */
#include "drawings/polyline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_point_mapper.h>

#include "marketdata/tacandles.h"

namespace drawingobjects {

Polyline::Polyline()
{
    setSamples(QVector<QPointF>());
}

QVector<QPointF> Polyline::samplePoints() const
{
    QVector<QPointF> out;
    out.reserve(int(dataSize()));
    for (size_t i = 0; i < dataSize(); ++i)
        out << sample(int(i));
    return out;
}

void Polyline::syncToSamples(const TACandles &candles)
{
    QVector<QPointF> points = samplePoints();
    // The times stay fixed and x is looked up from them again: a point at bar 10 whose time now
    // sits at index 15 moves to 15, its price untouched. The double bound leaves a sample without
    // a time where it is.
    for (int i = 0; i < points.size() && i < m_times.size(); ++i)
        points[i].setX(candles.indexOf(m_times.at(i), true));
    setSamples(points);
}

bool Polyline::hitTest(const QPointF &canvasPos, const QwtScaleMap &, const QwtScaleMap &) const
{
    if (m_drawn.isEmpty())
        return false;
    QPainterPath path;
    path.addPolygon(m_drawn);
    // Stroking the path makes the line itself the target. Tested directly, the path would count as
    // filled and a click in a bend between the segments would hit.
    QPainterPathStroker stroker;
    stroker.setWidth(0);
    QRectF square(0, 0, 6, 6);
    square.moveCenter(canvasPos);
    return stroker.createStroke(path).intersects(square);
}

void Polyline::moveBy(const QPointF &delta, const TACandles &candles)
{
    QVector<QPointF> points = samplePoints();
    for (QPointF &point : points)
        point += delta;
    // The vector overload takes new times from the shifted bars. Without them the next
    // syncToSamples would put the points back at their old bars.
    setPoints(points, candles);
}

void Polyline::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    // Against the points held, not anchorCount: the patterns and waves name a fixed count
    // that a short record does not reach.
    if (handle < 0 || handle >= anchorCount() || handle >= int(dataSize()))
        return;
    QVector<QPointF> points = samplePoints();
    points[handle] = QPointF(x, y);
    setPoints(points, candles);
}

DrawingPoints Polyline::points() const
{
    QVariantList list;
    for (size_t i = 0; i < dataSize(); ++i)
        list << QPointF(m_times.value(int(i)), sample(int(i)).y());
    return DrawingPoints(list);
}

void Polyline::setPoints(const QVariant &points, const TACandles &candles)
{
    // Another type returns before anything is cleared, but an empty list is a valid list and
    // removes the points.
    if (points.userType() != QMetaType::QVariantList)
        return;
    const QVariantList list = points.toList();
    QVector<QPointF> samples;
    samples.reserve(list.size());
    // The times must be complete before setSamples, since dataChanged runs inside it and copies
    // them into the handles.
    m_times.clear();
    for (const QVariant &value : list) {
        const QPointF point = value.toPointF();
        m_times << point.x();
        samples << QPointF(candles.indexOf(point.x(), true), point.y());
    }
    setSamples(samples);
}

void Polyline::setPoints(const QVector<QPointF> &points, const TACandles &candles)
{
    m_times.clear();
    for (const QPointF &point : points)
        m_times << candles.timeAt(wholeBar(point.x()));
    // The samples keep x as given, fractions included, while the time belongs to the whole bar.
    // The next syncToSamples derives x from that time.
    setSamples(points);
}

void Polyline::dataChanged()
{
    const int count = int(dataSize());
    m_handles.resize(count);
    for (int i = 0; i < count; ++i) {
        const QPointF point = sample(i);
        // value() yields 0 for a sample that has no time yet, where at() would read past the end.
        m_handles[i].time = m_times.value(i);
        m_handles[i].value = point.y();
        m_handles[i].barIndex = point.x();
    }
    QwtPlotCurve::dataChanged();
}

QPolygonF Polyline::mapDrawnPolygon(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                                    int from, int to) const
{
    QwtPointMapper mapper;
    mapper.setFlag(QwtPointMapper::WeedOutPoints, testPaintAttribute(QwtPlotCurve::FilterPoints));
    mapper.setBoundingRect(canvasRect);
    // Stored even when empty, so a paint without points also clears the hit area. With
    // FilterPoints set the mapper may drop points, so positions in this polygon need not match
    // handle numbers.
    m_drawn = mapper.toPolygonF(xMap, yMap, data(), from, to);
    return m_drawn;
}

void Polyline::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, int from, int to) const
{
    mapDrawnPolygon(xMap, yMap, canvasRect, from, to);
    if (m_drawn.isEmpty())
        return;
    if (testPaintAttribute(QwtPlotCurve::ClipPolygons))
        m_drawn = QwtClipper::clipPolygonF(canvasRect, m_drawn, false);
    painter->save();
    QwtPainter::drawPolyline(painter, m_drawn);
    painter->restore();
}

} // namespace drawingobjects
