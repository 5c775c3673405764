/*
 * Adds no bar lengths of its own to the list shared between exchanges.
 */
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

#include "exchanges/adapters/common/intervalmapping.h"

namespace okex {

bool OkexReader::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

} // namespace okex
