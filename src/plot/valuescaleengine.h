#pragma once

// The linear engine of a pane's value axis. The pane asks for as many major ticks as its
// height has room for labels, and on a short pane (a small chart tile, a squeezed study) that
// is one: a step of one "nice" size then often leaves a single tick inside the range, or
// none, and the axis shows no number to read a price or a value by. This engine divides
// such a range again, a little finer each time, until two ticks fall inside it.

#include <qwt_scale_engine.h>

class ValueScaleEngine : public QwtLinearScaleEngine
{
public:
    explicit ValueScaleEngine(uint base = 10) : QwtLinearScaleEngine(base) {}

    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;
};
