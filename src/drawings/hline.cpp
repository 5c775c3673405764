/*
 * Paints a horizontal line with its axis text, and supplies the hit tolerance and the text painter
 * as free functions. dataChanged() stores the line for drawing, while the handle, the hit test and
 * the text take their height from the anchor through the y map. The anchor's x plays no part in
 * any of these.
 */
#include "drawings/hline.h"

#include <QPainter>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

double lineHitTolerance(const QPen &pen)
{
    return pen.width() >= 5 ? pen.width() : 4.0;
}

void drawAxisText(const QwtPlotItem *item, int axis, double value, QPainter *painter, const QPointF &corner,
                  Qt::Alignment cornerAt)
{
    const QwtScaleDraw *scaleDraw = item->plot() ? item->plot()->axisScaleDraw(axis) : nullptr;
    if (!scaleDraw)
        return;
    // Moves the box so that its named corner lands on the given point: a 40 by 12 box at (100,
    // 50), aligned right and bottom, gets its top left at (60, 38). Left and top need no shift.
    const auto placed = [&](const QSizeF &size) {
        QPointF topLeft = corner;
        if (cornerAt & Qt::AlignRight)
            topLeft.rx() -= size.width();
        if (cornerAt & Qt::AlignBottom)
            topLeft.ry() -= size.height();
        return QRectF(topLeft, size);
    };
    // The corner fixes one side of the box each way: a box beyond it from what the paint can
    // change is left out before its label is made (a time label reads the time zone), and one
    // whose largest possible size misses it before the label is laid out.
    constexpr double kFar = 1e7;
    if (missesPaint(painter, placed(QSizeF(kFar, kFar))))
        return;
    QwtText text = scaleDraw->label(value);
    if (text.isEmpty() || missesPaint(painter, placed(textSizeBound(painter, text.text()))))
        return;
    text.setColor(painter->pen().color());
    const QSizeF size = text.textSize(painter->font());
    const QPointF topLeft = placed(size).topLeft();
    // The last test uses the measured size, which can rule out a box that the larger bound let
    // through.
    if (missesPaint(painter, QRectF(topLeft, size)))
        return;
    painter->save();
    text.draw(painter, QRectF(topLeft, size));
    painter->restore();
}

QVector<QPointF> HLine::handlePositions(const QwtScaleMap &, const QwtScaleMap &yMap, const QRectF &canvasRect) const
{
    return {QPointF(canvasRect.center().x(), yMap.transform(point1().y()))};
}

int HLine::handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const
{
    // No canvas rectangle is passed in, so the middle comes from the pixel ends of the x map. It
    // has to agree with the centre used by handlePositions(), or the handle could not be grabbed
    // where it is shown.
    const QPointF handle((xMap.p1() + xMap.p2()) / 2, yMap.transform(point1().y()));
    return QRectF(canvasPos.x() - 4, canvasPos.y() - 4, 8, 8).contains(handle) ? 0 : -1;
}

bool HLine::hitTest(const QPointF &canvasPos, const QwtScaleMap &, const QwtScaleMap &yMap) const
{
    return qAbs(yMap.transform(point1().y()) - canvasPos.y()) <= lineHitTolerance(pen());
}

void HLine::dataChanged()
{
    const QPointF a1 = point1();
    parkHandles(1);
    // The x values 0 and 1 merely give a direction, since the line is extended both ways when
    // drawn.
    m_line = QLineF(0, a1.y(), 1, a1.y());
    QwtPlotCurve::dataChanged();
}

void HLine::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLineExtendedBoth(painter, xMap, yMap, canvasRect, m_line);
    drawAxisText(this, yAxis(), point1().y(), painter,
                 QPointF(canvasRect.left() + 12, yMap.transform(point1().y())));
}

} // namespace drawingobjects
