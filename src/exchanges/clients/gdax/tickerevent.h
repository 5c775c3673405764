#pragma once

// One "ticker" message of the GDAX stream with the product's traded size within the minute
// of the ticker (this ticker included).

#include <QJsonObject>
#include <QMetaType>
#include <QVector>

namespace gdax {

struct TickerEvent
{
    QJsonObject ticker;        // the whole message as received
    double minuteVolume = 0.0;
};

} // namespace gdax

Q_DECLARE_METATYPE(gdax::TickerEvent)
Q_DECLARE_METATYPE(QVector<gdax::TickerEvent>)
