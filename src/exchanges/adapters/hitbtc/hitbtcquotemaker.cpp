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
    double last = 0.0;
    double value = 0.0;
    const bool hasLast = cxdata::priceFromText(ticker.data.value(QLatin1String("last")), &last);
    if (hasLast)
        applyPrice(*quote, QuoteField::Last, last, changed);
    if (cxdata::priceFromText(ticker.data.value(QLatin1String("bid")), &value))
        applyPrice(*quote, QuoteField::Bid, value, changed);
    if (cxdata::priceFromText(ticker.data.value(QLatin1String("ask")), &value))
        applyPrice(*quote, QuoteField::Ask, value, changed);
    // A last price of 0 has no percentage; applyPrice leaves the field for a non-finite one.
    if (hasLast && last != 0.0 && cxdata::priceFromText(ticker.data.value(QLatin1String("open")), &value))
        applyPrice(*quote, QuoteField::ChangePercent, (last - value) / last * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace hitb
