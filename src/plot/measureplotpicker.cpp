#include "plot/measureplotpicker.h"

#include <qwt_picker_machine.h>

MeasurePlotPicker::MeasurePlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : PlotPicker(xAxis, yAxis, canvas)
{
    setTrackerMode(ActiveOnly);
    setStateMachine(new QwtPickerDragLineMachine);
    setRubberBand(PolygonRubberBand);
}
