#pragma once

// Records of the OKEx stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/traderecord.h"

namespace okex {

// One ticker message.
struct TickerEvent
{
    QString symbol;   // as subscribed, not the lower-case form in the channel name
    QJsonObject data; // the message's "data" ("buy", "sell", "last", "change", "timestamp")
};

// The shared trade record under this feed's name; "okex::TradeEvent" and
// "QVector<okex::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

} // namespace okex

Q_DECLARE_METATYPE(okex::TickerEvent)
Q_DECLARE_METATYPE(QVector<okex::TickerEvent>)
