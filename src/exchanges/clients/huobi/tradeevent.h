#pragma once

// Records of the Huobi stream, handed from the parser worker to the GUI thread in batches.

#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

#include "exchanges/clients/common/traderecord.h"

namespace huobi {

// The shared trade record under this feed's name; "huobi::TradeEvent" and
// "QVector<huobi::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

// One "market.<symbol>.detail" message, its values read on the worker (text or number).
// Not-a-number where the tick has no usable value; a message without a usable "ts" or without
// any usable last, bid or ask is not made.
struct TickerEvent
{
    QString symbol; // as subscribed
    double last = std::numeric_limits<double>::quiet_NaN(); // the tick's "close"
    double bid = std::numeric_limits<double>::quiet_NaN();  // the tick's "buy"
    double ask = std::numeric_limits<double>::quiet_NaN();  // the tick's "sell"
    // The tick's "change" against its "last", in percent; not-a-number unless both are usable
    // and "last" is not 0.
    double changePercent = std::numeric_limits<double>::quiet_NaN();
    qint64 tickTime = 0; // the tick's "timestamp" in milliseconds; 0 without a usable one (no bid/ask update)
    qint64 time = 0;     // the message's "ts", milliseconds since the epoch
};

} // namespace huobi

Q_DECLARE_METATYPE(huobi::TickerEvent)
Q_DECLARE_METATYPE(QVector<huobi::TickerEvent>)
