#pragma once

// The three drives pattern (drawing type 22, "three_drives_pattern"): seven points P0-P6
// joined by an open line, with the retracement ratios P2->P3 of P1->P2 and P4->P5 of
// P3->P4 (two decimals, default locale) on the lines P1-P3 and P3-P5.

#include "drawings/labelledpolyline.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class ThreeDrivesPattern : public LabelledPolyline
{
public:
    ThreeDrivesPattern();

    int drawingType() const override { return drawingtype::ThreeDrivesPattern; }
    QString typeKey() const override { return QStringLiteral("three_drives_pattern"); }
    int anchorCount() const override { return 7; }
    QStringList ratioTexts() const { return {m_labels.at(0).text(), m_labels.at(1).text()}; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
