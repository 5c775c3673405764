#pragma once

// The editors' share of a canvas's events: presses, releases and moves of the mouse on the
// pane's canvas go to their handlers; every other event, and events of other objects, pass.

#include <QMouseEvent>
#include <QObject>

template <typename Editor>
void dispatchCanvasMouse(const QObject *watched, QEvent *event, Editor *editor)
{
    // The event type first: the canvas also sends events while the pane is destroyed, when
    // the pane must not be asked for anything.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return;
    if (watched != editor->pane()->canvas())
        return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress)
        editor->mousePressed(mouse);
    else if (type == QEvent::MouseButtonRelease)
        editor->mouseReleased(mouse);
    else
        editor->mouseMoved(mouse);
}
