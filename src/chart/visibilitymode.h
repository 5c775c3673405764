#pragma once

// When a chart's floating data tip shows: never, while the mouse is over the chart window,
// or always. Chart files and the properties dialog keep the number.

#include <QMetaType>

enum VisibilityMode : int {
    NeverVisible = 0,
    VisibleOnHover = 1,
    AlwaysVisible = 2
};

Q_DECLARE_METATYPE(VisibilityMode)
