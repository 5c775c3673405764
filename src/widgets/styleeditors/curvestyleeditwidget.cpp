/*
 * Puts a colour button and a width box into a foldable form and forwards each property to the
 * widget that holds it. No copy of the style is kept here, so the getters return what the widgets
 * show at that moment, user edits included.
 */
#include "widgets/styleeditors/curvestyleeditwidget.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "widgets/styleeditors/collapsiblewidgetarea.h"
#include "widgets/styleeditors/colortoolbutton.h"
#include "widgets/styleeditors/penwidthcombobox.h"

CurveStyleEditWidget::CurveStyleEditWidget(QWidget *parent)
    : QWidget(parent)
    , m_area(new CollapsibleWidgetArea(this))
    , m_colorButton(new ColorToolButton)
    , m_widthCombo(new PenWidthComboBox)
{
    m_colorButton->setToolTip(tr("Color"));
    // The Maximum policy stops the box from growing beyond its size hint.
    m_widthCombo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->addRow(tr("Color"), m_colorButton);
    form->addRow(tr("Line Width"), m_widthCombo);
    // The content was made without a parent and gets one here.
    m_area->setContentWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    m_area->showExpanded(true);
}

QString CurveStyleEditWidget::title() const
{
    return m_area->title();
}

void CurveStyleEditWidget::setTitle(const QString &title)
{
    m_area->setTitle(title);
}

QColor CurveStyleEditWidget::color() const
{
    return m_colorButton->color();
}

void CurveStyleEditWidget::setColor(const QColor &color)
{
    m_colorButton->setColor(color);
}

int CurveStyleEditWidget::lineWidth() const
{
    return m_widthCombo->currentPenWidth();
}

// A width missing from the list, such as 6, is added and selected; a negative one leaves
// lineWidth() unchanged.
void CurveStyleEditWidget::setLineWidth(int width)
{
    m_widthCombo->setCurrentPenWidth(width);
}
