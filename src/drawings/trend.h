#pragma once

// A straight line between two anchors (drawing type 0, "trend").

#include "drawings/abstractdrawing.h"

namespace drawingobjects {

class Trend : public AbstractDrawing
{
public:
    int drawingType() const override { return 0; }
    QString typeKey() const override { return QStringLiteral("trend"); }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
    QRectF boundingRect() const override;
};

} // namespace drawingobjects
