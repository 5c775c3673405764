#include "marketdata/symbolattributes.h"

namespace cxdata {
namespace marketdata {

// A feed that reports no scale must not turn every price step into infinity.
double SymbolAttributes::pointSize() const
{
    return priceScale != 0 ? double(pointValue) / priceScale : 0.0;
}

double SymbolAttributes::minimumMove() const
{
    return priceScale != 0 ? double(tickValue) / priceScale : 0.0;
}

int SymbolAttributes::tradingDayOffsetSeconds() const
{
    const int startSeconds = dayStart < 0 ? 0 : dayStart / 1000;
    return dayStartsPreviousDay ? startSeconds - 86400 : startSeconds;
}

} // namespace marketdata
} // namespace cxdata
