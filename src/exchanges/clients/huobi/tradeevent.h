#pragma once

// Records of the Huobi stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace huobi {

// One trade of a "market.<symbol>.trade.detail" message.
struct TradeEvent
{
    QString symbol; // as subscribed
    double price = 0.0;
    double amount = 0.0;
    qint64 time = 0;           // the trade's "ts", milliseconds since the epoch
    double minuteVolume = 0.0; // the symbol's amount traded in the trade's minute, this one included
};

// One "market.<symbol>.detail" message.
struct TickerEvent
{
    QString symbol;   // as subscribed
    QJsonObject tick; // the message's "tick" ("close" is the last price)
    qint64 time = 0;  // the message's "ts", milliseconds since the epoch
};

} // namespace huobi

Q_DECLARE_METATYPE(huobi::TradeEvent)
Q_DECLARE_METATYPE(huobi::TickerEvent)
Q_DECLARE_METATYPE(QVector<huobi::TradeEvent>)
Q_DECLARE_METATYPE(QVector<huobi::TickerEvent>)
