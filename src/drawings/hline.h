#pragma once

// A horizontal line across the canvas at its anchor's value (drawing type 2, "hline"), with
// the value axis's text of that price at its left end.

#include <QLineF>
#include <Qt>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

class QPen;

namespace drawingobjects {

class HLine : public AbstractDrawing
{
public:
    int drawingType() const override { return drawingtype::HLine; }
    QString typeKey() const override { return QStringLiteral("hline"); }
    QPainterPath shape() const override { return QPainterPath(); }
    int anchorCount() const override { return 1; }
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 1); }
    // The one handle sits in the middle of the canvas, on the line.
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

// How far from a one-anchor line a press still hits it: the pen's whole width when that is
// 5 pixels or more, else 4.
double lineHitTolerance(const QPen &pen);
// Draws an axis's text of the value (the pane's scale draw's label, so it carries the axis's
// digits or time format) in the painter's pen colour, with the corner of its box that
// `cornerAt` names at `corner`; nothing without a pane.
void drawAxisText(const QwtPlotItem *item, int axis, double value, QPainter *painter, const QPointF &corner,
                  Qt::Alignment cornerAt = Qt::AlignLeft | Qt::AlignTop);

} // namespace drawingobjects
