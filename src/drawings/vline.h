#pragma once

// A vertical line across the canvas at its anchor's bar (drawing type 1, "vline").

#include "drawings/abstractdrawing.h"

namespace drawingobjects {

class VLine : public AbstractDrawing
{
public:
    int drawingType() const override { return 1; }
    QString typeKey() const override { return QStringLiteral("vline"); }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
};

} // namespace drawingobjects
