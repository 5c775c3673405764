/*
 * Copies last, bid, ask and daily change from a ticker event into the subscribed quote, collecting
 * the changed fields in one set that is published at the end.
 */
#include "exchanges/adapters/huobi/huobiquotemaker.h"

namespace huobi {

HuobiQuoteMaker::HuobiQuoteMaker(QSharedPointer<kestal::Log> log, HuobiApiClient *apiClient,
                               cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
{
}

HuobiQuoteMaker::~HuobiQuoteMaker() = default;

void HuobiQuoteMaker::onTicker(const TickerEvent &ticker)
{
    // Tickers for symbols without a subscribed quote are dropped here.
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    if (!quote)
        return;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteFieldSet changed;
    // What the ticker lacked is not-a-number, which applyPrice leaves alone.
    applyPrice(*quote, QuoteField::Last, ticker.last, changed);
    applyPrice(*quote, QuoteField::Bid, ticker.bid, changed);
    applyPrice(*quote, QuoteField::Ask, ticker.ask, changed);
    // The event already holds a percentage, so nothing is divided here and a last price of 0 needs
    // no check.
    applyPrice(*quote, QuoteField::ChangePercent, ticker.changePercent, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace huobi
