/*
 * Turns two anchors into a set of horizontal level lines and a diagonal guide. dataChanged()
 * computes both in plot coordinates and drawCurve() only paints them, so a change to the levels or
 * the direction shows once dataChanged() has run. Hit testing reads the anchors directly instead.
 */
#include "drawings/fib.h"

#include <QPainter>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
const QString kObject = QStringLiteral("object");
const QString kReverse = QStringLiteral("reverse");
} // namespace

Fib::Fib()
{
    m_levels = makeLevels({0, 0.236, 0.382, 0.5, 0.618, 0.786, 1});
    setDrawingOptions(ExtendRight);
}

bool Fib::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize);
}

QVariantMap Fib::toMap(int format) const
{
    QVariantMap map = LevelDrawing::toMap(format);
    map.insert(kObject, QVariantMap{{kReverse, m_reverse}});
    return map;
}

bool Fib::fromMap(const QVariantMap &map, const TACandles &candles)
{
    if (!LevelDrawing::fromMap(map, candles))
        return false;
    const QVariantMap object = map.value(kObject).toMap();
    // A map without the key keeps the current direction.
    if (object.contains(kReverse))
        setReversed(object.value(kReverse).toBool());
    return true;
}

void Fib::setReversed(bool reverse)
{
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    dataChanged();
}

void Fib::dataChanged()
{
    // Until both anchors are set, the earlier lines stay untouched.
    if (hasUnsetAnchor(2))
        return;
    AbstractDrawing::dataChanged();
    m_lines.clear();
    const QPointF a1 = point1();
    const QPointF a2 = point2();
    const double x1 = a1.x();
    // With both anchors on the same x the level lines would have no length, so they get a width of
    // one unit.
    const double x2 = a2.x() == x1 ? x1 + 1 : a2.x();
    const double base = m_reverse ? a1.y() : a2.y();
    // Anchors at 100 and 120 give base 120 and range 20, so level 0.382 lies at 120 - 7.64 =
    // 112.36. Reversed, base is 100 and range -20, and the level lies at 107.64.
    const double range = m_reverse ? a1.y() - a2.y() : a2.y() - a1.y();
    for (const StyledLevel &level : qAsConst(m_levels)) {
        const double y = base - level.value * range;
        m_lines << lineOfLevel(level, QLineF(x1, y, x2, y), levelLabel(level.value, y));
    }
    m_diagonal = QLineF(a1, a2);
}

void Fib::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int, int) const
{
    drawGuideLine(painter, xMap, yMap, canvasRect, m_diagonal);
    drawLevelLines(painter, xMap, yMap, canvasRect, point1().x() > point2().x());
}

} // namespace drawingobjects
