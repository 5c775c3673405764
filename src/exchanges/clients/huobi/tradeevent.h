#pragma once

// Records of the Huobi stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/traderecord.h"

namespace huobi {

// The shared trade record under this feed's name; "huobi::TradeEvent" and
// "QVector<huobi::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

// One "market.<symbol>.detail" message.
struct TickerEvent
{
    QString symbol;   // as subscribed
    QJsonObject tick; // the message's "tick" ("close" is the last price)
    qint64 time = 0;  // the message's "ts", milliseconds since the epoch
};

} // namespace huobi

Q_DECLARE_METATYPE(huobi::TickerEvent)
Q_DECLARE_METATYPE(QVector<huobi::TickerEvent>)
