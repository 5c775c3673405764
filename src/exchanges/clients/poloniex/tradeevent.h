#pragma once

// Records of the Poloniex stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace polo {

// One entry of the ticker channel 1002: [pair id, last, lowest ask, highest bid, change, ...].
struct TickerEvent
{
    QString symbol;  // the pair name
    QJsonArray data; // the ticker as received
    qint64 time = 0; // when it was parsed, milliseconds since the epoch
};

// One trade update of a pair channel: ["t", id, side, price, amount, seconds since the epoch].
struct TradeEvent
{
    QString symbol;
    QJsonArray data;           // the update as received; the adapters read the price (position 3)
    qint64 time = 0;           // the trade time in whole seconds, as milliseconds
    double minuteVolume = 0.0; // the pair's amount traded in the trade's minute, this one included
};

} // namespace polo

Q_DECLARE_METATYPE(polo::TickerEvent)
Q_DECLARE_METATYPE(polo::TradeEvent)
Q_DECLARE_METATYPE(QVector<polo::TickerEvent>)
Q_DECLARE_METATYPE(QVector<polo::TradeEvent>)
