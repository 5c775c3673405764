/*
 * Offers line widths as painted samples and grows its list when a width is set that it lacks. The
 * width itself is the item's Qt::UserRole integer, and the rows stay sorted by it, so a row number
 * says nothing fixed about a width. Code must therefore select by value through
 * setCurrentPenWidth().
 */
#include "widgets/styleeditors/penwidthcombobox.h"

#include <QPainter>

#include "widgets/styleeditors/stylesamples.h"

namespace {
// Keep these ascending: the search for an insertion place stops at the first width that is not
// smaller.
const int kWidths[] = {1, 2, 3, 4, 5, 7, 11};
}

void PenWidthItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int value = stylesamples::itemValue(index);
    stylesamples::paintItem(painter, option, [value](QPainter *p, const QRect &r, const QColor &color, const QColor &) {
        stylesamples::drawLine(p, r, 10, Qt::SolidLine, value, color);
    });
}

QSize PenWidthItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return stylesamples::itemSizeHint();
}

PenWidthComboBox::PenWidthComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new PenWidthItemDelegate(this));
    setToolTip(tr("Line Width"));
    for (int width : kWidths)
        addItem(QIcon(), QString(), width);
    // Row 3 holds width 4.
    setCurrentIndex(3);
    setMaxVisibleItems(count() + 1);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &PenWidthComboBox::slotCurrentIndexChanged);
}

int PenWidthComboBox::currentPenWidth() const
{
    return currentData(Qt::UserRole).toInt();
}

QSize PenWidthComboBox::sizeHint() const
{
    return stylesamples::comboSizeHint();
}

void PenWidthComboBox::setCurrentPenWidth(int style)
{
    if (style < 0)
        return;
    int index = stylesamples::findValue(this, style);
    if (index < 0) {
        index = 0;
        // For 6 the scan passes 1 to 5 and stops at row 5, in front of 7. For 12 it runs to
        // count(), which appends.
        while (index < count() && itemData(index, Qt::UserRole).toInt() < style)
            ++index;
        insertItem(index, QIcon(), QString(), style);
        // The list has grown by one, and the popup should still show it without scrolling.
        setMaxVisibleItems(count() + 1);
    }
    setCurrentIndex(index);
}

void PenWidthComboBox::slotCurrentIndexChanged(int i)
{
    bool ok = false;
    const int value = itemData(i, Qt::UserRole).toInt(&ok);
    if (ok)
        emit currentPenWidthChanged(value);
}

void PenWidthComboBox::paintEvent(QPaintEvent *)
{
    const int value = currentPenWidth();
    stylesamples::paintClosedCombo(this, false, [value](QPainter *p, const QRect &r, const QColor &color, const QColor &) {
        stylesamples::drawLine(p, r, 0, Qt::SolidLine, value, color);
    });
}
