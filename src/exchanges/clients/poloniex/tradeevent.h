#pragma once

// Records of the Poloniex stream, handed from the parser worker to the GUI thread in batches.

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/traderecord.h"

namespace polo {

// One entry of the ticker channel 1002: [pair id, last, lowest ask, highest bid, change, ...].
struct TickerEvent
{
    QString symbol;  // the pair name
    QJsonArray data; // the ticker as received
    qint64 time = 0; // when it was parsed, milliseconds since the epoch
};

// The shared trade record under this feed's name; "polo::TradeEvent" and
// "QVector<polo::TradeEvent>" are registered by the worker.
using TradeEvent = cxfeed::TradeRecord;

} // namespace polo

Q_DECLARE_METATYPE(polo::TickerEvent)
Q_DECLARE_METATYPE(QVector<polo::TickerEvent>)
