#pragma once

// One trade of a Gemini "update" message: the shared trade record, every value read once on
// the symbol socket's worker ("price" and "amount", "timestampms" of the update that carried
// it), with the symbol's traded amount within the minute of that message, this trade
// included. Its symbol is the socket's. "gemq::TradeEvent" and "QVector<gemq::TradeEvent>"
// are registered by the worker.

#include "exchanges/clients/common/traderecord.h"

namespace gemq {

using TradeEvent = cxfeed::TradeRecord;

} // namespace gemq
