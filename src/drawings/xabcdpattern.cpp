/*
 * Fills the two triangles of a five-point pattern and labels its points and four ratios.
 * dataChanged() refreshes the ratio texts from the samples, drawCurve() paints fill, thin
 * measuring lines and labels in that order, and hitTest() works on the polygon from drawnPolygon()
 * instead of mapping the anchors itself.
 */
#include "drawings/xabcdpattern.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <qwt_painter.h>

#include "drawings/drawinggeometry.h"
#include "drawings/drawinglabels.h"

namespace drawingobjects {

namespace {
enum Point { X, A, B, C, D };
// Labels 0 to 4 name the points, in the order of the Point enum; the ratios follow from here.
constexpr int kFirstRatio = 5;
} // namespace

XabcdPattern::XabcdPattern()
    : LabelledPolyline({QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                        QStringLiteral("D"), QString(), QString(), QString(), QString()},
                       11, Qt::BevelJoin)
{
    setDrawingAttribute(Filled, true);
}

QStringList XabcdPattern::ratioTexts() const
{
    QStringList texts;
    for (int i = kFirstRatio; i < m_labels.size(); ++i)
        texts << m_labels.at(i).text();
    return texts;
}

bool XabcdPattern::hitTest(const QPointF &canvasPos, const QwtScaleMap &, const QwtScaleMap &) const
{
    const QPolygonF drawn = drawnPolygon();
    // With fewer than five points the triangles cannot be formed, and indexing up to D would run
    // past the end.
    if (drawn.size() < anchorCount())
        return false;
    QPainterPath path;
    path.addPolygon(QPolygonF({drawn.at(X), drawn.at(A), drawn.at(B), drawn.at(X)}));
    path.addPolygon(QPolygonF({drawn.at(B), drawn.at(C), drawn.at(D), drawn.at(B)}));
    // A square of 6 pixels around the pointer lets a press slightly outside a triangle still hit.
    QRectF square(0, 0, 6, 6);
    square.moveCenter(canvasPos);
    return path.intersects(square);
}

void XabcdPattern::dataChanged()
{
    Polyline::dataChanged();
    if (int(dataSize()) < anchorCount())
        return;
    const auto y = [this](int point) { return sample(point).y(); };
    // With X 100, A 150, B 120, C 140 and D 110 these are 30/50 = 0.600, 40/50 = 0.800, 20/30 =
    // 0.667 and 30/20 = 1.500.
    const QString ratios[] = {ratioText(y(A), y(B), y(X), 3), ratioText(y(A), y(D), y(X), 3),
                              ratioText(y(B), y(C), y(A), 3), ratioText(y(C), y(D), y(B), 3)};
    for (int i = 0; i < 4; ++i)
        m_labels[kFirstRatio + i].setText(ratios[i]);
}

void XabcdPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect, int from, int to) const
{
    const QPolygonF p = paintablePolygon(xMap, yMap, canvasRect, from, to);
    if (p.isEmpty())
        return;
    painter->save();
    painter->setBrush(brush());
    // One polygon traces both triangles: around X, A, B, back to X, then over B to C, D and B.
    QwtPainter::drawPolygon(painter, QPolygonF({p[X], p[A], p[B], p[X], p[B], p[C], p[D], p[B]}));
    painter->restore();

    // The order must match that of the ratios in dataChanged(), because line i carries label
    // kFirstRatio + i.
    const QVector<QLineF> measured{{p[X], p[B]}, {p[X], p[D]}, {p[A], p[C]}, {p[B], p[D]}};
    painter->save();
    QPen thin = painter->pen();
    thin.setWidth(1);
    painter->setPen(thin);
    for (const QLineF &line : measured)
        QwtPainter::drawLine(painter, line.p1(), line.p2());
    painter->restore();

    painter->save();
    useLabelPen(painter);
    for (int i = 0; i < measured.size(); ++i)
        drawTextAtLineCenter(painter, measured.at(i), m_labels.at(kFirstRatio + i), 1);
    const QVector<int> placements = pointLabelPlacements(p.mid(0, anchorCount()));
    for (int i = X; i <= D; ++i)
        drawTextAt(painter, p.at(i), m_labels.at(i), placements.at(i));
    painter->restore();
}

} // namespace drawingobjects
