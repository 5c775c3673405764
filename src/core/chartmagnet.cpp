#include "core/chartmagnet.h"

#include <atomic>

namespace {

// Relaxed is enough: the flag guards no other data, and a tool that reads the old value for
// one more pick does no harm.
std::atomic<bool> &chartMagnetFlag()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}

} // namespace

bool chartMagnetEnabled()
{
    return chartMagnetFlag().load(std::memory_order_relaxed);
}

void setChartMagnetEnabled(bool enabled)
{
    chartMagnetFlag().store(enabled, std::memory_order_relaxed);
}
