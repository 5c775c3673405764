/*
 * Paints the button from a style option without the menu flag, so the style draws no arrow while
 * the button keeps its menu.
 */
#include "widgets/toolbuttonwithoutmenuarrow.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

ToolButtonWithoutMenuArrow::ToolButtonWithoutMenuArrow(QWidget *parent)
    : QToolButton(parent)
{
}

void ToolButtonWithoutMenuArrow::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
