#pragma once

// Rows of the broker's orders and open-trades tables as the table mirror keeps them. Only the
// fields the rest of the system reads exist so far; byte fields hold the broker's text as sent.

#include <QByteArray>
#include <QMetaType>

namespace corvexa {
namespace forexconnect {

struct Order
{
    QByteArray orderId;
    double rate = 0.0;
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray type; // "SE", "LE", "S", "L", ...
    QByteArray primaryId;
    bool workingIndicator = false;
    QByteArray instrument; // filled by the table model
};

struct Trade
{
    QByteArray tradeId;
    QByteArray accountId;
    double openRate = 0.0;
    QByteArray instrument; // filled by the table model
};

// Registers both rows under their qualified names; safe to call any number of times.
void registerForexConnectRecordMetaTypes();

} // namespace forexconnect
} // namespace corvexa

Q_DECLARE_METATYPE(corvexa::forexconnect::Order)
Q_DECLARE_METATYPE(corvexa::forexconnect::Trade)
