#pragma once

// The crosshair that follows the pointer over the canvas. Other charts can drive it
// through the slots, so several charts show the same moment.

#include <QPoint>

#include <qwt_picker_machine.h>
#include <qwt_plot_picker.h>

// Moves the cross on every mouse move; a selection never ends by itself.
class CrossHairPickerMachine : public QwtPickerMachine
{
public:
    CrossHairPickerMachine();
    QList<Command> transition(const QwtEventPattern &pattern, const QEvent *event) override;
};

class CrossHairPlotPicker : public QwtPlotPicker
{
    Q_OBJECT

public:
    CrossHairPlotPicker(int xAxis, int yAxis, QWidget *canvas);

    // Called by the pane right after construction.
    void init();

public Q_SLOTS:
    void setDisabled(bool disable);
    void doEnd(bool ok = true);
    void doAppend(QPoint pos);
    void doMove(QPoint pos);

protected:
    void widgetMouseMoveEvent(QMouseEvent *event) override;
    void widgetLeaveEvent(QEvent *event) override;
};
