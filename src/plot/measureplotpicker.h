#pragma once

// The measure tool: the user drags a line and the tracker reports the distance.

#include "plot/plotpicker.h"

class MeasurePlotPicker : public PlotPicker
{
    Q_OBJECT

public:
    MeasurePlotPicker(int xAxis, int yAxis, QWidget *canvas);
};
