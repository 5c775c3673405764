/*
 * Paints a seven-point pattern with its dashed neckline and three labels. dataChanged() judges
 * from the samples whether the neckline should run past its troughs and keeps the answer in two
 * flags. drawCurve() gets the canvas points and passes them to neckline(), which combines the
 * flags with the extension options.
 */
#include "drawings/headandshoulderspattern.h"

#include <QPainter>

#include <qwt_painter.h>

#include "drawings/abcdpattern.h"
#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
enum Label { LeftShoulder, Head, RightShoulder };
constexpr double kRightReach = 3.0;
} // namespace

HeadAndShouldersPattern::HeadAndShouldersPattern()
    : LabelledPolyline({QStringLiteral("Left Shoulder"), QStringLiteral("Head"), QStringLiteral("Right Shoulder")}, 0,
                       Qt::BevelJoin)
{
    // The neckline runs on beyond the points, to the canvas edge with the extensions.
    m_skipOffCanvas = false;
}

void HeadAndShouldersPattern::dataChanged()
{
    Polyline::dataChanged();
    // With too few samples the flags keep their earlier values, which does no harm to painting:
    // paintablePolygon() returns nothing until all points are there.
    if (int(dataSize()) < anchorCount())
        return;
    const auto p = [this](int point) { return sample(point); };
    const QLineF neck(p(2), p(4));
    // An inverse pattern hangs below its neckline.
    const bool inverse = p(2).y() > p(3).y();
    QPointF crossing;
    // The crossing must lie outside at least one of the two segments, and parallel lines give
    // none. With P0 (0, 10), P1 (2, 20), P2 (4, 14) and P4 (8, 14), the crossing is at (0.8, 14):
    // right of P0 and below P1, so the neckline extends left.
    m_extendLeft = neck.intersects(QLineF(p(0), p(1)), &crossing) == QLineF::UnboundedIntersection &&
                   crossing.x() > p(0).x() && (inverse ? p(1).y() < crossing.y() : p(1).y() > crossing.y());
    m_extendRight = neck.intersects(QLineF(p(5), p(6)), &crossing) == QLineF::UnboundedIntersection &&
                    crossing.x() < p(6).x() && (inverse ? crossing.y() > p(5).y() : crossing.y() < p(5).y());
}

QLineF HeadAndShouldersPattern::neckline(const QPolygonF &p, const QRectF &canvasRect) const
{
    QLineF line(p.at(2), p.at(4));
    if (m_extendLeft) {
        // Found again in canvas pixels, because dataChanged() keeps the flag but not the crossing.
        QPointF crossing;
        if (drawingOptions() & ExtendLeft)
            line.setP1(extendLineLeft(canvasRect, line).p1());
        else if (line.intersects(QLineF(p.at(0), p.at(1)), &crossing) != QLineF::NoIntersection)
            line.setP1(crossing);
    }
    if (m_extendRight) {
        // Without the option the end is measured from P2: troughs at x 100 and 150 carry the line
        // to x 250.
        if (drawingOptions() & ExtendRight)
            line.setP2(extendLineRight(canvasRect, line).p2());
        else
            line.setP2(p.at(2) + kRightReach * (p.at(4) - p.at(2)));
    }
    return line;
}

void HeadAndShouldersPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                        const QRectF &canvasRect, int from, int to) const
{
    const QPolygonF p = paintablePolygon(xMap, yMap, canvasRect, from, to);
    if (p.isEmpty())
        return;
    drawOpenPattern(painter, p.mid(0, anchorCount()), {});
    const QLineF neck = neckline(p, canvasRect);
    painter->save();
    QPen dashed = painter->pen();
    dashed.setStyle(Qt::DashLine);
    painter->setPen(dashed);
    QwtPainter::drawLine(painter, neck.p1(), neck.p2());
    painter->restore();

    painter->save();
    useLabelPen(painter);
    drawTextAt(painter, p.at(1), m_labels.at(LeftShoulder), labelPlacement(p, 1, 0));
    drawTextAt(painter, p.at(3), m_labels.at(Head), labelPlacement(p, 3, 2));
    drawTextAt(painter, p.at(5), m_labels.at(RightShoulder), labelPlacement(p, 5, 4));
    painter->restore();
}

} // namespace drawingobjects
