#pragma once

// One Bitstamp trade as the trade client hands it over: the shared trade record, its symbol
// the pair it was subscribed under, every value read on the client's worker ("price" and
// "amount" as numbers or text, "timestamp" seconds as text), with the pair's volume in the
// trade's minute up to this trade. "bstamp::TradeEvent" and "QVector<bstamp::TradeEvent>"
// are registered by the worker.

#include "exchanges/clients/common/traderecord.h"

namespace bstamp {

using TradeEvent = cxfeed::TradeRecord;

} // namespace bstamp
