#include "plot/plotdisplayname.h"

#include <QFont>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_text.h>

PlotDisplayName::PlotDisplayName(QwtPlot *pane)
    : m_pane(pane)
{
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
    setZ(91);
}

void PlotDisplayName::setText(const QString &text, bool allCaps)
{
    QwtText label(text, QwtText::AutoText);
    label.setRenderFlags(Qt::AlignLeft | Qt::AlignTop);
    QFont font;
    font.setPointSize(12);
    if (allCaps)
        font.setCapitalization(QFont::AllUppercase);
    label.setFont(font);
    QwtPlotTextLabel::setText(label);
    applyStyle();
}

void PlotDisplayName::setBrush(const QBrush &brush)
{
    if (brush == m_brush)
        return;
    m_brush = brush;
    m_textColor = contrastColor(brush.color());
    applyStyle();
    itemChanged();
}

void PlotDisplayName::setVisible(bool on)
{
    QwtPlotItem::setVisible(on);
    attach(on ? m_pane.data() : nullptr);
}

QColor PlotDisplayName::contrastColor(const QColor &color)
{
    const double luma = 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    return luma > 186.0 ? QColor(Qt::black) : QColor(Qt::white);
}

void PlotDisplayName::applyStyle()
{
    QwtText label = text();
    label.setBackgroundBrush(m_brush);
    // The wide border in the background colour pads the text. Without a background (no
    // scheme applied yet) there is nothing to pad, and a border of the empty brush's
    // default black would frame the title.
    if (m_brush.style() == Qt::NoBrush)
        label.setBorderPen(Qt::NoPen);
    else
        label.setBorderPen(QPen(m_brush.color(), 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    label.setColor(m_textColor);
    QwtPlotTextLabel::setText(label);
}
