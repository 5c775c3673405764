/*
 * Decides which bar lengths the feed accepts by asking the shared exchange rule.
 */
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"

#include "exchanges/adapters/common/intervalmapping.h"

namespace polo {

bool PoloniexReader::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

} // namespace polo
