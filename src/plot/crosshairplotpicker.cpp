#include "plot/crosshairplotpicker.h"

#include <QEvent>
#include <QMouseEvent>

CrossHairPickerMachine::CrossHairPickerMachine()
    : QwtPickerMachine(NoSelection)
{
}

QList<QwtPickerMachine::Command> CrossHairPickerMachine::transition(const QwtEventPattern &,
                                                                    const QEvent *event)
{
    QList<Command> commands;
    if (event->type() == QEvent::MouseMove)
        commands += Move;
    return commands;
}

CrossHairPlotPicker::CrossHairPlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, canvas)
{
}

void CrossHairPlotPicker::init()
{
    setRubberBand(CrossRubberBand);
    if (QWidget *canvas = parentWidget())
        canvas->setMouseTracking(true);
    setStateMachine(new CrossHairPickerMachine);
}

void CrossHairPlotPicker::setDisabled(bool disable)
{
    setEnabled(!disable);
}

void CrossHairPlotPicker::doEnd(bool ok)
{
    end(ok);
}

void CrossHairPlotPicker::doAppend(QPoint pos)
{
    if (!isActive())
        begin();
    append(pos);
}

void CrossHairPlotPicker::doMove(QPoint pos)
{
    move(pos);
}

void CrossHairPlotPicker::widgetMouseMoveEvent(QMouseEvent *event)
{
    if (!isActive()) {
        begin();
        append(event->pos());
    }
    QwtPlotPicker::widgetMouseMoveEvent(event);
}

void CrossHairPlotPicker::widgetLeaveEvent(QEvent *event)
{
    // A cross left behind on a canvas the pointer has left would show a stale moment.
    end(true);
    QwtPlotPicker::widgetLeaveEvent(event);
}
