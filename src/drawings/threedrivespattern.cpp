/*
 * Keeps two ratio labels up to date with a seven-point open line and paints both. dataChanged()
 * writes the texts from the samples, and drawCurve() places them on the lines P1-P3 and P3-P5.
 */
#include "drawings/threedrivespattern.h"

#include <QPainter>
#include <QStringList>

#include "drawings/abcdpattern.h"
#include "drawings/drawinggeometry.h"
#include "drawings/drawinglabels.h"

namespace drawingobjects {

ThreeDrivesPattern::ThreeDrivesPattern()
    : LabelledPolyline({QString(), QString()}, 11, Qt::BevelJoin)
{
}

void ThreeDrivesPattern::dataChanged()
{
    Polyline::dataChanged();
    // Until all the points are placed, the samples read below may not exist, so the labels are
    // left as they are.
    if (int(dataSize()) < anchorCount())
        return;
    const auto y = [this](int point) { return sample(point).y(); };
    // The shared turning point comes first: P1 at 100, P2 at 120 and P3 at 108 retrace 12 of 20,
    // or 0.60.
    m_labels[0].setText(ratioText(y(2), y(3), y(1), 2));
    m_labels[1].setText(ratioText(y(4), y(5), y(3), 2));
}

void ThreeDrivesPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    const QPolygonF p = paintablePolygon(xMap, yMap, canvasRect, from, to);
    if (p.isEmpty())
        return;
    // Same order as the labels, since the loop below pairs them by index.
    const QVector<QLineF> measured{{p[1], p[3]}, {p[3], p[5]}};
    drawOpenPattern(painter, p.mid(0, anchorCount()), measured);
    painter->save();
    useLabelPen(painter);
    for (int i = 0; i < measured.size(); ++i)
        drawTextAtLineCenter(painter, measured.at(i), m_labels.at(i), 1);
    painter->restore();
}

} // namespace drawingobjects
