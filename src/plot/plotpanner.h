#pragma once

// Moves the visible range of a pane: by dragging on the canvas, by the wheel, and on behalf
// of the pane's event filter by the wheel over an axis.

#include <qwt_plot_panner.h>

class QWheelEvent;

class PlotPanner : public QwtPlotPanner
{
    Q_OBJECT

public:
    explicit PlotPanner(QWidget *canvas);

    // Keeps a price pane's time axis from leaving its bars; other panes are not bounded.
    virtual void boundTimeRange(int axis, double &lower, double &upper) const;
    // Shifts one axis by a number of pixels; nothing when the panner has the axis disabled.
    void panAxis(int axis, int pixels);
    void panAxisByWheel(int axis, QWheelEvent *event);

Q_SIGNALS:
    void activated(bool on);

public Q_SLOTS:
    void slotMoveCanvas(int dx, int dy);
};
