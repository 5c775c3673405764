#pragma once

// Scale maps turn any value into a position, however far off the canvas: a level of 1e10 or
// a bar high of 1e12 lands at a pixel no int holds, 1e300 or an infinite value at one no
// painter can draw, and a NaN anywhere at all. Converting such a double to an integer is
// undefined behaviour, so every such conversion in the drawing code goes through these.

#include <QtGlobal>

#include <climits>
#include <cmath>

// Pixel positions are held this far out: well beyond any screen, far inside int, and inside
// the range the painters' fixed-point arithmetic can take. A line to a held position looks
// the same on the canvas as one to the real, far-away position along the same axis.
constexpr double kPixelLimit = 4194304.0; // 2^22

// Rounded half up as qRound rounds; NaN gives 0 and values beyond int stick to its ends.
inline int clampedRound(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::floor(value + 0.5);
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    return int(rounded);
}

// A pixel position within +-kPixelLimit; NaN gives 0.
inline double boundedPixel(double position)
{
    if (std::isnan(position))
        return 0.0;
    return qBound(-kPixelLimit, position, kPixelLimit);
}

inline int roundedPixel(double position)
{
    return clampedRound(boundedPixel(position));
}
