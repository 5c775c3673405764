#include "exchanges/adapters/gemini/gemquotemaker.h"

#include <QJsonValue>

#include <cmath>

namespace gemq {

bool tradePrice(const TradeEvent &event, double *price)
{
    const QJsonValue member = event.event.value(QLatin1String("price"));
    if (!member.isString())
        return false;
    bool ok = false;
    const double number = member.toString().toDouble(&ok);
    // "nan" and "inf" read as numbers, but no price is either.
    if (!ok || !std::isfinite(number))
        return false;
    *price = number;
    return true;
}

GemQuoteMaker::GemQuoteMaker(GeminiQt *client, cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_client(client)
{
}

GemQuoteMaker::~GemQuoteMaker() = default;

void GemQuoteMaker::onTrade(const QString &symbol, const TradeEvent &event)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(symbol);
    if (!quote)
        return;
    cxdata::marketdata::QuoteFieldSet changed;
    double price = 0.0;
    if (tradePrice(event, &price))
        applyPrice(*quote, cxdata::marketdata::QuoteField::Last, price, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

void GemQuoteMaker::onBidAsk(const QString &symbol, const cxdata::marketdata::BidAskUpdate &update)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(symbol);
    if (!quote)
        return;
    cxdata::marketdata::QuoteFieldSet changed;
    applyPrice(*quote, cxdata::marketdata::QuoteField::Bid, update.bid, changed);
    applyPrice(*quote, cxdata::marketdata::QuoteField::Ask, update.ask, changed);
    publish(*quote, changed);
}

} // namespace gemq
