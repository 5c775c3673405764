/*
 * Turns a ticker event into updates of one subscribed quote. Each price goes through applyPrice
 * with one shared set of changed fields, which is then handed on to publish.
 */
#include "exchanges/adapters/hitbtc/hitbtcquotemaker.h"

namespace hitb {

HitBtcQuoteMaker::HitBtcQuoteMaker(QSharedPointer<kestal::Log> log, HitBtcApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

HitBtcQuoteMaker::~HitBtcQuoteMaker() = default;

void HitBtcQuoteMaker::onTicker(const TickerEvent &ticker)
{
    // A symbol without a subscribed quote ends the call here, before anything is published.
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
        applyPrice(*quote, QuoteField::ChangePercent, (ticker.last - ticker.open) / ticker.last * 100.0, changed);
    // Comes before publish, so whatever it adds to the set goes out in the same update.
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace hitb
