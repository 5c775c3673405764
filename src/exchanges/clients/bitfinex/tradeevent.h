#pragma once

// The records of the Bitfinex stream: trades with the symbol's traded size within the
// trade's minute, and tickers with the symbol and pair of their channel.

#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

#include "exchanges/clients/common/traderecord.h"

namespace bfnx {

// A trade: the shared trade record with the channel's symbol ("tBTCUSD"), its price, its
// amount without the sign, its time, and the side the sign gives (above 0 a buy, below a
// sell). "bfnx::TradeEvent" and "QVector<bfnx::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

// A ticker [bid, bid size, ask, ask size, daily change, daily change relative, last price,
// volume, high, low], its values read on the worker (number or text). A ticker without a
// usable bid, ask and last price is not made; a change that is no number is not-a-number.
struct TickerEvent
{
    QString symbol;
    QString pair;
    double bid = std::numeric_limits<double>::quiet_NaN();    // entry 0
    double ask = std::numeric_limits<double>::quiet_NaN();    // entry 2
    double change = std::numeric_limits<double>::quiet_NaN(); // entry 5, the day's change as a fraction
    double last = std::numeric_limits<double>::quiet_NaN();   // entry 6, the last traded price
    // The ticker has no time of its own: when the worker read it, milliseconds since the epoch.
    qint64 time = 0;
};

} // namespace bfnx

Q_DECLARE_METATYPE(bfnx::TickerEvent)
Q_DECLARE_METATYPE(QVector<bfnx::TickerEvent>)
