/*
 * Gives the watermark its own rtti, distinguishing it from plain text labels.
 */
#include "plot/watermarkplotitem.h"

#include "plot/plotitemtypes.h"

WatermarkPlotItem::WatermarkPlotItem() = default;

int WatermarkPlotItem::rtti() const
{
    return PlotItemType::Watermark;
}
