#pragma once

// Records of the Poloniex stream, handed from the parser worker to the GUI thread in batches.

#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

#include "exchanges/clients/common/traderecord.h"

namespace polo {

// One entry of the ticker channel 1002: [pair id, last, lowest ask, highest bid, change, ...],
// its values read on the worker (text or number). Not-a-number where the entry has no usable
// value; an entry without any usable last, bid or ask is not made.
struct TickerEvent
{
    QString symbol; // the pair name
    double last = std::numeric_limits<double>::quiet_NaN();
    double ask = std::numeric_limits<double>::quiet_NaN();
    double bid = std::numeric_limits<double>::quiet_NaN();
    double change = std::numeric_limits<double>::quiet_NaN(); // the day's change as a fraction (0.0123 is 1.23 %)
    qint64 time = 0; // when it was parsed, milliseconds since the epoch
};

// The shared trade record under this feed's name; "polo::TradeEvent" and
// "QVector<polo::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

} // namespace polo

Q_DECLARE_METATYPE(polo::TickerEvent)
Q_DECLARE_METATYPE(QVector<polo::TickerEvent>)
