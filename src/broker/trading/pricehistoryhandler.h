#pragma once

// Stand-in: the FXCM feed's price-history handler. It answers the questions whose answers do
// not depend on the broker (feed kind, request kinds, intervals) as the real handler does, and
// refuses everything that needs the broker's offers or history while there is no session.

#include <QPointer>

#include "broker/session/historicaloffer.h"
#include "marketdata/ipricehistoryhandler.h"

namespace corvexa {
namespace forexconnect {

class PriceHistoryHandler : public cxdata::IPriceHistoryHandler
{
    Q_OBJECT

public:
    explicit PriceHistoryHandler(QObject *parent = nullptr);
    ~PriceHistoryHandler() override;

    // Binds the handler to the broker's history service, dropping any previous binding.
    void setHistoricalOffer(HistoricalOffer *historicalOffer);
    HistoricalOffer *historicalOffer() const { return m_historicalOffer; }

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

private:
    QPointer<HistoricalOffer> m_historicalOffer;
};

} // namespace forexconnect
} // namespace corvexa
