/*
 * Lines up a colour button, a width box and a pen style box, and reads and writes the stroke
 * directly through them. Widths and pen styles cross this interface as double and int and are
 * converted here. Setters given an unusable width or an unlisted style leave the current choice in
 * place.
 */
#include "widgets/styleeditors/strokestyleeditwidget.h"

#include <QHBoxLayout>

#include <cmath>

#include "widgets/styleeditors/colortoolbutton.h"
#include "widgets/styleeditors/penstylecombobox.h"
#include "widgets/styleeditors/penwidthcombobox.h"

StrokeStyleEditWidget::StrokeStyleEditWidget(QWidget *parent)
    : QWidget(parent)
    , m_colorButton(new ColorToolButton)
    , m_widthCombo(new PenWidthComboBox)
    , m_styleCombo(new PenStyleComboBox)
{
    m_colorButton->setToolTip(tr("Color"));
    m_widthCombo->setToolTip(tr("Line Width"));
    m_styleCombo->setToolTip(tr("Line Style"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_colorButton);
    layout->addWidget(m_widthCombo);
    layout->addWidget(m_styleCombo);
}

QColor StrokeStyleEditWidget::color() const
{
    return m_colorButton->color();
}

void StrokeStyleEditWidget::setColor(const QColor &color)
{
    m_colorButton->setColor(color);
}

double StrokeStyleEditWidget::width() const
{
    return m_widthCombo->currentPenWidth();
}

void StrokeStyleEditWidget::setWidth(double width)
{
    // Out-of-range widths (NaN, a width from a damaged file) must not reach an int.
    if (!std::isfinite(width) || width < 0 || width > 1000)
        return;
    // A width of 2.7 selects 2 and reads back as 2.0; 0.4 becomes 0, which the box adds as an
    // entry.
    m_widthCombo->setCurrentPenWidth(int(width));
}

int StrokeStyleEditWidget::penStyle() const
{
    return m_styleCombo->currentPenStyle();
}

void StrokeStyleEditWidget::setPenStyle(int style)
{
    // A value that matches no item, such as 6, finds no row and changes nothing.
    m_styleCombo->setCurrentPenStyle(Qt::PenStyle(style));
}
