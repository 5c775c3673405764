/*
 * Moves a widget by filtering its mouse events, which AbstractDraggable sorts into three handlers
 * that Draggable implements. Nothing happens until setEnabled(true) installs the filter on the
 * parent. A left press then records an offset, each move applies it and the left release clears
 * it, while the cursor goes from open to closed hand and back.
 */
#include "widgets/draggable.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace corvexa {

AbstractDraggable::AbstractDraggable(QObject *parent)
    : QObject(parent)
{
}

bool AbstractDraggable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

Draggable::Draggable(QObject *parent)
    : AbstractDraggable(parent)
{
}

QWidget *Draggable::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void Draggable::setEnabled(bool enabled)
{
    m_enabled = enabled;
    QObject *watched = parent();
    if (!watched)
        return;
    if (enabled) {
        watched->installEventFilter(this);
        if (QWidget *widget = parentWidget())
            widget->setCursor(Qt::OpenHandCursor);
    } else {
        watched->removeEventFilter(this);
        if (QWidget *widget = parentWidget())
            widget->unsetCursor();
    }
}

void Draggable::mousePressEvent(QMouseEvent *event)
{
    QWidget *widget = parentWidget();
    if (!widget || event->button() != Qt::LeftButton)
        return;
    event->accept();
    // The offset stays fixed for the whole drag: a press at global (500, 300) on a widget at (400,
    // 250) stores (100, 50), and a move to (520, 310) puts the widget at (420, 260).
    m_offset = event->globalPos() - widget->pos();
    widget->setCursor(Qt::ClosedHandCursor);
}

void Draggable::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *widget = parentWidget();
    // With mouse tracking on, moves also arrive while no button is held; the null offset filters
    // them out.
    if (!widget || m_offset.isNull())
        return;
    event->accept();
    widget->move(event->globalPos() - m_offset);
}

void Draggable::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget *widget = parentWidget();
    if (!widget || event->button() != Qt::LeftButton)
        return;
    event->accept();
    m_offset = QPoint();
    widget->setCursor(Qt::OpenHandCursor);
}

} // namespace corvexa
