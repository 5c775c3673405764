#pragma once

// A horizontal line across the canvas at its anchor's value (drawing type 2, "hline").

#include "drawings/abstractdrawing.h"

namespace drawingobjects {

class HLine : public AbstractDrawing
{
public:
    int drawingType() const override { return 2; }
    QString typeKey() const override { return QStringLiteral("hline"); }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
};

} // namespace drawingobjects
