#pragma once

// Records of the OKEx stream, handed from the parser worker to the GUI thread in batches.

#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

#include "exchanges/clients/common/traderecord.h"

namespace okex {

// One ticker message, its values read on the worker (text or number). Not-a-number where the
// message has no usable value; a ticker without any usable price is not made.
struct TickerEvent
{
    QString symbol; // as subscribed, not the lower-case form in the channel name
    double last = std::numeric_limits<double>::quiet_NaN();   // "last"
    double bid = std::numeric_limits<double>::quiet_NaN();    // "buy"
    double ask = std::numeric_limits<double>::quiet_NaN();    // "sell"
    double change = std::numeric_limits<double>::quiet_NaN(); // "change", the day's change as an amount
    qint64 time = 0; // "timestamp" in milliseconds; 0 without a usable one (quotes only, no price update)
};

// The shared trade record under this feed's name; "okex::TradeEvent" and
// "QVector<okex::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

} // namespace okex

Q_DECLARE_METATYPE(okex::TickerEvent)
Q_DECLARE_METATYPE(QVector<okex::TickerEvent>)
