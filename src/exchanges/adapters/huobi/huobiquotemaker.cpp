#include "exchanges/adapters/huobi/huobiquotemaker.h"

#include <QJsonValue>

#include <cmath>


namespace huobi {

HuobiQuoteMaker::HuobiQuoteMaker(QSharedPointer<kestal::Log> log, HuobiApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

HuobiQuoteMaker::~HuobiQuoteMaker() = default;

void HuobiQuoteMaker::onTicker(const TickerEvent &ticker)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    if (!quote)
        return;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteFieldSet changed;
    double last = 0.0;
    double value = 0.0;
    const QJsonValue close = ticker.tick.value(QLatin1String("close"));
    if (close.isDouble())
        applyPrice(*quote, QuoteField::Last, close.toDouble(), changed);
    if (cxdata::priceFromText(ticker.tick.value(QLatin1String("buy")), &value))
        applyPrice(*quote, QuoteField::Bid, value, changed);
    if (cxdata::priceFromText(ticker.tick.value(QLatin1String("sell")), &value))
        applyPrice(*quote, QuoteField::Ask, value, changed);
    // A last price of 0 has no percentage; applyPrice leaves the field for a non-finite one.
    const bool hasLast = cxdata::priceFromText(ticker.tick.value(QLatin1String("last")), &last);
    if (hasLast && last != 0.0 && cxdata::priceFromText(ticker.tick.value(QLatin1String("change")), &value))
        applyPrice(*quote, QuoteField::ChangePercent, value / last * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace huobi
