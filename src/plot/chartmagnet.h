#pragma once

// The drawing magnet: one switch for the whole process, on at start. Drawing tools snap the
// points they pick to bar prices while it is on; the settings object reads and writes it so
// that the drawings see a change at once.
//
// Header-only on purpose: the settings object of the application core keeps it as a
// property, and the application core sits below the chart library in the link order, so the
// flag must not need the chart library's object code.

#include <atomic>

namespace plot_detail {

inline std::atomic<bool> &chartMagnetFlag()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}

} // namespace plot_detail

inline bool chartMagnetEnabled()
{
    return plot_detail::chartMagnetFlag().load(std::memory_order_relaxed);
}

inline void setChartMagnetEnabled(bool enabled)
{
    plot_detail::chartMagnetFlag().store(enabled, std::memory_order_relaxed);
}
