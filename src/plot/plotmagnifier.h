#pragma once

// Zooms a pane with the mouse wheel and the keyboard. The time axis zooms about its upper
// end, so the newest bar keeps its place at the right edge; value axes zoom about their
// middle.

#include <qwt_plot_magnifier.h>

class PlotMagnifier : public QwtPlotMagnifier
{
    Q_OBJECT

public:
    explicit PlotMagnifier(QWidget *canvas);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // One zoom step; the sign of the factor is ignored, and 1 and 0 change nothing.
    void rescale(double factor) override;

protected:
    void widgetWheelEvent(QWheelEvent *event) override;
};
