#pragma once

// The quote maker of the channel feeds (OKEx, HitBTC, Poloniex, Huobi): every quote field
// comes from the exchange's typed ticker, read on the client's worker. The feeds differ only
// in their ticker record and in how it gives the day's change, so one maker serves them all;
// the exchange's reader (see socketchannelpricehistoryhandler.h) names the record as Ticker
// and gives
//
//   static double changePercent(const Ticker &); // not-a-number where the ticker has none
//
// The template carries no Q_OBJECT of its own (moc cannot read a template); its signals and
// invokables are the shared quote maker's.

#include <QSharedPointer>

#include "exchanges/adapters/common/quotemaker.h"

namespace kestal {
class Log;
}

namespace cxdata {

template <class Reader>
class TickerQuoteMaker : public QuoteMaker
{
public:
    using ApiClient = typename Reader::ApiClient;
    using Ticker = typename Reader::Ticker;

    TickerQuoteMaker(QSharedPointer<kestal::Log> log, ApiClient *apiClient, IPriceHistoryHandler *handler,
                     QObject *parent = nullptr)
        : QuoteMaker(handler, parent), m_log(std::move(log)), m_apiClient(apiClient)
    {
    }

    // Last, bid, ask and the day's change in percent; what the ticker lacked is not-a-number,
    // which applyPrice leaves alone.
    void onTicker(const Ticker &ticker)
    {
        marketdata::Quote *quote = subscribedQuote(ticker.symbol);
        if (!quote)
            return;
        namespace QuoteField = marketdata::QuoteField;
        marketdata::QuoteFieldSet changed;
        applyPrice(*quote, QuoteField::Last, ticker.last, changed);
        applyPrice(*quote, QuoteField::Bid, ticker.bid, changed);
        applyPrice(*quote, QuoteField::Ask, ticker.ask, changed);
        applyPrice(*quote, QuoteField::ChangePercent, Reader::changePercent(ticker), changed);
        markRealTime(*quote, changed);
        publish(*quote, changed);
    }

private:
    QSharedPointer<kestal::Log> m_log;
    ApiClient *m_apiClient; // kept for the exchange's own requests; quotes need none
};

} // namespace cxdata
