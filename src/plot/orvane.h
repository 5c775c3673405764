#pragma once

// The chart engine's shared enumerations. They live in one namespace with one meta-object so
// that properties, signals and toolbar action data can carry them by name; the numbers are
// stored in chart files and action data, so they never change.

#include <QMetaType>
#include <QObject>

namespace Orvane {
Q_NAMESPACE

// Interaction mode of a chart pane; toolbar tool actions keep it as their integer data.
// 7 is not used.
enum ChartAction : int {
    Selection = 0,
    Move = 1,
    Eraser = 2,
    Zoom = 3,
    Measure = 4,
    Hand = 5,
    Pen = 6,
    DrawingTool = 8
};
Q_ENUM_NS(ChartAction)

enum AxisScaleType : int {
    Linear = 0,
    Logarithmic = 1
};
Q_ENUM_NS(AxisScaleType)

// The price series an indicator is computed from.
enum AppliedPrice : int {
    PriceClose = 0,
    PriceOpen = 1,
    PriceHigh = 2,
    PriceLow = 3,
    PriceMedian = 4,   // (high + low) / 2
    PriceTypical = 5,  // (high + low + close) / 3
    PriceWeighted = 6  // (high + low + close + close) / 4
};
Q_ENUM_NS(AppliedPrice)

// Chart types of the price pane. 15 to 19 exist in saved charts and draw as candlesticks.
enum ChartType : int {
    Candlestick = 0,
    OHLC = 1,
    Area = 2,
    Line = 3,
    HLC = 4,
    HL = 5,
    Dot = 6,
    Invisible = 7,
    Step = 8,
    HeikinAshi = 9,
    HollowCandlestick = 10,
    CandlestickTrend = 11,
    Histogram = 12,
    ColoredLine = 13,
    RealBody = 14,
    EquiVolume = 15,
    Kagi = 16,
    ThreeLineBreak = 17,
    PointAndFigure = 18,
    Renko = 19
};
Q_ENUM_NS(ChartType)

// Registers the enumerations under their qualified names (for queued connections and
// string-based signal lookups). Safe to call more than once.
void registerMetaTypes();

} // namespace Orvane
