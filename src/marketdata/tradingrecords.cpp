#include "marketdata/tradingrecords.h"

namespace cxdata {
namespace trading {

QString buySellCode(int buySell)
{
    return buySell == Buy ? QStringLiteral("B") : QStringLiteral("S");
}

QString orderTypeCode(int orderType)
{
    switch (orderType) {
    case MarketOrder:
        return QStringLiteral("OM");
    case LimitEntryOrder:
        return QStringLiteral("LE");
    case StopEntryOrder:
        return QStringLiteral("SE");
    default:
        return QString();
    }
}

void registerTradingMetaTypes()
{
    qRegisterMetaType<Order>("cxdata::trading::Order");
    qRegisterMetaType<Trade>("cxdata::trading::Trade");
    qRegisterMetaType<BuySell>("cxdata::trading::BuySell");
    // Charts and tickets hand it to the quotes panel through signals that may be queued.
    qRegisterMetaType<OrderTicketPrefill>("cxdata::trading::OrderTicketPrefill");
}

} // namespace trading
} // namespace cxdata
