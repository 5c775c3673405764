#include "marketdata/tradingrecords.h"

namespace cxdata {
namespace trading {

void registerTradingMetaTypes()
{
    qRegisterMetaType<Order>("cxdata::trading::Order");
    qRegisterMetaType<Trade>("cxdata::trading::Trade");
}

} // namespace trading
} // namespace cxdata
