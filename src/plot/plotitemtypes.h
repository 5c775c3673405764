#pragma once

// The numbers every chart item returns from QwtPlotItem::rtti(). Code all over the chart
// engine, the drawing tools and the studies tells item classes apart by them, and saved
// selections rely on them, so they are fixed.

#include <qwt_plot_item.h>

namespace PlotItemType {
enum : int {
    Levels = 1000,          // level lines of a study
    Drawing = 1100,         // every drawing tool
    Marker = 1101,          // PlotMarker, TradePlotMarker
    Curve = 1102,           // PlotCurve
    TradingCurve = 1103,    // PlotTradingCurve
    Watermark = 1104,       // WatermarkPlotItem
    TextLabel = 1105,       // text tools
    Shape = 1106            // shapes of the drawing tools
};
} // namespace PlotItemType

static_assert(int(PlotItemType::Levels) >= int(QwtPlotItem::Rtti_PlotUserItem),
              "chart item numbers must stay in the toolkit's user range");
