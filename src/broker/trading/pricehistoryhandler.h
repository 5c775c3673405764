#pragma once

// The FXCM feed of the market-data core: history from the broker's history service, live
// prices from the session's live-price distributor, quotes from its own quote maker, symbol
// attributes, instruments and latest prices from the offers table, and the feed's watch list
// as the broker's offer subscriptions. Everything the mediator asks for "FXCM" lands here.

#include <QByteArray>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QVector>

#include "broker/session/historicaloffer.h"
#include "marketdata/ipricehistoryhandler.h"

class OfferTableModel;
class PriceUpdateObservable;
class IBrokerFacade;

namespace corvexa {
namespace forexconnect {

class FxcmQuoteMaker;

class PriceHistoryHandler : public cxdata::IPriceHistoryHandler
{
    Q_OBJECT

public:
    explicit PriceHistoryHandler(QObject *parent = nullptr);
    ~PriceHistoryHandler() override;

    // Binds the handler to the broker's history service and through it to the session,
    // dropping any previous binding.
    void setHistoricalOffer(HistoricalOffer *historicalOffer);
    HistoricalOffer *historicalOffer() const { return m_historicalOffer; }
    FxcmQuoteMaker *quoteMaker() const { return m_quoteMaker; }

    // The broker's own request for a chart's; false when its side or open-price mode has no
    // broker equivalent. Last is asked as bid: the broker keeps no trade prices.
    static bool toBrokerRequest(const cxdata::PriceHistoryRequest &request, fxc::HistoricalPriceRequest *brokerRequest);

public slots:
    bool supportsRequestKind(int kind) override;
    bool isIntervalSupported(int seconds) override;
    QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64 since) override;
    cxdata::GetQuotesReply *getQuotes(const cxdata::QuotesRequest &request) override;
    QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) override;
    bool getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes) override;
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

private slots:
    void onSessionStateChanged(cxdata::session::SessionState state);
    void onTablesLoaded();
    void onPriceUpdateReceived(cxdata::marketdata::PriceUpdate priceUpdate);
    void onPriceHistoryReceived(fxc::HistoricalPriceResponse inResponse);
    void onOfferSubscriptionStatusChanged(QByteArray instrument, QByteArray status);

private:
    IBrokerFacade *facade() const;
    const OfferTableModel *offers() const;
    PriceUpdateObservable *observable() const;
    void updateChartSessionState();
    void sendOfferSubscriptionStatus(const QString &instrument, const QByteArray &status);

    QPointer<HistoricalOffer> m_historicalOffer;
    FxcmQuoteMaker *m_quoteMaker;
    QHash<QString, int> m_priceSubscriptions;
    QByteArray m_timeZoneId = "America/New_York";
    QVector<QuotationSide> m_supportedSides{QuotationSide::Bid, QuotationSide::Ask, QuotationSide::Mid,
                                            QuotationSide::Last};
    cxdata::session::ChartSessionState m_chartSessionState = cxdata::session::ChartSessionState::Disconnected;
    cxdata::session::SessionState m_sessionState = cxdata::session::SessionState::Disconnected;
    bool m_tablesLoaded = false;
    QVector<QMetaObject::Connection> m_connections;
};

} // namespace forexconnect
} // namespace corvexa
