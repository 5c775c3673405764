/*
 * Leaves the choice of bar lengths entirely to the list shared between exchanges.
 */
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"

#include "exchanges/adapters/common/intervalmapping.h"

namespace huobi {

bool HuobiReader::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

} // namespace huobi
