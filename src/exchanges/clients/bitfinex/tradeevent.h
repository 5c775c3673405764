#pragma once

// The records of the Bitfinex stream: trades with the symbol's traded size within the
// trade's minute, and tickers, each with the symbol and pair of its channel.

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace bfnx {

struct TradeEvent
{
    QString symbol;
    QString pair;
    QJsonArray data;           // [id, time ms, signed amount, price]
    double minuteVolume = 0.0;
};

struct TickerEvent
{
    QString symbol;
    QString pair;
    QJsonArray data;           // the adapters read the bid at 0, the ask at 2, the last price at 6
};

} // namespace bfnx

Q_DECLARE_METATYPE(bfnx::TradeEvent)
Q_DECLARE_METATYPE(QVector<bfnx::TradeEvent>)
Q_DECLARE_METATYPE(bfnx::TickerEvent)
Q_DECLARE_METATYPE(QVector<bfnx::TickerEvent>)
