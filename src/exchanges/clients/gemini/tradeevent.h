#pragma once

// One trade of a Gemini "update" message, with the symbol's traded amount within the minute
// of that message (this trade included).

#include <QJsonObject>
#include <QMetaType>
#include <QVector>

namespace gemq {

struct TradeEvent
{
    QJsonObject event;         // the "trade" event as received; the adapters read its "price"
    qint64 time = 0;           // "timestampms" of the update that carried it
    double minuteVolume = 0.0;
};

} // namespace gemq

Q_DECLARE_METATYPE(gemq::TradeEvent)
Q_DECLARE_METATYPE(QVector<gemq::TradeEvent>)
