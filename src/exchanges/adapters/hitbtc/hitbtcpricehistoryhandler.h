#pragma once

// The HITBTC feed: one HitBTC websocket with trades for the prices of charts and the ticker
// for quotes; history from HitBTC's candles or Cryptowatch, whichever the catalogue names
// first. Symbol times are UTC.

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/clients/hitbtc/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace hitb {

class HitBtcApiClient;
class HitBtcQt;
class HitBtcQuoteMaker;

class HitBtcPriceHistoryHandler : public cxdata::ChannelPriceHistoryHandler
{
    Q_OBJECT

public:
    HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HitBtcPriceHistoryHandler() override;

    HitBtcApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    HitBtcQt *hitbtc() const { return m_hitbtc; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }

    bool isIntervalSupported(int seconds) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;
    void subscribeTradesChannel(const QString &symbol) override;
    void unsubscribeTradesChannel(const QString &symbol) override;
    void subscribeTickerChannel(const QString &symbol) override;
    void unsubscribeTickerChannel(const QString &symbol) override;
    int connectionState() const override;
    cxdata::AbstractCandleDownloader *createDownloader(const cxdata::SymbolHistorySource &source,
                                                       const cxdata::PriceHistoryRequest &request) override;
    QString nextRequestId() override;

private:
    void publishTrade(const hitb::TradeEvent &trade);
    void publishBidAsk(const hitb::TickerEvent &ticker);

    HitBtcApiClient *m_client;
    HitBtcQt *m_hitbtc;
    HitBtcQuoteMaker *m_quoteMaker;
    cwch::CryptowatchQt *m_cryptowatch;
    quint64 m_requestCounter = 0;
};

} // namespace hitb
