#include "plot/plotmagnifier.h"

PlotMagnifier::PlotMagnifier(QWidget *canvas)
    : QwtPlotMagnifier(canvas)
{
}
