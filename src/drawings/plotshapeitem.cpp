/*
 * Holds a path in bar and price coordinates and moves it in x when the bars of its two edge times
 * change position. The setters store the path and, where known, the series and edge times;
 * syncToSamples() later looks those times up in the series and fits the path between the bars
 * found. All path changes go through setPathOnly(), so each fit starts from the result of the last
 * one.
 */
#include "drawings/plotshapeitem.h"

#include <QPolygonF>
#include <QTransform>

#include <qwt_plot.h>

#include <cmath>

#include "drawings/abstractdrawing.h"
#include "marketdata/tacandles.h"
#include "plot/plotitemtypes.h"

PlotShapeItem::PlotShapeItem()
    : QwtPlotShapeItem(QString())
{
    setXAxis(QwtPlot::xBottom);
    setZ(1.0);
}

PlotShapeItem::PlotShapeItem(const QSharedPointer<TACandles> &candles, const QPainterPath &path, double time1,
                             double time2)
    : PlotShapeItem()
{
    m_candles = candles;
    m_time1 = time1;
    m_time2 = time2;
    setPathOnly(path);
}

int PlotShapeItem::rtti() const
{
    return PlotItemType::Shape;
}

void PlotShapeItem::setPathOnly(const QPainterPath &path)
{
    m_basePath = path;
    setShape(path);
}

void PlotShapeItem::setShapeAndTimes(const QPainterPath &path)
{
    setPathOnly(path);
    if (!m_candles)
        return;
    const QRectF bounds = path.controlPointRect();
    // Rounds the edge to the nearest bar, halves upwards: 4.5 gives 5. The bounds include a
    // curve's control points, so they can be wider than the visible outline.
    m_time1 = m_candles->timeAt(drawingobjects::wholeBar(std::floor(bounds.left() + 0.5)));
    m_time2 = m_candles->timeAt(drawingobjects::wholeBar(std::floor(bounds.right() + 0.5)));
}

void PlotShapeItem::setPath(const QPainterPath &path, double time1, double time2,
                            const QSharedPointer<TACandles> &candles)
{
    m_candles = candles;
    m_time1 = time1;
    m_time2 = time2;
    setPathOnly(path);
}

void PlotShapeItem::setTimePoints(const QVector<QPointF> &points, const QSharedPointer<TACandles> &candles)
{
    m_candles = candles;
    if (points.isEmpty() || !candles)
        return;
    QPolygonF polygon;
    // Both times start at the first corner and widen over the loop, so the corners may come in any
    // order.
    m_time1 = m_time2 = points.first().x();
    for (const QPointF &point : points) {
        polygon << QPointF(candles->indexOf(point.x(), true), point.y());
        m_time1 = qMin(m_time1, point.x());
        m_time2 = qMax(m_time2, point.x());
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    setPathOnly(path);
    m_index1 = candles->indexOf(m_time1, true);
    m_index2 = candles->indexOf(m_time2, true);
}

void PlotShapeItem::syncToSamples(const QSharedPointer<TACandles> &candles)
{
    if (candles)
        m_candles = candles;
    if (!m_candles)
        return;
    const int a = m_candles->indexOf(m_time1, true);
    const int b = m_candles->indexOf(m_time2, true);
    // An index of -1 for either time leaves path and indices as they were.
    if (a == -1 || b == -1)
        return;
    m_index1 = a;
    m_index2 = b;
    const double d = double(b) - double(a);
    double factor = 0.0;
    if (d > 0) {
        const double width = std::trunc(m_basePath.controlPointRect().width() + 0.5);
        // A path narrower than half a bar gives no width to divide by; it stays as it is.
        if (width == 0.0)
            return;
        factor = d / width;
    }
    // Stretches first, then shifts, as scaling also moves the left edge. With a path from 5 to 15
    // and bars 20 and 40, the factor is 20 / 10 = 2, the scaled path runs from 10 to 30, and a
    // shift of 10 puts it on 20 to 40.
    QPainterPath scaled = QTransform::fromScale(factor, 1.0).map(m_basePath);
    const double shift = a - std::trunc(scaled.controlPointRect().left() + 0.5);
    setPathOnly(scaled.translated(shift, 0.0));
}
