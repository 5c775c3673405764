#pragma once

// One WEX trade as the trade client hands it over: the shared trade record, its symbol the
// pair it was subscribed under. WEX stamps nothing: the time is when the message was read,
// in whole seconds (as milliseconds), the same for every trade of one message. "wex::TradeEvent"
// and "QVector<wex::TradeEvent>" are registered by the worker.

#include "exchanges/clients/common/traderecord.h"

namespace wex {

using TradeEvent = cxfeed::TradeRecord;

} // namespace wex
