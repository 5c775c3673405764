/*
 * Keeps text, font, colour and background together in the base class's QwtText, and adds a pen and
 * a pixel position of its own. Style setters go through changeText(), position changes through
 * itemChanged().
 */
#include "drawings/plottextlabel.h"

#include <qwt_text.h>

#include "plot/plotitemtypes.h"

PlotTextLabel::PlotTextLabel()
{
    // Stacked among the pane's drawings like any other item, not above them all.
    setZ(0.0);
}

int PlotTextLabel::rtti() const
{
    return PlotItemType::TextLabel;
}

void PlotTextLabel::changeText(const std::function<void(QwtText &)> &change)
{
    // Edits a copy and sets it back whole, so changing one attribute keeps the others.
    QwtText styled = QwtPlotTextLabel::text();
    change(styled);
    QwtPlotTextLabel::setText(styled);
}

void PlotTextLabel::setText(const QString &text)
{
    changeText([&](QwtText &styled) { styled.setText(text); });
}

void PlotTextLabel::setFont(const QFont &font)
{
    changeText([&](QwtText &styled) { styled.setFont(font); });
}

void PlotTextLabel::setPen(const QPen &pen)
{
    m_pen = pen;
    changeText([&](QwtText &styled) { styled.setColor(pen.color()); });
}

void PlotTextLabel::setBrush(const QBrush &brush)
{
    changeText([&](QwtText &styled) { styled.setBackgroundBrush(brush); });
}

void PlotTextLabel::setPosition(const QPointF &position)
{
    if (position == m_position)
        return;
    m_position = position;
    itemChanged();
}

QRectF PlotTextLabel::textRect(const QRectF &canvasRect, const QSizeF &textSize) const
{
    QRectF rect = QwtPlotTextLabel::textRect(canvasRect, textSize);
    // Only the corner moves; the size computed by the base class stays.
    if (!m_position.isNull())
        rect.moveTopLeft(m_position);
    return rect;
}

void PlotTextLabel::itemChanged()
{
    // Stamped first, because the base call can trigger a replot that must already see the change.
    stampChange();
    QwtPlotTextLabel::itemChanged();
}
