#pragma once

// One aggregated trade of a Binance symbol stream, with the symbol's traded quantity within
// the minute of the trade (this trade included). The worker reads the numbers once, on its
// own thread, so the GUI thread converts no text.

#include <QMetaType>
#include <QVector>

namespace bncq {

struct TradeEvent
{
    qint64 eventTime = 0;      // "E", milliseconds since the epoch, UTC
    double price = 0.0;        // "p", a finite number
    double quantity = 0.0;     // "q", finite and not negative
    double minuteVolume = 0.0;
};

} // namespace bncq

Q_DECLARE_METATYPE(bncq::TradeEvent)
Q_DECLARE_METATYPE(QVector<bncq::TradeEvent>)
