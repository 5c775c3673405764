/*
 * Draws the surroundings of a style sample and leaves the sample to a callback supplied by the
 * combo box or its delegate. The callback receives the rectangle and the palette colours to use,
 * and line samples come back here through drawLine(). The lookups treat the integer under
 * Qt::UserRole as an item's identity.
 */
#include "widgets/styleeditors/stylesamples.h"

#include <QComboBox>
#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QStylePainter>

namespace stylesamples {

QSize comboSizeHint()
{
    return QSize(90, 15);
}

QSize itemSizeHint()
{
    return QSize(90, 35);
}

void paintClosedCombo(QComboBox *combo, bool shrinkAlways, const Sample &sample)
{
    QStylePainter painter(combo);
    QStyleOptionComboBox option;
    // initFrom() fills just the general widget part, so the combo box fields follow by hand. They
    // must be set before the style is asked for the edit field's place.
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // Filling with a transparent background leaves the control drawn above visible.
    QColor background = Qt::transparent;
    QColor color = combo->palette().color(QPalette::WindowText);
    if (combo->isEditable()) {
        background = combo->palette().color(QPalette::Base);
        color = combo->palette().color(QPalette::Text);
    }
    if (combo->isEditable() || shrinkAlways)
        field.adjust(2, 2, -2, -2);
    // Without a current item only the control is drawn, so callers need not handle a missing
    // value.
    if (combo->currentIndex() >= 0)
        sample(&painter, field, color, background);
}

void paintItem(QPainter *painter, const QStyleOptionViewItem &option, const Sample &sample)
{
    // The view's painter serves other items too, so pen and brush changes must not outlast this
    // one.
    painter->save();
    const QColor text = option.palette.color(QPalette::Text);
    painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    sample(painter, option.rect, text, option.palette.color(QPalette::Base));
    painter->setBrush(Qt::NoBrush);
    if (option.state & QStyle::State_Selected) {
        QPen frame(option.palette.color(QPalette::Highlight), 3);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->setPen(frame);
        painter->drawRect(option.rect.adjusted(2, 2, -2, -2));
    } else {
        painter->setPen(QPen(text, 1));
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

void drawLine(QPainter *painter, const QRect &rect, int margin, Qt::PenStyle style, int width,
              const QColor &color)
{
    painter->save();
    // Flat caps end the line at the margin. With a 90 wide rectangle at 0 and margin 10 it runs
    // from 10 to 79, whatever the width.
    QPen pen(color, width, style, Qt::FlatCap, Qt::BevelJoin);
    painter->setPen(pen);
    const int y = rect.center().y();
    painter->drawLine(rect.left() + margin, y, rect.right() - margin, y);
    painter->restore();
}

int itemValue(const QModelIndex &index, bool *ok)
{
    return index.data(Qt::UserRole).toInt(ok);
}

int findValue(const QComboBox *combo, int value)
{
    // QComboBox::findData compares variants; the exact integer is what the boxes store.
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        // An item without an integer converts to 0 and would match a search for 0 if ok were not
        // tested as well.
        if (combo->itemData(i, Qt::UserRole).toInt(&ok) == value && ok)
            return i;
    }
    return -1;
}

} // namespace stylesamples
