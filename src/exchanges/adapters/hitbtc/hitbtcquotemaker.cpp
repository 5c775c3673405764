#include "exchanges/adapters/hitbtc/hitbtcquotemaker.h"

#include <cmath>


namespace hitb {

HitBtcQuoteMaker::HitBtcQuoteMaker(QSharedPointer<kestal::Log> log, HitBtcApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

HitBtcQuoteMaker::~HitBtcQuoteMaker() = default;

void HitBtcQuoteMaker::onTicker(const TickerEvent &ticker)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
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
    // A last price of 0 has no percentage; applyPrice leaves the field for a non-finite one.
    if (std::isfinite(ticker.last) && ticker.last != 0.0 && std::isfinite(ticker.open))
        applyPrice(*quote, QuoteField::ChangePercent, (ticker.last - ticker.open) / ticker.last * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace hitb
