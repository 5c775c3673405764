#pragma once

// The broker-neutral trading records. The order and position mediators build Order and Trade
// from the broker's table rows and hand them to the chart overlays; charts and tickets pass an
// OrderTicketPrefill when the user asks for a new order at a price. Plain copyable values,
// passed by value in signals.

#include <QMetaType>
#include <QString>

namespace cxdata {
namespace trading {

// The side of an order or trade. 0 means "not set" where a record allows it.
enum BuySell {
    BuySellNotSet = 0,
    Buy = 1,
    Sell = 2,
};

// The kind of a new order.
enum OrderType {
    MarketOrder = 1,
    LimitEntryOrder = 2,
    StopEntryOrder = 3,
};

// The broker's side code: "B" for a buy, "S" for every other value (so an unset side sells;
// callers decide the side before they build a request).
QString buySellCode(int buySell);
// The broker's order type code: "OM", "LE", "SE"; empty for any other value.
QString orderTypeCode(int orderType);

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

// What a chart or ticket hands to an order ticket for a new order at a price.
struct OrderTicketPrefill
{
    QString symbol;
    double rate = 0.0;  // 0: no rate
    qint32 orderType = 0; // an OrderType
    qint32 buySell = 0;   // a BuySell; 0 leaves the side to the ticket
};

// Registers the records under their qualified names; safe to call any number of times.
void registerTradingMetaTypes();

} // namespace trading
} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::trading::Order, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::trading::Trade, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::trading::OrderTicketPrefill, Q_MOVABLE_TYPE);

Q_DECLARE_METATYPE(cxdata::trading::Order)
Q_DECLARE_METATYPE(cxdata::trading::Trade)
Q_DECLARE_METATYPE(cxdata::trading::BuySell)
Q_DECLARE_METATYPE(cxdata::trading::OrderTicketPrefill)
