#pragma once

// One WEX trade as the trade client hands it over. WEX stamps nothing: the time is when the
// message was read, the same for every trade of one message.

#include <QMetaType>
#include <QString>
#include <QVector>

namespace wex {

struct TradeEvent
{
    QString currencyPair;
    double price = 0.0;
    double amount = 0.0;
    qint64 time = 0;          // whole seconds since the epoch, UTC
    double minuteVolume = 0.0;
    bool isBuy = false;
};

} // namespace wex

Q_DECLARE_METATYPE(wex::TradeEvent)
Q_DECLARE_METATYPE(QVector<wex::TradeEvent>)
