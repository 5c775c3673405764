#pragma once

// One aggregated trade of a Binance symbol stream, with the symbol's traded quantity within
// the minute of the trade (this trade included).

#include <QJsonObject>
#include <QMetaType>
#include <QVector>

namespace bncq {

struct TradeEvent
{
    QJsonObject data;          // the whole message; the adapters read the price from "p"
    qint64 eventTime = 0;      // "E", milliseconds since the epoch, UTC
    double minuteVolume = 0.0;
};

} // namespace bncq

Q_DECLARE_METATYPE(bncq::TradeEvent)
Q_DECLARE_METATYPE(QVector<bncq::TradeEvent>)
