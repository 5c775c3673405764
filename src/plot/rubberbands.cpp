/*
 * Both functions draw straight from the picker's points on each call and keep nothing between
 * calls, so a drawing with fewer than two points shows nothing.
 */
#include "plot/rubberbands.h"

#include <QPainterPath>
#include <QPolygon>

#include <qwt_painter.h>

void drawChannelRubberBand(QPainter *painter, const QPolygon &points)
{
    if (points.size() < 2)
        return;
    QwtPainter::drawLine(painter, QPointF(points.at(0)), QPointF(points.at(1)));
    // While the third click is pressed a fourth point exists; the parallel waits for it.
    if (points.size() == 3) {
        const QPointF start(points.at(2));
        // The offset between the first two points is added to the third: (10,50), (110,20) and
        // (40,90) give a parallel ending at (140,60).
        QwtPainter::drawLine(painter, start, start + QPointF(points.at(1) - points.at(0)));
    }
}

void drawFibRubberBand(QPainter *painter, const QPolygon &points)
{
    if (points.size() < 2)
        return;
    static const double ratios[] = {0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0};
    const QPointF first(points.first());
    const QPointF last(points.last());
    QwtPainter::drawLine(painter, first, last);

    QPainterPath levels;
    for (const double ratio : ratios) {
        // With first y 300 and last y 100, ratio 0.236 gives 147.2 and ratio 1 gives 300.
        const double y = last.y() - ratio * (last.y() - first.y());
        levels.moveTo(first.x(), y);
        levels.lineTo(last.x(), y);
    }
    QwtPainter::drawPath(painter, levels);
}
