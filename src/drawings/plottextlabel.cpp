#include "drawings/plottextlabel.h"

#include "plot/plotitemtypes.h"

PlotTextLabel::PlotTextLabel()
    : QwtPlotItem(QwtText())
{
}

int PlotTextLabel::rtti() const
{
    return PlotItemType::TextLabel;
}
