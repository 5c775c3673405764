#pragma once

// The one object between everything that shows market data and the data feeds. Consumers
// name a feed and call it; it forwards to that feed's handler and re-emits every handler's
// signals with the feed name attached, so one connection serves all feeds.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/getquotesreply.h"
#include "marketdata/instrumentinfo.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricehistoryrequest.h"
#include "marketdata/priceupdate.h"
#include "marketdata/priceupdatesubscriber.h"
#include "marketdata/quoteupdate.h"
#include "marketdata/symbolattributes.h"

namespace cxdata {

class IPriceHistoryMediator : public QObject
{
    Q_OBJECT

public:
    explicit IPriceHistoryMediator(QObject *parent = nullptr);
    ~IPriceHistoryMediator() override;

    // The digits a chart writes a symbol's prices with (pricedigits.h), taken from the prices
    // it has seen (history included), for every other place that writes the symbol's prices:
    // the quote board raises its row to them, so the markets panel reads as the chart does.
    void notePriceDigits(const fx::DataFeed &dataFeed, const QString &symbol, int digits);

public slots:
    virtual QVector<fx::DataFeed> dataFeeds() = 0;
    virtual fx::DataFeed defaultDataFeed() = 0;
    virtual QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64 since) = 0;
    virtual cxdata::GetQuotesReply *getQuotes(const fx::DataFeed &dataFeed, const cxdata::QuotesRequest &request) = 0;
    virtual QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) = 0;
    virtual bool getSymbolAttributes(const fx::DataFeed &dataFeed, const QString &symbol,
                                     cxdata::marketdata::SymbolAttributes &attributes) = 0;
    virtual bool isBrokerFeed(const fx::DataFeed &dataFeed) = 0;
    // The feed's own spelling of a symbol typed in any letter case; empty when the feed (or
    // the symbol) is unknown.
    virtual QString feedSymbol(const fx::DataFeed &dataFeed, const QString &typed) = 0;
    // Whether the feed has its list of symbols (see IPriceHistoryHandler); false for no feed.
    virtual bool isSymbolListLoaded(const fx::DataFeed &dataFeed) = 0;
    // Whether the feed offers bars of that length in seconds (0: ticks); false for no feed.
    virtual bool isIntervalSupported(const fx::DataFeed &dataFeed, int seconds) = 0;
    virtual QString requestPriceHistory(const cxdata::PriceHistoryRequest &request) = 0;
    virtual QString requestPriceHistory(const fx::DataFeed &dataFeed, const cxdata::PriceHistoryRequest &request) = 0;
    virtual void cancelRequest(const QString &requestId) = 0;
    virtual cxdata::session::ChartSessionState chartSessionState(const fx::DataFeed &dataFeed) = 0;
    // A process-unique number, first 1; consumers use it as their owner id for quotes.
    virtual int createRequestId() = 0;
    virtual void subscribePrices(const fx::DataFeed &dataFeed, const QString &symbol) = 0;
    virtual void unsubscribePrices(const fx::DataFeed &dataFeed, const QString &symbol) = 0;
    virtual cxdata::marketdata::PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *parent,
                                                                                   const QStringList &symbols) = 0;
    virtual void subscribeQuotes(const fx::DataFeed &dataFeed, const QString &symbol, int ownerId) = 0;
    virtual void unsubscribeQuotes(const fx::DataFeed &dataFeed, const QString &symbol, int ownerId) = 0;
    virtual void unsubscribeAllQuotes(const fx::DataFeed &dataFeed, int ownerId) = 0;
    virtual QStringList internalWatchlist(const fx::DataFeed &dataFeed) = 0;
    virtual void addToInternalWatchlist(const fx::DataFeed &dataFeed, const QString &symbol) = 0;
    virtual void removeFromInternalWatchlist(const fx::DataFeed &dataFeed, const QString &symbol) = 0;

signals:
    void chartSessionStateChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState state);
    void symbolListLoaded(const fx::DataFeed &dataFeed);
    void requestFinished(const cxdata::PriceHistoryResponse &response);
    void requestFailed(const QString &requestId, const QString &error);
    void priceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate);
    void quoteUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::QuoteUpdate &quote);
    void internalWatchlistChanged(const fx::DataFeed &dataFeed, const QString &instrument, bool subscribed);
    // A chart's digits of a symbol, as notePriceDigits was told them.
    void priceDigitsNoted(const fx::DataFeed &dataFeed, const QString &symbol, int digits);
    // Every live price of a feed also comes in a batch: a feed's batch as it came, a single
    // priceUpdated as a batch of one, always just before the same prices go out one by one as
    // priceUpdated. Readers that do a costly step per change (the candle streams, which notify
    // their charts) take this one and do it once per batch.
    void pricesUpdated(const fx::DataFeed &dataFeed, const QVector<cxdata::marketdata::PriceUpdate> &priceUpdates);
};

} // namespace cxdata
