#pragma once

// Bands across the whole pane (drawing types 38 "hzone" and 39 "vzone"): a horizontal zone
// shades every bar between two prices, a vertical zone every price between two bars. Only
// the anchors' values (horizontal) or bars (vertical) matter; the other coordinate places
// the handle while it is dragged. An edge is grabbed anywhere along it.

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Zone : public AbstractDrawing
{
public:
    QPainterPath shape() const override { return QPainterPath(); }
    // Anywhere inside the band, both edges included.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // The first handle whose edge lies within 4 px of the pointer across the band.
    int handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const override;
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 2); }
    // On the band's edges, in the middle of the canvas.
    QVector<QPointF> handlePositions(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect) const override;

protected:
    // Across prices (horizontal, true) or across bars.
    explicit Zone(bool horizontal);
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    // The coordinate that matters: a value for the horizontal zone, a bar for the vertical one.
    double edge(const QPointF &anchor) const { return m_horizontal ? anchor.y() : anchor.x(); }
    const QwtScaleMap &edgeMap(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
    {
        return m_horizontal ? yMap : xMap;
    }

    bool m_horizontal;
};

class HZone : public Zone
{
public:
    HZone()
        : Zone(true)
    {
    }
    int drawingType() const override { return drawingtype::HZone; }
    QString typeKey() const override { return QStringLiteral("hzone"); }
};

class VZone : public Zone
{
public:
    VZone()
        : Zone(false)
    {
    }
    int drawingType() const override { return drawingtype::VZone; }
    QString typeKey() const override { return QStringLiteral("vzone"); }
};

} // namespace drawingobjects
