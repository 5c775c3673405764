#pragma once

// The Gann retracement (drawing type 27, "gann_retracement"): a Fibonacci retracement at
// quarters of the move, of which only the half shows until the user enables the others.

#include "drawings/fib.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class GannRetracement : public Fib
{
public:
    GannRetracement() { m_levels = makeLevels({0, 0.25, 0.5, 0.75, 1}, {0, 0.25, 0.75, 1}); }

    int drawingType() const override { return drawingtype::GannRetracement; }
    QString typeKey() const override { return QStringLiteral("gann_retracement"); }
};

} // namespace drawingobjects
