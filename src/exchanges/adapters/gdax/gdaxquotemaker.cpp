#include "exchanges/adapters/gdax/gdaxquotemaker.h"

namespace gdax {

GdaxQuoteMaker::GdaxQuoteMaker(Client *client, cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_client(client)
{
}

GdaxQuoteMaker::~GdaxQuoteMaker() = default;

void GdaxQuoteMaker::onTicker(const QString &product, const QDateTime &, const TickerEvent &event)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(product);
    if (!quote)
        return;
    using cxdata::marketdata::QuoteField::Ask;
    using cxdata::marketdata::QuoteField::Bid;
    using cxdata::marketdata::QuoteField::Last;

    // The worker converted the values; applyPrice leaves a field alone for what it could not
    // read (not a number).
    cxdata::marketdata::QuoteFieldSet changed;
    applyPrice(*quote, Last, event.price, changed);
    applyPrice(*quote, Bid, event.bestBid, changed);
    applyPrice(*quote, Ask, event.bestAsk, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace gdax
