#include "plot/plotpicker.h"

#include <qwt_picker_machine.h>

PlotPicker::PlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, canvas)
{
}

PlotPicker::PlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode,
                       QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, rubberBand, trackerMode, canvas)
{
}

void PlotPicker::setPickerMode(int mode)
{
    m_pickerMode = mode;
    // The toolkit's own machines and bands; the drawing tools' machines come with them.
    switch (mode) {
    case 0:
        setStateMachine(nullptr);
        setRubberBand(NoRubberBand);
        break;
    case 1:
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(CrossRubberBand);
        break;
    case 2:
        setStateMachine(new QwtPickerDragRectMachine);
        setRubberBand(RectRubberBand);
        break;
    case 3:
        setStateMachine(new QwtPickerDragRectMachine);
        setRubberBand(EllipseRubberBand);
        break;
    case 7:
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(HLineRubberBand);
        break;
    case 8:
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(VLineRubberBand);
        break;
    case 9:
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(CrossRubberBand);
        break;
    default:
        break;
    }
}

void PlotPicker::setTrackerBrush(const QBrush &brush)
{
    if (brush == m_trackerBrush)
        return;
    m_trackerBrush = brush;
    updateDisplay();
}

void PlotPicker::setDisplayDigits(int digits)
{
    m_displayDigits = digits;
}

void PlotPicker::setDisabled(bool b)
{
    if (isActive())
        end(false);
    setEnabled(!b);
}

void PlotPicker::setPointSize(double pointSize)
{
    m_pointSize = pointSize;
}
