/*
 * Draws one line at a value, mapped to a pixel on every draw, so it follows the value axis.
 */
#include "plot/horizontallinemarker.h"

#include <cmath>

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

HorizontalLineMarker::HorizontalLineMarker()
    : QwtPlotItem(QwtText())
{
}

void HorizontalLineMarker::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    itemChanged();
}

void HorizontalLineMarker::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &yMap,
                                const QRectF &canvasRect) const
{
    painter->setPen(m_pen);
    double y = yMap.transform(m_value);
    if (QwtPainter::roundingAlignment(painter))
        y = std::round(y);
    // The rectangle's right edge lies one past the last pixel: from 0 with width 200, the line
    // ends at 199.
    QwtPainter::drawLine(painter, canvasRect.left(), y, canvasRect.right() - 1.0, y);
}
