#pragma once

// The feeds whose one websocket carries two channels per symbol: trades for the prices of a
// chart, the ticker for quotes and the internal watch list (OKEx, HitBTC, Poloniex, Huobi).
// Each channel is counted on its own, so a chart never pulls in the ticker and a quote
// board never pulls in the trades. A member only says how a channel is opened and closed.

#include "exchanges/adapters/common/exchangepricehistoryhandler.h"

namespace cxdata {

class ChannelPriceHistoryHandler : public ExchangePriceHistoryHandler
{
    Q_OBJECT

public:
    using ExchangePriceHistoryHandler::ExchangePriceHistoryHandler;
    ~ChannelPriceHistoryHandler() override;

    int tradesChannelCount(const QString &symbol) const { return m_tradesChannelCounts.count(symbol); }
    int tickerChannelCount(const QString &symbol) const { return m_tickerChannelCounts.count(symbol); }

protected:
    virtual void subscribeTradesChannel(const QString &symbol) = 0;
    virtual void unsubscribeTradesChannel(const QString &symbol) = 0;
    virtual void subscribeTickerChannel(const QString &symbol) = 0;
    virtual void unsubscribeTickerChannel(const QString &symbol) = 0;

    void addPriceUse(const QString &symbol) override;
    void removePriceUse(const QString &symbol) override;
    void addSymbolUse(const QString &symbol) override;
    void removeSymbolUse(const QString &symbol) override;
    void subscribeCountedSymbols() override;

private:
    SubscriptionCounts m_tradesChannelCounts;
    SubscriptionCounts m_tickerChannelCounts;
};

} // namespace cxdata
