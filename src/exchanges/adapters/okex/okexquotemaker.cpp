#include "exchanges/adapters/okex/okexquotemaker.h"

#include <cmath>

#include "exchanges/clients/common/jsonnumber.h"

namespace okex {

OkexQuoteMaker::OkexQuoteMaker(QSharedPointer<kestal::Log> log, OkexApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

OkexQuoteMaker::~OkexQuoteMaker() = default;

void OkexQuoteMaker::onTicker(const TickerEvent &ticker)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    if (!quote)
        return;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteFieldSet changed;
    double last = 0.0;
    double value = 0.0;
    const bool hasLast = cxfeed::readDecimal(ticker.data.value(QLatin1String("last")), &last);
    if (hasLast)
        applyPrice(*quote, QuoteField::Last, last, changed);
    if (cxfeed::readDecimal(ticker.data.value(QLatin1String("buy")), &value))
        applyPrice(*quote, QuoteField::Bid, value, changed);
    if (cxfeed::readDecimal(ticker.data.value(QLatin1String("sell")), &value))
        applyPrice(*quote, QuoteField::Ask, value, changed);
    // A last price of 0 has no percentage; applyPrice leaves the field for a non-finite one.
    if (hasLast && last != 0.0 && cxfeed::readDecimal(ticker.data.value(QLatin1String("change")), &value))
        applyPrice(*quote, QuoteField::ChangePercent, value / last * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace okex
