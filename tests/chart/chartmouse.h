#pragma once

// Real mouse events on a pane's canvas, for the chart tests that draw, drag and pick as the
// user does.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace charttest {

inline void send(QWidget *canvas, QEvent::Type type, const QPoint &pos, Qt::MouseButton button)
{
    const Qt::MouseButton eventButton = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, canvas->mapToGlobal(pos), eventButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &event);
}

inline void press(QWidget *canvas, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    send(canvas, QEvent::MouseButtonPress, pos, button);
}

inline void release(QWidget *canvas, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    send(canvas, QEvent::MouseButtonRelease, pos, button);
}

inline void move(QWidget *canvas, const QPoint &pos, Qt::MouseButton button = Qt::NoButton)
{
    send(canvas, QEvent::MouseMove, pos, button);
}

// Moves there, presses and releases.
inline void click(QWidget *canvas, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    move(canvas, pos);
    press(canvas, pos, button);
    release(canvas, pos, button);
}

// Press, move in two steps, release.
inline void drag(QWidget *canvas, const QPoint &from, const QPoint &to)
{
    press(canvas, from);
    move(canvas, (from + to) / 2, Qt::LeftButton);
    move(canvas, to, Qt::LeftButton);
    release(canvas, to);
}

} // namespace charttest
