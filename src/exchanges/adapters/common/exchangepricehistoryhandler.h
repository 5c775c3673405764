#pragma once

// What every exchange's price-history handler does the same way: counted price and quote
// subscriptions, the internal watch list, the wait for the symbol catalogue, the chart-session
// state derived from the connection, history requests answered by one candle downloader each
// with one finishing step, quote requests through the feed's quote maker, and the symbol
// attributes from the catalogue record.
//
// A member says how a symbol's live data is switched on and off (channels of a shared socket,
// a socket per symbol), which history sources it can download from, what its connection
// state is, and where its request ids come from.

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "exchanges/adapters/common/feedendpoints.h"
#include "exchanges/clients/common/traderecord.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/ipricehistoryhandler.h"
#include "marketdata/isymbolrecordprovider.h"

namespace kestal {
class Log;
}

namespace cxdata {

class AbstractCandleDownloader;
class QuoteMaker;

// How many users a key has; a key is present only while its count is at least 1.
class SubscriptionCounts
{
public:
    // True when the key was absent before.
    bool add(const QString &key);
    // True when the key's last user went (also for a key that was never there).
    bool remove(const QString &key);
    int count(const QString &key) const { return m_counts.value(key); }
    bool contains(const QString &key) const { return m_counts.contains(key); }
    QStringList keys() const { return m_counts.keys(); }

private:
    QHash<QString, int> m_counts;
};

class ExchangePriceHistoryHandler : public IPriceHistoryHandler
{
    Q_OBJECT

public:
    // The connection states every exchange client reports, in its numbering.
    enum FeedConnectionState {
        FeedDisconnected = 0,
        FeedConnecting = 1,
        FeedDisconnecting = 2,
        FeedActive = 3,
        FeedReconnecting = 4,
    };

    ExchangePriceHistoryHandler(QSharedPointer<kestal::Log> log, const QString &feedName,
                                QSharedPointer<ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~ExchangePriceHistoryHandler() override;

    QString feedName() const { return m_feedName; }
    bool isSymbolsReady() const { return m_symbolsReady; }
    int priceSubscriptionCount(const QString &symbol) const { return m_priceSubscriptions.count(symbol); }
    int pendingDownloadCount() const { return m_pendingDownloads.size(); }

    // "Disconnected", "Connecting", "Disconnecting", "Active", "Reconnecting"; empty otherwise.
    static QString connectionStateName(int state);

    // The addresses the settings give this feed, set on the clients they belong to before
    // anything is opened; an empty one leaves that client's default.
    virtual void setEndpoints(const FeedEndpoints &endpoints) = 0;

public slots:
    bool supportsRequestKind(int kind) override;
    QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64 since) override;
    cxdata::GetQuotesReply *getQuotes(const cxdata::QuotesRequest &request) override;
    QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) override;
    bool getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes) override;
    // The catalogue's spelling: the exchanges write their symbols in cases of their own
    // ("tBTCUSD", "eth_usdt"), which a user typing them cannot be expected to match.
    QString feedSymbol(const QString &typed) override;
    // From the catalogue's first announcement of the feed on, whether its sockets are open
    // or not (they open only for symbols in use).
    bool isSymbolListLoaded() override { return m_symbolsReady; }
    bool isBrokerFeed() override;
    QString requestPriceHistory(const cxdata::PriceHistoryRequest &request) override;
    void cancelRequest(const QString &requestId) override;
    cxdata::session::ChartSessionState chartSessionState() override;
    void subscribePrices(const QString &symbol) override;
    void unsubscribePrices(const QString &symbol) override;
    void subscribeQuotes(const QString &symbol, int ownerId) override;
    void unsubscribeQuotes(const QString &symbol, int ownerId) override;
    void unsubscribeAllQuotes(int ownerId) override;
    QStringList internalWatchlist() override;
    void addToInternalWatchlist(const QString &symbol) override;
    void removeFromInternalWatchlist(const QString &symbol) override;

protected:
    QSharedPointer<kestal::Log> log() const { return m_log; }
    QSharedPointer<ISymbolRecordProvider> symbolRecordProvider() const { return m_symbolRecordProvider; }
    bool isKnownSymbol(const QString &symbol) const;
    bool hasPriceSubscription(const QString &symbol) const { return m_priceSubscriptions.contains(symbol); }
    void setSupportedSides(const QVector<QuotationSide> &sides) { m_supportedSides = sides; }
    void setTimeZoneId(const QByteArray &zone) { m_timeZoneId = zone; }

    // A batch of trades goes on as one batch of live prices: `read(trade, &update)` makes a
    // trade's price update, or answers false for a trade without a usable price. Prices of
    // symbols without a price subscription stay out; an empty batch emits nothing.
    template<typename Trade, typename Read>
    void publishTradePrices(const QVector<Trade> &trades, Read read)
    {
        QVector<marketdata::PriceUpdate> prices;
        prices.reserve(trades.size());
        marketdata::PriceUpdate update;
        for (const Trade &trade : trades) {
            if (read(trade, &update) && hasPriceSubscription(update.symbol))
                prices.append(update);
        }
        if (!prices.isEmpty())
            emit pricesUpdated(this, prices);
    }

    // Trades of the shared record form, read on the client's worker: each goes on in the
    // trade form at its time, with its minute volume.
    void publishTradeRecords(const QVector<cxfeed::TradeRecord> &trades)
    {
        publishTradePrices(trades, [](const cxfeed::TradeRecord &trade, marketdata::PriceUpdate *update) {
            *update = marketdata::PriceUpdate(trade.symbol, trade.price, trade.minuteVolume, trade.time,
                                              marketdata::QuoteDelayStatus::RealTime);
            return true;
        });
    }

    // The batch of one symbol's stream: each trade whose price `tradePrice` reads goes on in
    // the trade form, at its `time` member, with its minute volume.
    template<typename Trade, typename ReadPrice>
    void publishSymbolTrades(const QString &symbol, const QVector<Trade> &trades, ReadPrice tradePrice,
                             qint64 Trade::*time)
    {
        publishTradePrices(trades, [&](const Trade &trade, marketdata::PriceUpdate *update) {
            double price = 0.0;
            if (!tradePrice(trade, &price))
                return false;
            *update = marketdata::PriceUpdate(symbol, price, trade.minuteVolume, trade.*time,
                                              marketdata::QuoteDelayStatus::RealTime);
            return true;
        });
    }

    // Recomputes the chart-session state from connectionState() and announces a change.
    void updateChartSessionState();
    void logInfo(const QString &message) const;

    // --- Member hooks ---------------------------------------------------------------
    virtual QuoteMaker *quoteMaker() const = 0;
    // The live data of a symbol gained its first user, or lost its last one.
    virtual void addSymbolUse(const QString &symbol) = 0;
    virtual void removeSymbolUse(const QString &symbol) = 0;
    // The same for the live prices of a symbol alone; by default prices share the symbol's
    // one stream with quotes and the watch list.
    virtual void addPriceUse(const QString &symbol) { addSymbolUse(symbol); }
    virtual void removePriceUse(const QString &symbol) { removeSymbolUse(symbol); }
    // The catalogue has named the feed: subscribe what was only counted so far.
    virtual void subscribeCountedSymbols() = 0;
    // The client's connection state, numbered as FeedConnectionState.
    virtual int connectionState() const = 0;
    // A downloader for the source, or nullptr when the member cannot download from it.
    virtual AbstractCandleDownloader *createDownloader(const SymbolHistorySource &source,
                                                       const PriceHistoryRequest &request) = 0;
    virtual QString nextRequestId() = 0;
    // An id without a pending download; the default ignores it.
    virtual void cancelOtherRequest(const QString &requestId);
    // Run before a symbol joins the internal watch list.
    virtual void aboutToWatchSymbol() {}

private slots:
    void onSymbolDataLoaded(const QVector<fx::DataFeed> &dataFeeds);

private:
    void onDownloaderFinished(const QString &requestId, AbstractCandleDownloader *downloader);

    QSharedPointer<kestal::Log> m_log;
    QSharedPointer<ISymbolRecordProvider> m_symbolRecordProvider;
    QString m_feedName;
    session::ChartSessionState m_chartSessionState = session::ChartSessionState::Disconnected;
    QVector<QuotationSide> m_supportedSides;
    QByteArray m_timeZoneId = QByteArrayLiteral("UTC");
    SubscriptionCounts m_priceSubscriptions;
    QHash<QString, AbstractCandleDownloader *> m_pendingDownloads;
    QStringList m_internalWatchlist;
    bool m_symbolsReady = false;
};

} // namespace cxdata
