#include "chart/symbolcombobox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

SymbolComboBox::SymbolComboBox(QWidget *parent) : QComboBox(parent) {}

void SymbolComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (currentIndex() < 0 && !placeholderText().isEmpty())
        option.currentText = placeholderText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
