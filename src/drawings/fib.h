#pragma once

// The Fibonacci retracement (drawing type 3, "fib"): two anchors mark a price move and
// labelled horizontal lines between their bars mark fractions of it. Level 0 sits at
// anchor 2 and level 1 at anchor 1, or the other way round when reversed.

#include <QLineF>

#include "drawings/leveldrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Fib : public LevelDrawing
{
public:
    Fib();

    int drawingType() const override { return drawingtype::Fib; }
    QString typeKey() const override { return QStringLiteral("fib"); }
    // Along the diagonal from anchor 1 to anchor 2; the level lines are no target.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // Adds "object" {"reverse"}.
    QVariantMap toMap(int format) const override;
    bool fromMap(const QVariantMap &map, const TACandles &candles) override;

    bool isReversed() const { return m_reverse; }
    void setReversed(bool reverse);
    QLineF diagonal() const { return m_diagonal; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    bool m_reverse = false;
    QLineF m_diagonal;
};

} // namespace drawingobjects
