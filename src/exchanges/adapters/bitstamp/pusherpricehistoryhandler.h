#pragma once

// The feeds whose live data are the trades of a Pusher trade client (BITSTAMP, WEX): one
// counted Pusher channel per currency pair for every price, quote and watch-list user,
// history from Cryptowatch only, the feed ready while the trade client is Active. Both trade
// clients hand over the shared trade record, read on their workers; a member wires its
// client's batches and trades and gives its request id prefix and its log text.

#include "exchanges/adapters/bitstamp/pushertradeclient.h"
#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/adapters/common/quotemaker.h"

namespace cwch {
class CryptowatchQt;
}

namespace bstamp {

// Quotes made from trades only: the last price, and the real-time mark.
class PusherQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    PusherQuoteMaker(QSharedPointer<kestal::Log> log, cxdata::IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~PusherQuoteMaker() override;

    // One trade of a pair (its symbol): its price becomes the last price.
    void onTrade(const cxfeed::TradeRecord &trade);

private:
    QSharedPointer<kestal::Log> m_log;
};

class PusherPriceHistoryHandler : public cxdata::ExchangePriceHistoryHandler
{
    Q_OBJECT

public:
    PusherPriceHistoryHandler(QSharedPointer<kestal::Log> log, PusherTradeClient *client, const QString &feedName,
                              const QString &requestIdPrefix, const QString &logPrefix,
                              QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider,
                              QObject *parent = nullptr);
    ~PusherPriceHistoryHandler() override;

    // Owned by the handler; the start-up wiring sets its address from the settings.
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }
    int channelCount(const QString &pair) const { return m_channelCounts.count(pair); }

    bool isIntervalSupported(int seconds) override;
    void setEndpoints(const cxdata::FeedEndpoints &endpoints) override;

protected:
    // Members create their quote maker in their constructor and hand it over here.
    void setQuoteMaker(PusherQuoteMaker *quoteMaker);
    cxdata::QuoteMaker *quoteMaker() const override;
    void addSymbolUse(const QString &symbol) override;
    void removeSymbolUse(const QString &symbol) override;
    void subscribeCountedSymbols() override;
    int connectionState() const override;
    cxdata::AbstractCandleDownloader *createDownloader(const cxdata::SymbolHistorySource &source,
                                                       const cxdata::PriceHistoryRequest &request) override;
    QString nextRequestId() override;

private:
    void logWebSocketState();

    PusherTradeClient *m_client;
    cwch::CryptowatchQt *m_cryptowatch;
    PusherQuoteMaker *m_quoteMaker = nullptr;
    cxdata::SubscriptionCounts m_channelCounts;
    QString m_requestIdPrefix;
    QString m_logPrefix;
    qint64 m_requestCounter = 0;
};

} // namespace bstamp
