#pragma once

// Records of the HitBTC stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/traderecord.h"

namespace hitb {

// The shared trade record under this feed's name; "hitb::TradeEvent" and
// "QVector<hitb::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

// One "ticker" notification.
struct TickerEvent
{
    QString symbol;   // the params "symbol"
    QJsonObject data; // the whole params object ("bid", "ask", "open", ... read by name)
    qint64 time = 0;  // the params "timestamp", milliseconds since the epoch
};

} // namespace hitb

Q_DECLARE_METATYPE(hitb::TickerEvent)
Q_DECLARE_METATYPE(QVector<hitb::TickerEvent>)
