#pragma once

// Lets the user move a widget with the left mouse button by watching the widget's mouse
// events from outside, so any widget can be made draggable without deriving from it. The
// filter never consumes an event: the widget still sees every press, move and release.

#include <QObject>
#include <QPoint>

class QMouseEvent;

namespace corvexa {

class AbstractDraggable : public QObject
{
    Q_OBJECT

public:
    explicit AbstractDraggable(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    virtual void mousePressEvent(QMouseEvent *event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent *event) = 0;
    virtual void mouseMoveEvent(QMouseEvent *event) = 0;
};

// The parent widget follows the pointer while the left button is held.
class Draggable : public AbstractDraggable
{
    Q_OBJECT

public:
    // parent is the widget to drag.
    explicit Draggable(QObject *parent);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *parentWidget() const;

    bool m_enabled = false;
    // (0, 0) while no drag is under way.
    QPoint m_offset;
};

} // namespace corvexa
