#pragma once

// A vertical line across the canvas at its anchor's bar (drawing type 1, "vline"), with the
// time axis's text of that bar at its foot.

#include <QLineF>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class VLine : public AbstractDrawing
{
public:
    int drawingType() const override { return drawingtype::VLine; }
    QString typeKey() const override { return QStringLiteral("vline"); }
    QPainterPath shape() const override { return QPainterPath(); }
    int anchorCount() const override { return 1; }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 1); }
    // The one handle sits in the middle of the canvas's height, on the line.
    QVector<QPointF> handlePositions(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect) const override;
    int handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const override;
    // Within 4 pixels of the line, or the pen's width when that is 5 or more.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_line;
};

} // namespace drawingobjects
