/*
 * Offers the Qt pen styles as items without text, each drawn as a sample line. Items are
 * identified by the integer under Qt::UserRole, which the painting, the getter and the setter read
 * back as a Qt::PenStyle. slotCurrentIndexChanged() turns row changes into the typed signal.
 */
#include "widgets/styleeditors/penstylecombobox.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include "widgets/styleeditors/stylesamples.h"

void PenStyleItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int value = stylesamples::itemValue(index);
    stylesamples::paintItem(painter, option, [value](QPainter *p, const QRect &r, const QColor &color, const QColor &) {
        // Dash lengths scale with the pen width, so the fixed 3 sets the size of the pattern as
        // well as its thickness.
        stylesamples::drawLine(p, r, 10, Qt::PenStyle(value), 3, color);
    });
}

QSize PenStyleItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return stylesamples::itemSizeHint();
}

PenStyleComboBox::PenStyleComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Queued receivers and spies see the value only when the type is known by name.
    qRegisterMetaType<Qt::PenStyle>("Qt::PenStyle");
    setItemDelegate(new PenStyleItemDelegate(this));
    setToolTip(tr("Line Style"));
    // Values 0 to 5 give six items. Qt::CustomDashLine comes next and is left out, as it needs a
    // pattern of its own.
    for (int style = Qt::NoPen; style <= Qt::DashDotDotLine; ++style)
        addValue(style);
    // Row 1 is the solid line, selected before the connection so that no change is signalled yet.
    setCurrentIndex(1);
    setMaxVisibleItems(count() + 1);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &PenStyleComboBox::slotCurrentIndexChanged);
}

void PenStyleComboBox::addValue(int value)
{
    addItem(QIcon(), QString(), value);
}

Qt::PenStyle PenStyleComboBox::currentPenStyle() const
{
    return Qt::PenStyle(currentData(Qt::UserRole).toInt());
}

QSize PenStyleComboBox::sizeHint() const
{
    return stylesamples::comboSizeHint();
}

void PenStyleComboBox::setCurrentPenStyle(Qt::PenStyle style)
{
    const int index = stylesamples::findValue(this, int(style));
    if (index >= 0)
        setCurrentIndex(index);
}

void PenStyleComboBox::slotCurrentIndexChanged(int i)
{
    bool ok = false;
    const int value = itemData(i, Qt::UserRole).toInt(&ok);
    // With no current row the data does not convert. Unchecked, its 0 would be announced as
    // Qt::NoPen.
    if (ok)
        emit currentPenStyleChanged(Qt::PenStyle(value));
}

void PenStyleComboBox::paintEvent(QPaintEvent *)
{
    // This is also 0 when nothing is selected, but paintClosedCombo() then skips the sample.
    const int value = currentData(Qt::UserRole).toInt();
    stylesamples::paintClosedCombo(this, false, [value](QPainter *p, const QRect &r, const QColor &color, const QColor &background) {
        Q_UNUSED(background)
        stylesamples::drawLine(p, r, 0, Qt::PenStyle(value), 3, color);
    });
}
