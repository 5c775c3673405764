#pragma once

// A vertical line across the canvas at its anchor's bar (drawing type 1, "vline").

#include "drawings/abstractdrawing.h"

namespace drawingobjects {

class VLine : public AbstractDrawing
{
public:
    int drawingType() const override { return 1; }
    QString typeKey() const override { return QStringLiteral("vline"); }
    int anchorCount() const override { return 1; }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 1); }
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
