#pragma once

// The records of the Bitfinex stream: trades with the symbol's traded size within the
// trade's minute, and tickers with the symbol and pair of their channel.

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/traderecord.h"

namespace bfnx {

// A trade: the shared trade record with the channel's symbol ("tBTCUSD"), its price, its
// amount without the sign, its time, and the side the sign gives (above 0 a buy, below a
// sell). "bfnx::TradeEvent" and "QVector<bfnx::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

struct TickerEvent
{
    QString symbol;
    QString pair;
    QJsonArray data;           // the adapters read the bid at 0, the ask at 2, the last price at 6
};

} // namespace bfnx

Q_DECLARE_METATYPE(bfnx::TickerEvent)
Q_DECLARE_METATYPE(QVector<bfnx::TickerEvent>)
