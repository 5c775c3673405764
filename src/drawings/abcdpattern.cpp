/*
 * Paints four points as an open line and writes two ratios on the measuring lines between them.
 * The ratios are worked out when the points change and kept as label texts, so painting only reads
 * them.
 */
#include "drawings/abcdpattern.h"

#include <QPainter>
#include <QStringList>

#include <qwt_painter.h>

#include "drawings/drawinggeometry.h"
#include "drawings/drawinglabels.h"

namespace drawingobjects {

namespace {
enum Point { A, B, C, D };
constexpr int kFirstRatio = 4;
} // namespace

void drawOpenPattern(QPainter *painter, const QPolygonF &points, const QVector<QLineF> &measuringLines)
{
    painter->save();
    // The outline uses the pen the caller set; the thin lines use a copy one pixel wide, which
    // keeps its colour and style.
    painter->setBrush(Qt::NoBrush);
    QwtPainter::drawPolyline(painter, points);
    QPen thin = painter->pen();
    thin.setWidth(1);
    painter->setPen(thin);
    for (const QLineF &line : measuringLines)
        QwtPainter::drawLine(painter, line.p1(), line.p2());
    painter->restore();
}

AbcdPattern::AbcdPattern()
    : LabelledPolyline({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QString(),
                        QString()},
                       11, Qt::BevelJoin)
{
}

QStringList AbcdPattern::ratioTexts() const
{
    return {m_labels.at(kFirstRatio).text(), m_labels.at(kFirstRatio + 1).text()};
}

void AbcdPattern::dataChanged()
{
    Polyline::dataChanged();
    // With too few points there is no sample to read for D, so the ratio labels keep their texts.
    if (int(dataSize()) < anchorCount())
        return;
    const auto y = [this](int point) { return sample(point).y(); };
    m_labels[kFirstRatio].setText(ratioText(y(B), y(C), y(A), 3));
    m_labels[kFirstRatio + 1].setText(ratioText(y(C), y(D), y(B), 3));
}

void AbcdPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    const QPolygonF p = paintablePolygon(xMap, yMap, canvasRect, from, to);
    // Stops before p[A] to p[D] are indexed.
    if (p.isEmpty())
        return;
    // The order must match the labels: A-C takes label 4, B-D label 5.
    const QVector<QLineF> measured{{p[A], p[C]}, {p[B], p[D]}};
    drawOpenPattern(painter, p.mid(0, anchorCount()), measured);
    painter->save();
    useLabelPen(painter);
    for (int i = 0; i < measured.size(); ++i)
        drawTextAtLineCenter(painter, measured.at(i), m_labels.at(kFirstRatio + i), 1);
    const QVector<int> placements = pointLabelPlacements(p.mid(0, anchorCount()));
    for (int i = A; i <= D; ++i)
        drawTextAt(painter, p.at(i), m_labels.at(i), placements.at(i));
    painter->restore();
}

} // namespace drawingobjects
