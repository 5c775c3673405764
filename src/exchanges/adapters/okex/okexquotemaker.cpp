/*
 * Carries last, bid, ask and the day's change from a ticker event into the subscribed quote, then
 * publishes the set of fields that changed.
 */
#include "exchanges/adapters/okex/okexquotemaker.h"

namespace okex {

OkexQuoteMaker::OkexQuoteMaker(QSharedPointer<kestal::Log> log, OkexApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

OkexQuoteMaker::~OkexQuoteMaker() = default;

// The change arrives as an amount and is divided by the last price, not the open: a change of 20
// at a last price of 100 gives 20 percent, though the open was 80.
void OkexQuoteMaker::onTicker(const TickerEvent &ticker)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    if (!quote)
        return;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteFieldSet changed;
    // What the ticker lacked is not-a-number, which applyPrice leaves alone.
    applyPrice(*quote, QuoteField::Last, ticker.last, changed);
    applyPrice(*quote, QuoteField::Bid, ticker.bid, changed);
    applyPrice(*quote, QuoteField::Ask, ticker.ask, changed);
    // A last price of 0 has no percentage.
    if (ticker.last != 0.0)
        applyPrice(*quote, QuoteField::ChangePercent, ticker.change / ticker.last * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace okex
