#pragma once

// Stand-in shared by the exchange price-history handlers until each exchange adapter is
// written: a feed that never becomes ready. It refuses history requests, answers quote
// requests with an error on a later event-loop turn, knows no symbol, and only counts
// subscriptions. Each exchange's handler derives from it under its own name and constructor,
// so the start-up wiring is final while the insides are not; the real handlers will derive
// from cxdata::IPriceHistoryHandler directly and this class will go.

#include <QHash>
#include <QSet>
#include <QSharedPointer>

#include "marketdata/chartsymbol.h"
#include "marketdata/ipricehistoryhandler.h"
#include "marketdata/isymbolrecordprovider.h"

namespace kestal {
class Log;
}

namespace cxdata {

class StandInPriceHistoryHandler : public IPriceHistoryHandler
{
    Q_OBJECT

public:
    StandInPriceHistoryHandler(QSharedPointer<kestal::Log> log, const fx::DataFeed &dataFeed,
                               QSharedPointer<ISymbolRecordProvider> symbolRecordProvider,
                               QObject *parent = nullptr);
    ~StandInPriceHistoryHandler() override;

    fx::DataFeed dataFeed() const { return m_dataFeed; }
    int priceSubscriptionCount(const QString &symbol) const { return m_priceSubscriptions.value(symbol); }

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

protected:
    QSharedPointer<kestal::Log> log() const { return m_log; }
    QSharedPointer<ISymbolRecordProvider> symbolRecordProvider() const { return m_symbolRecordProvider; }

private:
    QSharedPointer<kestal::Log> m_log;
    fx::DataFeed m_dataFeed;
    QSharedPointer<ISymbolRecordProvider> m_symbolRecordProvider;
    QHash<QString, int> m_priceSubscriptions;
    QHash<QString, QSet<int>> m_quoteOwners;
};

} // namespace cxdata
