#pragma once

// Fibonacci time zones (drawing type 18, "fib_time"): vertical lines at 1, 2, 3, 5, 8, 21
// and 34 times the bar distance from anchor 1 to anchor 2, counted from anchor 1. The ratios
// are fixed: nothing about them is saved or edited.

#include <QLineF>
#include <QVector>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class FibTime : public AbstractDrawing
{
public:
    int drawingType() const override { return drawingtype::FibTime; }
    QString typeKey() const override { return QStringLiteral("fib_time"); }
    QPainterPath shape() const override { return QPainterPath(); }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 2); }
    // Along the guide line between the anchors.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

    static QVector<double> ratios() { return {1, 2, 3, 5, 8, 21, 34}; }
    // The bar position of each zone, in ratio order.
    QVector<double> zonePositions() const { return m_zones; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<double> m_zones;
    QVector<QLineF> m_zoneLines;
    QLineF m_guideLine;
    QLineF m_anchorLine;
};

} // namespace drawingobjects
