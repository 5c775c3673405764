#pragma once

// The broker-neutral records of open orders and trades that the order and position mediators
// hand to the chart overlays. Plain copyable values, passed by value in signals.

#include <QMetaType>
#include <QString>

namespace cxdata {
namespace trading {

struct Order
{
    QString orderId;
    double rate = 0.0;
    QString tradeId;    // the open trade a stop or limit order guards
    QString accountId;
    QString instrument;
    QString type;       // the broker's order type code: "SE", "LE", "S", "L", ...
    QString primaryId;  // the entry order a stop or limit is attached to
    double stop = 0.0;  // 0 when none
    double limit = 0.0; // 0 when none
    bool workingIndicator = false;
};

struct Trade
{
    QString tradeId;
    QString accountId;
    QString instrument;
    double openRate = 0.0;
    double stop = 0.0;  // 0 when none
    double limit = 0.0; // 0 when none
};

// Registers both records under their qualified names; safe to call any number of times.
void registerTradingMetaTypes();

} // namespace trading
} // namespace cxdata

Q_DECLARE_METATYPE(cxdata::trading::Order)
Q_DECLARE_METATYPE(cxdata::trading::Trade)
