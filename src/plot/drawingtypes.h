#pragma once

// The numbers of the drawing family in one place. A drawing type is written into chart,
// template and workspace files ("drawingType", "drawingTool"), so a number never changes
// once given; a new drawing takes the next free one. A picker code is what a tool action's
// "rubberBand" property holds: it tells a pane which pick to make (how many points, which
// rubber band) before the pick becomes a drawing. The tool buttons, the drawing factory and
// the panes all read these, so they live below all three.

namespace drawingtype {
enum DrawingType : int {
    Trend = 0,
    VLine = 1,
    HLine = 2,
    Fib = 3,
    Rectangle = 4,
    Ellipse = 5,
    TextMarker = 6,
    TextLabel = 7,
    SymbolMarker = 8,
    Channel = 9,
    Triangle = 10,
    Polyline = 11,
    Pitchfork = 12,
    SpeedResistanceLines = 13,
    Regression = 14,
    Polygon = 15,
    FibCircle = 16,
    FibExtension = 17,
    FibTime = 18,
    Arc = 19,
    XabcdPattern = 20,
    AbcdPattern = 21,
    ThreeDrivesPattern = 22,
    Arrow = 23,
    HeadAndShouldersPattern = 24,
    ElliottImpulseWave = 25,
    ElliottCorrectiveWave = 26,
    GannRetracement = 27,
    QuadrantLines = 28,
    HRay = 29,
    CycleLines = 30,
    RiskRewardCaliper = 31,
    RightPriceTag = 32,
    LeftPriceTag = 33,
    ArrowUp = 34,
    ArrowDown = 35,
    PriceDimension = 36,
    DateDimension = 37,
    HZone = 38,
    VZone = 39
};
} // namespace drawingtype

namespace pickercode {
// Up to 6 the plain bands; from 101 up the chart's own picks, named by what the user places.
enum PickerCode : int {
    None = 0,
    HorizontalLine = 1,
    VerticalLine = 2,
    Cross = 3,
    Rectangle = 4,
    Ellipse = 5,
    Polygon = 6,
    TwoPoints = 101,
    Point = 102,
    Channel = 103,
    Fibonacci = 104,
    ThreePoints = 105,
    FivePoints = 106,
    FourPoints = 107,
    SixPoints = 108,
    SevenPoints = 109,
    Caliper = 111,
    HorizontalZone = 112,
    VerticalZone = 114
};
} // namespace pickercode
