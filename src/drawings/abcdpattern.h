#pragma once

// The ABCD pattern (drawing type 21, "abcd_pattern"): four points A, B, C, D joined by an
// open line, with the ratios BC/AB and CD/BC (three decimals, default locale) on the lines
// A-C and B-D.

#include "drawings/labelledpolyline.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class AbcdPattern : public LabelledPolyline
{
public:
    AbcdPattern();

    int drawingType() const override { return drawingtype::AbcdPattern; }
    QString typeKey() const override { return QStringLiteral("abcd_pattern"); }
    int anchorCount() const override { return 4; }
    // Labels 4 and 5.
    QStringList ratioTexts() const;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

// An open polyline through the points without a brush, then thin measuring lines; the
// shared first steps of the open patterns.
void drawOpenPattern(QPainter *painter, const QPolygonF &points, const QVector<QLineF> &measuringLines);

} // namespace drawingobjects
