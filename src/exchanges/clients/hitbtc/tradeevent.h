#pragma once

// Records of the HitBTC stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace hitb {

// One trade of an "updateTrades" or "snapshotTrades" notification.
struct TradeEvent
{
    QString symbol;            // the notification's params "symbol"
    QJsonObject data;          // the trade as received; the adapters read its "price"
    qint64 time = 0;           // its "timestamp", milliseconds since the epoch
    double minuteVolume = 0.0; // the symbol's quantity traded in this trade's minute, this one included
};

// One "ticker" notification.
struct TickerEvent
{
    QString symbol;   // the params "symbol"
    QJsonObject data; // the whole params object ("bid", "ask", "open", ... read by name)
    qint64 time = 0;  // the params "timestamp", milliseconds since the epoch
};

} // namespace hitb

Q_DECLARE_METATYPE(hitb::TradeEvent)
Q_DECLARE_METATYPE(hitb::TickerEvent)
Q_DECLARE_METATYPE(QVector<hitb::TradeEvent>)
Q_DECLARE_METATYPE(QVector<hitb::TickerEvent>)
