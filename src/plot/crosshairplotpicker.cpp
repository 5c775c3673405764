#include "plot/crosshairplotpicker.h"

#include <QBrush>
#include <QEvent>
#include <QMouseEvent>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_text.h>

#include "plot/chartpane.h"

struct CrossHairPlotPicker::PrivateData
{
    QBrush trackerBrush;
    QPen trackerBorderPen;
};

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

CrossHairPlotPicker::~CrossHairPlotPicker() = default;

void CrossHairPlotPicker::init()
{
    setRubberBand(CrossRubberBand);
    if (QWidget *canvas = parentWidget())
        canvas->setMouseTracking(true);
    setStateMachine(new CrossHairPickerMachine);
    d = std::make_unique<PrivateData>();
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

void CrossHairPlotPicker::append(const QPoint &pos)
{
    QwtPlotPicker::append(pos);
    // The library's move() stays silent for a point that equals the last one, which is
    // what the machine's first move after this append is.
    Q_EMIT QwtPicker::moved(pos);
}

void CrossHairPlotPicker::follow(const QPoint &pos)
{
    // Back on the canvas while switched off (a pick waiting for its next click): the cross
    // starts again under the pointer, unseen until switched on, so that what reads it (the
    // data tip) goes on following the pointer.
    if (!isActive()) {
        doAppend(pos);
        return;
    }
    const QPolygon points = pickedPoints();
    if (points.isEmpty())
        return;
    if (points.constLast() == pos)
        Q_EMIT QwtPicker::moved(pos);
    else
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

void CrossHairPlotPicker::pointerLeftCanvas()
{
    end(true);
    Q_EMIT pointerLeft();
}

void CrossHairPlotPicker::widgetLeaveEvent(QEvent *event)
{
    // A cross left behind on a canvas the pointer has left would show a stale moment.
    end(true);
    QwtPlotPicker::widgetLeaveEvent(event);
    Q_EMIT pointerLeft();
}

QwtText CrossHairPlotPicker::trackerTextF(const QPointF &) const
{
    QwtText text;
    if (d && ChartPane::of(plot())) {
        text.setBackgroundBrush(d->trackerBrush);
        text.setColor(trackerPen().color());
        text.setBorderPen(d->trackerBorderPen);
    }
    return text;
}

QRect CrossHairPlotPicker::trackerRect(const QFont &font) const
{
    if (trackerText(trackerPosition()).isEmpty())
        return QRect();
    return QwtPlotPicker::trackerRect(font);
}

void CrossHairPlotPicker::drawTracker(QPainter *painter) const
{
    if (trackerText(trackerPosition()).isEmpty())
        return;
    QwtPlotPicker::drawTracker(painter);
}
