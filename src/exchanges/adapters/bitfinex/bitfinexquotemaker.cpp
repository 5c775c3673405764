/*
 * Turns a ticker event into an update of the quote subscribed under its symbol: prices are written
 * field by field while the set of changed fields grows, and one publish call at the end gets the
 * quote with the whole set.
 */
#include "exchanges/adapters/bitfinex/bitfinexquotemaker.h"

namespace bfnx {

BitfinexQuoteMaker::BitfinexQuoteMaker(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
                                       cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_client(client)
{
}

BitfinexQuoteMaker::~BitfinexQuoteMaker() = default;

void BitfinexQuoteMaker::onTicker(const TickerEvent &ticker)
{
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    if (!quote)
        return;
    cxdata::marketdata::QuoteFieldSet changed;
    // What the ticker lacked is not-a-number, which applyPrice leaves alone. The exchange
    // gives the change as a fraction.
    applyPrice(*quote, QuoteField::Last, ticker.last, changed);
    applyPrice(*quote, QuoteField::Bid, ticker.bid, changed);
    applyPrice(*quote, QuoteField::Ask, ticker.ask, changed);
    // A missing change is still not-a-number after the multiplication, so it is skipped too; 0.025
    // becomes 2.5.
    applyPrice(*quote, QuoteField::ChangePercent, ticker.change * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace bfnx
