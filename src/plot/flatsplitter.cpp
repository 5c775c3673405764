/*
 * Gives a splitter handles that paint nothing but a plain fill. QSplitter calls createHandle
 * itself when it needs a handle.
 */
#include "plot/flatsplitter.h"

#include <QPaintEvent>
#include <QPainter>

FlatSplitter::FlatSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
}

QSplitterHandle *FlatSplitter::createHandle()
{
    return new FlatSplitterHandle(orientation(), this);
}

FlatSplitterHandle::FlatSplitterHandle(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
}

void FlatSplitterHandle::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The base class's paintEvent is not called, as it would draw the style's grip.
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
}
