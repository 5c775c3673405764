#pragma once

// The harmonic XABCD pattern (drawing type 20, "xabcd_pattern"): five points X, A, B, C, D,
// the triangles XAB and BCD filled, and the ratios AB/XA, AD/XA, BC/AB and CD/BC (three
// decimals, default locale) on the lines X-B, X-D, A-C and B-D. The triangles' insides hit.

#include "drawings/labelledpolyline.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class XabcdPattern : public LabelledPolyline
{
public:
    XabcdPattern();

    int drawingType() const override { return drawingtype::XabcdPattern; }
    QString typeKey() const override { return QStringLiteral("xabcd_pattern"); }
    int anchorCount() const override { return 5; }
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // Labels 5-8.
    QStringList ratioTexts() const;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
