/*
 * Lists the plain Qt brush styles as items without text and paints each item, and the closed box,
 * with the brush itself. The integer under Qt::UserRole ties the parts together: the delegate, the
 * getter, the setter and the painting of the closed box read it back and cast it. A changed
 * selection, whether made by the user or by setCurrentBrushStyle(), passes through
 * slotCurrentIndexChanged(), which turns the row into the typed signal.
 */
#include "widgets/styleeditors/brushstylecombobox.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include "widgets/styleeditors/stylesamples.h"

void BrushStyleItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int value = stylesamples::itemValue(index);
    stylesamples::paintItem(painter, option, [value](QPainter *p, const QRect &r, const QColor &color, const QColor &) {
        // The inset ends the fill exactly under the thin frame that paintItem() draws afterwards
        // for an unselected item.
        p->fillRect(r.adjusted(1, 1, -1, -1), QBrush(color, Qt::BrushStyle(value)));
    });
}

QSize BrushStyleItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return stylesamples::itemSizeHint();
}

BrushStyleComboBox::BrushStyleComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Queued receivers and spies see the value only when the type is known by name.
    qRegisterMetaType<Qt::BrushStyle>("Qt::BrushStyle");
    setItemDelegate(new BrushStyleItemDelegate(this));
    setToolTip(tr("Fill Style"));
    // The styles run from 0 to 14, so each row number equals its value. Gradients and textures lie
    // above and need more than a colour.
    for (int style = Qt::NoBrush; style <= Qt::DiagCrossPattern; ++style)
        addValue(style);
    // Row 1 is Qt::SolidPattern. Selecting it before the connection below keeps construction from
    // emitting currentBrushStyleChanged().
    setCurrentIndex(1);
    setMaxVisibleItems(count() + 1);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &BrushStyleComboBox::slotCurrentIndexChanged);
}

void BrushStyleComboBox::addValue(int value)
{
    addItem(QIcon(), QString(), value);
}

Qt::BrushStyle BrushStyleComboBox::currentBrushStyle() const
{
    return Qt::BrushStyle(currentData(Qt::UserRole).toInt());
}

QSize BrushStyleComboBox::sizeHint() const
{
    return stylesamples::comboSizeHint();
}

void BrushStyleComboBox::setCurrentBrushStyle(Qt::BrushStyle style)
{
    const int index = stylesamples::findValue(this, int(style));
    // A style outside the list gives -1, which would clear the selection if it were passed on.
    if (index >= 0)
        setCurrentIndex(index);
}

void BrushStyleComboBox::slotCurrentIndexChanged(int i)
{
    bool ok = false;
    const int value = itemData(i, Qt::UserRole).toInt(&ok);
    if (ok)
        emit currentBrushStyleChanged(Qt::BrushStyle(value));
}

void BrushStyleComboBox::paintEvent(QPaintEvent *)
{
    const int value = currentData(Qt::UserRole).toInt();
    stylesamples::paintClosedCombo(this, true, [value](QPainter *p, const QRect &r, const QColor &color, const QColor &background) {
        Q_UNUSED(background)
        p->fillRect(r, background);
        p->fillRect(r, QBrush(color, Qt::BrushStyle(value)));
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the
        // smaller right and bottom edges.
        p->drawRect(r.adjusted(0, 0, -1, -1));
    });
}
