#pragma once

// The GEMINI feed: one Gemini websocket per symbol for trades and the best bid and ask,
// history from Cryptowatch only. A symbol's socket is counted like a channel: every price,
// quote and watch-list user counts once, and the socket goes with its last user.

#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/clients/gemini/connectionstate.h"
#include "exchanges/clients/gemini/tradeevent.h"

namespace cwch {
class CryptowatchQt;
}

namespace gemq {

class GeminiQt;
class GemQuoteMaker;

class GemPriceHistoryHandler : public cxdata::ExchangePriceHistoryHandler
{
    Q_OBJECT

public:
    GemPriceHistoryHandler(QSharedPointer<kestal::Log> log, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~GemPriceHistoryHandler() override;

    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    GeminiQt *gemini() const { return m_gemini; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }

    int socketCount(const QString &symbol) const { return m_socketCounts.count(symbol); }

    bool isIntervalSupported(int seconds) override;
    void setEndpoints(const cxdata::FeedEndpoints &endpoints) override;

protected:
    cxdata::QuoteMaker *quoteMaker() const override;
    void addSymbolUse(const QString &symbol) override;
    void removeSymbolUse(const QString &symbol) override;
    void subscribeCountedSymbols() override;
    int connectionState() const override;
    cxdata::AbstractCandleDownloader *createDownloader(const cxdata::SymbolHistorySource &source,
                                                       const cxdata::PriceHistoryRequest &request) override;
    QString nextRequestId() override;

private slots:
    void logConnectionStateChanged(QString symbol, gemq::ConnectionState state);

private:
    // A socket's flush: one batch of prices (its trades, then its best bid and ask), then the
    // quotes trade by trade and the bid/ask last.
    void publishBatch(const QString &symbol, const gemq::UpdateBatch &batch);

    GeminiQt *m_gemini;
    GemQuoteMaker *m_quoteMaker;
    cwch::CryptowatchQt *m_cryptowatch;
    cxdata::SubscriptionCounts m_socketCounts;
    qint64 m_requestCounter = 0;
};

} // namespace gemq
