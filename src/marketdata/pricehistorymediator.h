#pragma once

// Routes every history request and live subscription to the handler of its feed and passes
// the handlers' answers and prices on with the feed name attached. Handlers are not owned:
// the application creates them and registers each under its feed name.

#include <QMap>

#include "marketdata/ipricehistoryhandler.h"
#include "marketdata/ipricehistorymediator.h"

namespace cxdata {
namespace marketdata {

class PriceHistoryMediator : public IPriceHistoryMediator
{
    Q_OBJECT

public:
    explicit PriceHistoryMediator(QObject *parent = nullptr);
    ~PriceHistoryMediator() override;

    // An existing feed or handler key takes the new value. The handler's signals are
    // connected once however often it is registered.
    void registerHandler(IPriceHistoryHandler *handler, const fx::DataFeed &dataFeed);
    void setDefaultDataFeed(const fx::DataFeed &dataFeed);

public slots:
    QVector<fx::DataFeed> dataFeeds() override;
    fx::DataFeed defaultDataFeed() override;
    QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64 since) override;
    cxdata::GetQuotesReply *getQuotes(const fx::DataFeed &dataFeed, const cxdata::QuotesRequest &request) override;
    QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) override;
    bool getSymbolAttributes(const fx::DataFeed &dataFeed, const QString &symbol,
                             cxdata::marketdata::SymbolAttributes &attributes) override;
    bool isBrokerFeed(const fx::DataFeed &dataFeed) override;
    bool isIntervalSupported(const fx::DataFeed &dataFeed, int seconds) override;
    QString feedSymbol(const fx::DataFeed &dataFeed, const QString &typed) override;
    bool isSymbolListLoaded(const fx::DataFeed &dataFeed) override;
    QString requestPriceHistory(const cxdata::PriceHistoryRequest &request) override;
    QString requestPriceHistory(const fx::DataFeed &dataFeed, const cxdata::PriceHistoryRequest &request) override;
    void cancelRequest(const QString &requestId) override;
    cxdata::session::ChartSessionState chartSessionState(const fx::DataFeed &dataFeed) override;
    int createRequestId() override;
    void subscribePrices(const fx::DataFeed &dataFeed, const QString &symbol) override;
    void unsubscribePrices(const fx::DataFeed &dataFeed, const QString &symbol) override;
    cxdata::marketdata::PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *parent,
                                                                           const QStringList &symbols) override;
    void subscribeQuotes(const fx::DataFeed &dataFeed, const QString &symbol, int ownerId) override;
    void unsubscribeQuotes(const fx::DataFeed &dataFeed, const QString &symbol, int ownerId) override;
    void unsubscribeAllQuotes(const fx::DataFeed &dataFeed, int ownerId) override;
    QStringList internalWatchlist(const fx::DataFeed &dataFeed) override;
    void addToInternalWatchlist(const fx::DataFeed &dataFeed, const QString &symbol) override;
    void removeFromInternalWatchlist(const fx::DataFeed &dataFeed, const QString &symbol) override;

private slots:
    void onRequestFinished(const cxdata::PriceHistoryResponse &response);
    void onRequestFailed(const QString &requestId, const QString &error);
    void onHandlerChartSessionStateChanged(IPriceHistoryHandler *handler, session::ChartSessionState state);
    void onHandlerSymbolListLoaded(IPriceHistoryHandler *handler);
    void onHandlerPriceUpdate(IPriceHistoryHandler *handler, const marketdata::PriceUpdate &priceUpdate);
    void onHandlerQuoteUpdate(IPriceHistoryHandler *handler, const cxdata::marketdata::QuoteUpdate &quote);
    void onHandlerInternalWatchlistChanged(IPriceHistoryHandler *handler, const QString &instrument, bool subscribed);
    void onHandlerPricesUpdate(IPriceHistoryHandler *handler, const QVector<cxdata::marketdata::PriceUpdate> &priceUpdates);

private:
    IPriceHistoryHandler *handlerFor(const fx::DataFeed &dataFeed) const;
    // The feed of a registered handler, or null for signals of strangers.
    const fx::DataFeed *feedOf(IPriceHistoryHandler *handler) const;
    void forgetHandler(IPriceHistoryHandler *handler);

    QMap<fx::DataFeed, IPriceHistoryHandler *> m_handlersByFeed;
    QMap<IPriceHistoryHandler *, fx::DataFeed> m_feedsByHandler;
    QMap<QString, IPriceHistoryHandler *> m_handlersByRequest;
    // The batch of one a single price goes out in; reused, so a single price allocates nothing
    // unless a reader keeps the batch.
    QVector<PriceUpdate> m_singleBatch;
    bool m_singleBatchInUse = false;
    int m_requestCounter = 0;
    fx::DataFeed m_defaultDataFeed;
};

} // namespace marketdata
} // namespace cxdata
