#pragma once

// The interface of one data feed. The price-history mediator forwards calls for a feed name
// to the handler registered under it and re-emits the handler's signals with the feed name
// attached; consumers never hold a handler.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/getquotesreply.h"
#include "marketdata/instrumentinfo.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricehistoryrequest.h"
#include "marketdata/priceupdate.h"
#include "marketdata/quoteupdate.h"
#include "marketdata/symbolattributes.h"

namespace cxdata {

class IPriceHistoryHandler : public QObject
{
    Q_OBJECT

public:
    explicit IPriceHistoryHandler(QObject *parent = nullptr);
    ~IPriceHistoryHandler() override;

public slots:
    // A capability test by kind number; nothing relies on it.
    virtual bool supportsRequestKind(int kind) = 0;
    // Whether the feed offers bars of that length in seconds (0: ticks).
    virtual bool isIntervalSupported(int seconds) = 0;
    // Latest prices of the named instruments (all when empty) changed since `since` (ms).
    virtual QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64 since) = 0;
    // Creates the reply and finishes it later, never within the call.
    virtual cxdata::GetQuotesReply *getQuotes(const cxdata::QuotesRequest &request) = 0;
    // Descriptions of the named instruments (all when empty).
    virtual QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) = 0;
    // Fills the attributes and returns true when the symbol is known.
    virtual bool getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes) = 0;
    // The feed's own spelling of a symbol typed in any letter case; empty when the feed does
    // not know it. By default the text as it is, or in upper case, whichever the feed knows.
    virtual QString feedSymbol(const QString &typed);
    // Whether the feed has its list of symbols, so that one it has no attributes for is
    // unknown to it rather than not loaded yet. By default, while it accepts history requests.
    virtual bool isSymbolListLoaded();
    virtual bool isBrokerFeed() = 0;
    // Starts the request and returns its id, or an empty id when it is refused. The answer is
    // exactly one requestFinished or requestFailed with that id, always after the call.
    virtual QString requestPriceHistory(const cxdata::PriceHistoryRequest &request) = 0;
    virtual void cancelRequest(const QString &requestId) = 0;
    // Connected (3) when the feed accepts history requests.
    virtual session::ChartSessionState chartSessionState() = 0;
    // Live price subscriptions are counted per symbol: the last unsubscribe stops the prices.
    virtual void subscribePrices(const QString &symbol) = 0;
    virtual void unsubscribePrices(const QString &symbol) = 0;
    virtual void subscribeQuotes(const QString &symbol, int ownerId) = 0;
    virtual void unsubscribeQuotes(const QString &symbol, int ownerId) = 0;
    virtual void unsubscribeAllQuotes(int ownerId) = 0;
    // The feed's own symbol list for the quote board; feeds without one keep these defaults.
    virtual QStringList internalWatchlist();
    virtual void addToInternalWatchlist(const QString &symbol);
    virtual void removeFromInternalWatchlist(const QString &symbol);

signals:
    void requestFinished(const cxdata::PriceHistoryResponse &response);
    // The error text begins with the upper-case feed name.
    void requestFailed(const QString &requestId, const QString &error);
    void chartSessionStateChanged(IPriceHistoryHandler *handler, session::ChartSessionState state);
    // The feed's list of symbols was loaded (again): symbols may have become known.
    void symbolListLoaded(IPriceHistoryHandler *handler);
    void priceUpdated(IPriceHistoryHandler *handler, const marketdata::PriceUpdate &priceUpdate);
    void quoteUpdated(IPriceHistoryHandler *handler, const marketdata::QuoteUpdate &quote);
    void internalWatchlistChanged(IPriceHistoryHandler *handler, const QString &instrument, bool subscribed);
    // The prices of one batch of a feed, in arrival order. A feed whose prices come in
    // batches hands each batch over at once instead of emitting priceUpdated per price, so
    // that a chart takes the batch in one step; the mediator still passes every price on as
    // priceUpdated to the readers that take them one at a time.
    void pricesUpdated(IPriceHistoryHandler *handler, const QVector<cxdata::marketdata::PriceUpdate> &priceUpdates);
};

} // namespace cxdata
