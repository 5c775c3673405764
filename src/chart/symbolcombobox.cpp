/*
 * Sizes and paints the box from one text, the current row's or the placeholder. An index change
 * runs shownTextChanged, which has the layout ask for the size hints again and schedules a
 * repaint. Both hints go through fitShownText, which can widen them but not narrow them.
 */
#include "chart/symbolcombobox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

SymbolComboBox::SymbolComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &SymbolComboBox::shownTextChanged);
}

QString SymbolComboBox::shownText() const
{
    return currentIndex() < 0 ? placeholderText() : currentText();
}

void SymbolComboBox::shownTextChanged()
{
    updateGeometry();
    update();
}

QSize SymbolComboBox::sizeHint() const
{
    return fitShownText(QComboBox::sizeHint());
}

QSize SymbolComboBox::minimumSizeHint() const
{
    return fitShownText(QComboBox::minimumSizeHint());
}

QSize SymbolComboBox::fitShownText(QSize hint) const
{
    const QString text = shownText();
    if (text.isEmpty())
        return hint;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = text;
    QSize contents(fontMetrics().horizontalAdvance(text), fontMetrics().height());
    if (!option.currentIcon.isNull())
        contents.rwidth() += iconSize().width() + 4;
    // The style adds its frame and arrow to the bare text size. A hint 120 wide with 150 needed
    // becomes 150; one of 200 stays.
    const QSize needed = style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
    hint.setWidth(std::max(hint.width(), needed.width()));
    return hint;
}

void SymbolComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Without a selected row the option's text is empty, so the placeholder is put in before the
    // label is drawn.
    if (currentIndex() < 0 && !placeholderText().isEmpty())
        option.currentText = placeholderText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
