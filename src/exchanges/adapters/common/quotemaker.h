#pragma once

// What every exchange's quote maker shares: the owners of each symbol's quote subscription,
// the cache of the latest values, the change test and the asynchronous quotes request.
// A member adds only its message handlers, which fill fields through applyPrice() and
// publish() the result.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/getquotesreply.h"
#include "marketdata/quoteupdate.h"

namespace cxdata {

class IPriceHistoryHandler;

class QuoteMaker : public QObject
{
    Q_OBJECT

public:
    explicit QuoteMaker(IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~QuoteMaker() override;

    IPriceHistoryHandler *handler() const { return m_handler; }

    // The size of the symbol's owner list afterwards; an owner is listed once.
    int addQuoteSubscriber(const QString &symbol, int owner);
    int removeQuoteSubscriber(const QString &symbol, int owner);
    // The symbols left without owners, in symbol order.
    QStringList removeQuoteOwner(int owner);
    bool hasQuoteSubscribers(const QString &symbol) const { return m_quoteSubscribers.contains(symbol); }

    // The reply is always finished later, from the event loop.
    GetQuotesReply *getQuotes(const QStringList &symbols, const QVector<marketdata::QuoteFieldId> &fields);

    // Whether two prices are the same for a quote board: equal up to 12 significant digits.
    static bool isSamePrice(double a, double b);

    Q_INVOKABLE void getQuotesImp(QPointer<cxdata::GetQuotesReply> reply);

signals:
    void quoteUpdated(const cxdata::marketdata::QuoteUpdate &quote);

protected:
    // The cache entry of a symbol that has owners, created on its first message; nullptr
    // when nobody subscribed the symbol's quotes.
    marketdata::Quote *subscribedQuote(const QString &symbol);
    // Stores a price into the field unless it equals the cached one; a price that is not a
    // finite number leaves the field as it was.
    static void applyPrice(marketdata::Quote &quote, marketdata::QuoteFieldId field, double price,
                           marketdata::QuoteFieldSet &changed);
    // Marks the quote real time, counting the field as changed the first time only.
    static void markRealTime(marketdata::Quote &quote, marketdata::QuoteFieldSet &changed);
    void publish(const marketdata::Quote &quote, const marketdata::QuoteFieldSet &changed);

private:
    IPriceHistoryHandler *m_handler;
    QHash<QString, marketdata::Quote> m_quoteCache;
    QMap<QString, QVector<int>> m_quoteSubscribers;
};

} // namespace cxdata

Q_DECLARE_METATYPE(QPointer<cxdata::GetQuotesReply>)
