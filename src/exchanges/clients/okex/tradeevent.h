#pragma once

// Records of the OKEx stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace okex {

// One ticker message.
struct TickerEvent
{
    QString symbol;   // as subscribed, not the lower-case form in the channel name
    QJsonObject data; // the message's "data" ("buy", "sell", "last", "change", "timestamp")
};

// One deal: [id, price, amount, "hh:mm:ss" in UTC+08:00, side].
struct TradeEvent
{
    QString symbol;
    QJsonArray data;           // the deal as received; the adapters read the price (position 1)
    qint64 time = 0;           // the deal's date and time of day, milliseconds since the epoch
    double minuteVolume = 0.0; // the symbol's amount traded in the deal's minute, this one included
};

} // namespace okex

Q_DECLARE_METATYPE(okex::TickerEvent)
Q_DECLARE_METATYPE(okex::TradeEvent)
Q_DECLARE_METATYPE(QVector<okex::TickerEvent>)
Q_DECLARE_METATYPE(QVector<okex::TradeEvent>)
