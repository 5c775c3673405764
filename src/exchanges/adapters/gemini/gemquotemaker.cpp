/*
 * Updates a followed symbol's quote from Gemini events: a trade sets the last price, a bid/ask
 * update sets both sides, and each is then published with the set of changed fields. Symbols
 * without a followed quote are ignored.
 */
#include "exchanges/adapters/gemini/gemquotemaker.h"

#include <cmath>

namespace gemq {

// The output is written only on success, so callers must test the result before using it.
bool tradePrice(const TradeEvent &event, double *price)
{
    // The worker sends only finite prices; a record made otherwise is still refused.
    if (!std::isfinite(event.price))
        return false;
    *price = event.price;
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
    // Reached for a refused price too: the quote is still marked and published, with the last
    // price left as it was.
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
