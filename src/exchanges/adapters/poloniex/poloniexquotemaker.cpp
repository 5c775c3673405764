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
    if (!quote)
        return;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteFieldSet changed;
    double value = 0.0;
    if (cxdata::priceFromText(ticker.data.at(1), &value))
        applyPrice(*quote, QuoteField::Last, value, changed);
    if (cxdata::priceFromText(ticker.data.at(3), &value))
        applyPrice(*quote, QuoteField::Bid, value, changed);
    if (cxdata::priceFromText(ticker.data.at(2), &value))
        applyPrice(*quote, QuoteField::Ask, value, changed);
    if (cxdata::priceFromText(ticker.data.at(4), &value))
        applyPrice(*quote, QuoteField::ChangePercent, value * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace polo
