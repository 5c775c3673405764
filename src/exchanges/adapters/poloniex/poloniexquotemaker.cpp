/*
 * Turns one ticker into changes of the quote subscribed under its symbol. Finite values are
 * applied field by field while one set gathers the changed fields, and that set goes out in a
 * single publish.
 */
#include "exchanges/adapters/poloniex/poloniexquotemaker.h"

#include <cmath>


namespace polo {

PoloniexQuoteMaker::PoloniexQuoteMaker(QSharedPointer<kestal::Log> log, PoloniexApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

PoloniexQuoteMaker::~PoloniexQuoteMaker() = default;

void PoloniexQuoteMaker::onTicker(const TickerEvent &ticker)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    // Without a quote for the symbol the ticker is dropped whole.
    if (!quote)
        return;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteFieldSet changed;
    // The worker left not-a-number where the ticker had no usable value.
    if (std::isfinite(ticker.last))
        applyPrice(*quote, QuoteField::Last, ticker.last, changed);
    if (std::isfinite(ticker.bid))
        applyPrice(*quote, QuoteField::Bid, ticker.bid, changed);
    if (std::isfinite(ticker.ask))
        applyPrice(*quote, QuoteField::Ask, ticker.ask, changed);
    // A change of -0.05 is applied as -5; not-a-number leaves the previous percentage standing.
    if (std::isfinite(ticker.change))
        applyPrice(*quote, QuoteField::ChangePercent, ticker.change * 100.0, changed);
    // Comes before publish, which sends the quote as it then stands.
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace polo
