#pragma once

// One Bitstamp trade as the trade client hands it over: the pair it was subscribed under,
// the decoded trade message, and the pair's volume in the trade's minute up to this trade.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace bstamp {

struct TradeEvent
{
    QString currencyPair;
    QJsonObject trade;        // "price" a number, "amount" a number, "timestamp" seconds as text
    double minuteVolume = 0.0;
};

} // namespace bstamp

Q_DECLARE_METATYPE(bstamp::TradeEvent)
Q_DECLARE_METATYPE(QVector<bstamp::TradeEvent>)
