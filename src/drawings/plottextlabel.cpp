#include "drawings/plottextlabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include "plot/plotitemtypes.h"

PlotTextLabel::PlotTextLabel()
    : QwtPlotItem(QwtText())
{
}

int PlotTextLabel::rtti() const
{
    return PlotItemType::TextLabel;
}

void PlotTextLabel::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const
{
    if (m_text.isEmpty())
        return;
    const QRectF box = QFontMetricsF(m_font).boundingRect(QRectF(m_position, QSizeF(1e6, 1e6)),
                                                          Qt::AlignLeft | Qt::AlignTop, m_text);
    painter->save();
    painter->fillRect(box, m_brush);
    painter->setFont(m_font);
    painter->setPen(m_pen);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignTop, m_text);
    painter->restore();
}

void PlotTextLabel::setText(const QString &text)
{
    m_text = text;
    itemChanged();
}

void PlotTextLabel::setFont(const QFont &font)
{
    m_font = font;
    itemChanged();
}

void PlotTextLabel::setPen(const QPen &pen)
{
    m_pen = pen;
    itemChanged();
}

void PlotTextLabel::setBrush(const QBrush &brush)
{
    m_brush = brush;
    itemChanged();
}

void PlotTextLabel::setPosition(const QPointF &position)
{
    m_position = position;
    itemChanged();
}
