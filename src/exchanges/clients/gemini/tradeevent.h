#pragma once

// One trade of a Gemini "update" message: the shared trade record, every value read once on
// the symbol socket's worker ("price" and "amount", "timestampms" of the update that carried
// it), with the symbol's traded amount within the minute of that message, this trade
// included. Its symbol is the socket's. "gemq::TradeEvent" and "QVector<gemq::TradeEvent>"
// are registered by the worker.

#include <QMetaType>
#include <QVector>

#include "exchanges/clients/common/traderecord.h"
#include "marketdata/bidaskupdate.h"

namespace gemq {

using TradeEvent = cxfeed::TradeRecord;

// One flush of a symbol socket's worker: the trades read since the last one, in order, and
// the book's best bid and ask when they moved. Readers take the trades first, then the bid
// and ask. "gemq::UpdateBatch" is registered by the worker.
struct UpdateBatch
{
    QVector<TradeEvent> trades;
    bool hasBidAsk = false;
    cxdata::marketdata::BidAskUpdate bidAsk; // when hasBidAsk
};

} // namespace gemq

Q_DECLARE_METATYPE(gemq::UpdateBatch)
