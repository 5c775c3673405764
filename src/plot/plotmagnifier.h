#pragma once

// Zooms a pane with the wheel and the keyboard.

#include <qwt_plot_magnifier.h>

class PlotMagnifier : public QwtPlotMagnifier
{
    Q_OBJECT

public:
    explicit PlotMagnifier(QWidget *canvas);
};
