#pragma once

// One aggregated trade of a Binance symbol stream: the shared trade record, every value read
// once on the stream's worker ("E" the time, "p" the price, "q" the quantity as the amount),
// with the symbol's traded quantity within the minute of the trade, this trade included.
// Its symbol is the stream's. "bncq::TradeEvent" and "QVector<bncq::TradeEvent>" are
// registered by the worker.

#include "exchanges/clients/common/traderecord.h"

namespace bncq {

using TradeEvent = cxfeed::TradeRecord;

} // namespace bncq
