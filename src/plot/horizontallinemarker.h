#pragma once

// A bare horizontal line across the canvas at a value (bid and ask lines): cheaper than a
// marker, with no label, selection or bar binding.

#include <QPen>

#include <qwt_plot_item.h>

class HorizontalLineMarker : public QwtPlotItem
{
public:
    HorizontalLineMarker();

    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen) { m_pen = pen; }
    double value() const { return m_value; }
    // Repaints only when the value really changes; live prices repeat a lot.
    void setValue(double value);

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    QPen m_pen;
    double m_value = 0.0;
};
