#pragma once

// The state machines through which the drawing picker collects the points of a drawing
// tool: a two-point line, a three-point channel, a fixed number of points (3 to 7) and an
// open polygon. Each turns one input event into picker commands; their only state is the
// machine's state number (0 = idle), so resetting it is all an aborted entry needs.
//
// "Start" below stands for Begin, Append, Append: the first point and the point that
// follows the cursor, both at the cursor. A mouse move or wheel event gives Move whenever
// the machine is not idle.

#include <QPoint>

#include <qwt_picker_machine.h>

// Press, drag, release. By keyboard: the first selection key starts and adds points, the
// second ends a selection the keyboard started.
class PickerLineMachine : public QwtPickerMachine
{
public:
    PickerLineMachine();
    QList<Command> transition(const QwtEventPattern &pattern, const QEvent *event) override;
};

// Press, drag and release for the first two points, then one click for the third.
class PickerChannelMachine : public QwtPickerMachine
{
public:
    PickerChannelMachine();
    QList<Command> transition(const QwtEventPattern &pattern, const QEvent *event) override;
};

// n clicks; the release of the n-th click ends the input. The points then are the n
// clicked ones and the one that followed the cursor until that release. A drag instead of
// the first click (released a drag distance away from its press) ends the input at once
// with too few points, which the drawing picker refuses: nothing is drawn and no rubber
// band is left waiting for clicks the user never meant to give.
class PickerTriangleMachine : public QwtPickerMachine
{
public:
    PickerTriangleMachine();
    QList<Command> transition(const QwtEventPattern &pattern, const QEvent *event) override;
    virtual int pointCount() const { return 3; }

private:
    QPoint m_firstPress;
};

class PickerSquareMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 4; }
};

class PickerPentagonMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 5; }
};

class PickerHexagonMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 6; }
};

class PickerSeptagonMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 7; }
};

// Clicks add points until a double click (which drops the point following the cursor,
// because its first press already fixed the last vertex) or the second button or key,
// which keeps it.
class PickerPolygonMachine : public QwtPickerMachine
{
public:
    PickerPolygonMachine();
    QList<Command> transition(const QwtEventPattern &pattern, const QEvent *event) override;
};
