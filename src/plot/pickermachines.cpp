/*
 * Turns the mouse, wheel and key events of a Qwt picker into lists of picker commands. Each
 * transition sorts the event with the shared helpers, lets the current state decide what it means,
 * and returns the commands together with a move to the next state. An event that does not fit the
 * state gives an empty list and leaves the state alone. Mouse and keyboard entry run through the
 * same state numbers, so a state's meaning has to hold for both.
 */
#include "plot/pickermachines.h"

#include <QEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <qwt_event_pattern.h>

namespace {

using Commands = QList<QwtPickerMachine::Command>;

// The second Append gives Move a point of its own to shift; with one Append, the first point
// itself would follow the cursor.
const Commands startCommands = {QwtPickerMachine::Begin, QwtPickerMachine::Append,
                                QwtPickerMachine::Append};

// Hover moves count as moves too: a picker fed from a widget with hover tracking sees
// them instead of plain moves.
bool isMove(const QEvent *event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseMove || type == QEvent::HoverMove || type == QEvent::Wheel;
}

bool isPress(const QwtEventPattern &pattern, QwtEventPattern::MousePatternCode code,
             const QEvent *event)
{
    // The type is tested first because the cast is valid for mouse events alone. The second press
    // of a double click arrives as MouseButtonDblClick, so it does not match here.
    return event->type() == QEvent::MouseButtonPress
           && pattern.mouseMatch(code, static_cast<const QMouseEvent *>(event));
}

bool isKey(const QwtEventPattern &pattern, QwtEventPattern::KeyPatternCode code,
           const QEvent *event)
{
    // As with isPress, the type test guards the cast. KeyRelease does not match, so one key stroke
    // counts once.
    return event->type() == QEvent::KeyPress
           && pattern.keyMatch(code, static_cast<const QKeyEvent *>(event));
}

} // namespace

PickerLineMachine::PickerLineMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

QList<QwtPickerMachine::Command> PickerLineMachine::transition(const QwtEventPattern &pattern,
                                                               const QEvent *event)
{
    Commands commands;
    if (isMove(event)) {
        if (state() != 0)
            commands += Move;
    } else if (isPress(pattern, QwtEventPattern::MouseSelect1, event)) {
        if (state() == 0) {
            commands = startCommands;
            // State 2 marks a selection begun with the mouse and state 1 one begun with a key,
            // which is how the release and the second key know whose selection they may end.
            setState(2);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (state() == 2) {
            commands += End;
            setState(0);
        }
    } else if (isKey(pattern, QwtEventPattern::KeySelect1, event)) {
        if (state() == 0) {
            commands = startCommands;
            setState(1);
        } else {
            // The state stays as it is, so this key can add points without limit.
            commands += Append;
        }
    } else if (isKey(pattern, QwtEventPattern::KeySelect2, event)) {
        // Only a selection the keyboard started; a mouse drag ends with its release.
        if (state() == 1) {
            commands += End;
            setState(0);
        }
    }
    return commands;
}

PickerChannelMachine::PickerChannelMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

// By mouse the state runs 0, 1, 2, 3, 0: press (two points), release (a third), second press (a
// fourth), release (End). The picker so ends with four points: the three chosen ones and the one
// that followed the cursor.
QList<QwtPickerMachine::Command> PickerChannelMachine::transition(const QwtEventPattern &pattern,
                                                                  const QEvent *event)
{
    Commands commands;
    if (isMove(event)) {
        if (state() != 0)
            commands += Move;
    } else if (isPress(pattern, QwtEventPattern::MouseSelect1, event)) {
        if (state() == 0) {
            commands = startCommands;
            setState(1);
        } else {
            commands += Append;
            setState(state() + 1);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (state() == 1) {
            // The end of the base line; the new point follows the cursor to the third one.
            commands += Append;
            setState(2);
        } else if (state() == 3) {
            commands += End;
            setState(0);
        }
    } else if (isKey(pattern, QwtEventPattern::KeySelect1, event)) {
        // The key walks through the same states without releases: it starts, adds a point twice,
        // and its fourth press ends the input.
        if (state() == 0) {
            commands = startCommands;
            setState(1);
        } else if (state() == 3) {
            commands += End;
            setState(0);
        } else {
            commands += Append;
            setState(state() + 1);
        }
    }
    return commands;
}

PickerTriangleMachine::PickerTriangleMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

// While input runs, the state is the number of points fixed so far. For n = 3 the presses lead to
// states 1, 2 and 3 and append 2 + 1 + 1 = 4 points, and the release in state 3 ends. Earlier
// releases do nothing, apart from a drag on the first point.
QList<QwtPickerMachine::Command> PickerTriangleMachine::transition(const QwtEventPattern &pattern,
                                                                   const QEvent *event)
{
    Commands commands;
    // Read through the virtual function, so the derived machines share this whole transition and
    // differ just in n.
    const int n = pointCount();
    if (isMove(event)) {
        if (state() != 0)
            commands += Move;
    } else if (isPress(pattern, QwtEventPattern::MouseSelect1, event)) {
        if (state() == 0) {
            commands = startCommands;
            setState(1);
            // Kept for the release, which measures from here whether the first click was really a
            // drag.
            m_firstPress = static_cast<const QMouseEvent *>(event)->pos();
        } else {
            commands += Append;
            setState(state() + 1);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint released = static_cast<const QMouseEvent *>(event)->pos();
        if (state() == n) {
            commands += End;
            setState(0);
        } else if (state() == 1 && (released - m_firstPress).manhattanLength() >= QApplication::startDragDistance()) {
            // With a drag distance of 10, a release 7 right and 4 down of the press (length 11)
            // ends here, while 3 right and 4 down (length 7) is a click and the input goes on.
            commands += End;
            setState(0);
        }
    } else if (isKey(pattern, QwtEventPattern::KeySelect1, event)) {
        if (state() == 0) {
            commands = startCommands;
            setState(1);
        } else if (state() == n) {
            // By keyboard the input takes n + 1 key presses: n fix the points and one more ends.
            commands += End;
            setState(0);
        } else {
            commands += Append;
            setState(state() + 1);
        }
    }
    return commands;
}

PickerPolygonMachine::PickerPolygonMachine()
    : QwtPickerMachine(PolygonSelection)
{
}

// The state is just 0 or 1 here, idle or collecting, since the number of points is open.
QList<QwtPickerMachine::Command> PickerPolygonMachine::transition(const QwtEventPattern &pattern,
                                                                  const QEvent *event)
{
    Commands commands;
    if (isMove(event)) {
        if (state() != 0)
            commands += Move;
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (isPress(pattern, QwtEventPattern::MouseSelect1, event)) {
            if (state() == 0) {
                commands = startCommands;
                setState(1);
            } else {
                commands += Append;
            }
        }
        if (isPress(pattern, QwtEventPattern::MouseSelect2, event) && state() == 1) {
            commands += End;
            setState(0);
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (state() != 0) {
            // After clicks at A and B and the first press at C, the picker holds A, B, C and the
            // following point. Remove must come before End, so that the selection closes with A, B
            // and C.
            commands += Remove;
            commands += End;
            setState(0);
        }
    } else if (isKey(pattern, QwtEventPattern::KeySelect1, event)) {
        if (state() == 0) {
            commands = startCommands;
            setState(1);
        } else {
            commands += Append;
        }
    } else if (isKey(pattern, QwtEventPattern::KeySelect2, event)) {
        if (state() == 1) {
            commands += End;
            setState(0);
        }
    }
    return commands;
}
