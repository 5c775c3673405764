#pragma once

// The quotes of the FXCM feed. For each symbol that a quote panel or quote bar subscribed it
// keeps bid, ask, last, the day's open and the change since it, updated from the session's
// live prices and the history service's daily opens; a quotes request is answered from that
// cache and, for symbols nobody subscribed, from the offers table. It shares the owner
// bookkeeping and the asynchronous reply of the exchanges' quote makers.

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include "exchanges/adapters/common/quotemaker.h"
#include "marketdata/priceupdate.h"
#include "marketdata/quoteupdate.h"
#include "marketdata/tacandles.h"

class HistoricalOffer;
class PriceUpdateObservable;
class IBrokerFacade;

namespace corvexa {
namespace forexconnect {

class FxcmQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    explicit FxcmQuoteMaker(cxdata::IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~FxcmQuoteMaker() override;

    // Binds the live prices of the service's session and its daily opens, dropping an earlier
    // binding.
    void setHistoricalOffer(HistoricalOffer *historicalOffer);

    void subscribeQuotes(const QString &symbol, int owner);
    void unsubscribeQuotes(const QString &symbol, int owner);
    void unsubscribeAllQuotes(int owner);
    // Finished later, from the event loop.
    cxdata::GetQuotesReply *getQuotes(const cxdata::QuotesRequest &request);

    Q_INVOKABLE void getQuotesImp(QPointer<cxdata::GetQuotesReply> reply);

public slots:
    void onDailyOpenUpdated(const QString &symbol, double open);
    void onPriceUpdated(const cxdata::marketdata::PriceUpdate &priceUpdate);

private slots:
    void sendInitialDailyOpenQuoteUpdate(QString symbol);

protected:
    // The symbol's current daily bar as the history service keeps it; all zero when there is
    // none. Virtual so that tests can hold one without a day of broker history.
    virtual TACandle dailyBar(const QString &symbol) const;

private:
    IBrokerFacade *facade() const;
    // Bid, ask and last from the offer row, and the daily open, change and percentage when
    // the wanted fields ask for them. A symbol without an offer row keeps what it had.
    void refreshQuote(cxdata::marketdata::Quote &quote, const QVector<cxdata::marketdata::QuoteFieldId> &wanted) const;
    cxdata::marketdata::Quote makeQuote(const QString &symbol,
                                        const QVector<cxdata::marketdata::QuoteFieldId> &wanted) const;

    QPointer<HistoricalOffer> m_historicalOffer;
    QPointer<PriceUpdateObservable> m_observable;
    QMetaObject::Connection m_priceConnection;
    QMetaObject::Connection m_dailyOpenConnection;
    QHash<QString, cxdata::marketdata::QuoteValues> m_cache;
};

} // namespace forexconnect
} // namespace corvexa
