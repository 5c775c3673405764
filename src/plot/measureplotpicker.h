#pragma once

// The measure tool: the user drags a line and the tracker reports bars, distance in
// points, percentage change and slope.

#include "plot/plotpicker.h"

class MeasurePlotPicker : public PlotPicker
{
    Q_OBJECT

public:
    MeasurePlotPicker(int xAxis, int yAxis, QWidget *canvas);

protected:
    QwtText trackerTextF(const QPointF &pos) const override;
};
