#pragma once

// Records of the HitBTC stream, handed from the parser worker to the GUI thread in batches.

#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

#include "exchanges/clients/common/traderecord.h"

namespace hitb {

// The shared trade record under this feed's name; "hitb::TradeEvent" and
// "QVector<hitb::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

// One "ticker" notification, its values read on the worker (text or number). Not-a-number
// where the notification has no usable value; a ticker without a symbol, a usable time or any
// usable price is not made.
struct TickerEvent
{
    QString symbol;  // the params "symbol"
    double last = std::numeric_limits<double>::quiet_NaN(); // "last"
    double bid = std::numeric_limits<double>::quiet_NaN();  // "bid"
    double ask = std::numeric_limits<double>::quiet_NaN();  // "ask"
    double open = std::numeric_limits<double>::quiet_NaN(); // "open", the day's first price
    qint64 time = 0; // the params "timestamp", milliseconds since the epoch
};

} // namespace hitb

Q_DECLARE_METATYPE(hitb::TickerEvent)
Q_DECLARE_METATYPE(QVector<hitb::TickerEvent>)
