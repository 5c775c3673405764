#pragma once

// The painting shared by the pen style, pen width and brush style combo boxes and their
// delegates: the frame and field of the closed box, the item background and selection frame
// of the drop-down list. Each box only says how its sample looks inside a rectangle.

#include <QColor>
#include <QRect>
#include <QSize>

#include <functional>

class QComboBox;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace stylesamples {

// Paints one sample inside the rectangle: painter, rectangle, sample colour, background.
using Sample = std::function<void(QPainter *, const QRect &, const QColor &, const QColor &)>;

// The closed box's size and the drop-down items' size.
QSize comboSizeHint();
QSize itemSizeHint();

// Frame of the box, then the sample of the current value in the edit field. An editable box
// gets a base background and a field shrunk by 2 pixels; shrinkAlways shrinks it anyway.
void paintClosedCombo(QComboBox *combo, bool shrinkAlways, const Sample &sample);

// One drop-down item: base background, the sample in the text colour, then the frame.
void paintItem(QPainter *painter, const QStyleOptionViewItem &option, const Sample &sample);

// A horizontal line across the rectangle's vertical centre, inset by margin on both ends.
void drawLine(QPainter *painter, const QRect &rect, int margin, Qt::PenStyle style, int width,
              const QColor &color);

// The item's integer under Qt::UserRole; ok is false when it does not convert.
int itemValue(const QModelIndex &index, bool *ok = nullptr);

// Index of the first item whose Qt::UserRole data equals value, or -1.
int findValue(const QComboBox *combo, int value);

} // namespace stylesamples
