#pragma once

// One "ticker" message of the GDAX stream with the product's traded size within the minute
// of the ticker (this ticker included). The parser worker reads the values the handler and
// the quote maker use once, on its own thread, so the GUI thread converts no text.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

namespace gdax {

struct TickerEvent
{
    QJsonObject ticker;        // the whole message as received
    double minuteVolume = 0.0;

    QString product;           // "product_id"
    bool hasTime = false;      // "time" is a date and time
    qint64 time = 0;           // "time", milliseconds since the epoch (UTC); 0 without one
    // Not-a-number where the message has no usable value: a trade price must be above 0, a
    // best bid or ask a finite number (text or number).
    double price = std::numeric_limits<double>::quiet_NaN();
    double bestBid = std::numeric_limits<double>::quiet_NaN();
    double bestAsk = std::numeric_limits<double>::quiet_NaN();
};

} // namespace gdax

Q_DECLARE_METATYPE(gdax::TickerEvent)
Q_DECLARE_METATYPE(QVector<gdax::TickerEvent>)
