/*
 * Puts the price of each streamed trade into the last price of its symbol's quote and publishes
 * the result. Trades of a symbol without a subscribed quote are dropped. The price test is a free
 * function because the feed's handler uses it too.
 */
#include "exchanges/adapters/binance/binancequotemaker.h"

#include <cmath>

namespace bncq {

// On false the target is left as it was, so the caller must look at the result before using it.
bool tradePrice(const TradeEvent &trade, double *price)
{
    // The worker sends only finite prices; a record made otherwise is still refused.
    if (!std::isfinite(trade.price))
        return false;
    *price = trade.price;
    return true;
}

BinanceQuoteMaker::BinanceQuoteMaker(QSharedPointer<kestal::Log> log, BinanceApiClient *,
                                     cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log))
{
}

BinanceQuoteMaker::~BinanceQuoteMaker() = default;

void BinanceQuoteMaker::onTrade(const QString &symbol, const TradeEvent &trade)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(symbol);
    if (!quote)
        return;
    cxdata::marketdata::QuoteFieldSet changed;
    double price = 0.0;
    if (tradePrice(trade, &price))
        applyPrice(*quote, cxdata::marketdata::QuoteField::Last, price, changed);
    // Reached even when the price was refused: the trade then adds no Last to the changed fields,
    // but still passes through both calls.
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace bncq
