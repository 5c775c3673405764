/*
 * Tracks who wants each symbol's quote and keeps the latest values. A message handler gets the
 * cached quote from subscribedQuote(), writes into it through applyPrice() and markRealTime(),
 * which collect the changed fields, and passes both to publish(). Owner lists and cache are
 * separate: when the last owner leaves, the cached quote stays and getQuotes() can still return
 * it.
 */
#include "exchanges/adapters/common/quotemaker.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

#include "marketdata/ipricehistoryhandler.h"

namespace cxdata {

using marketdata::Quote;
using marketdata::QuoteFieldId;
using marketdata::QuoteFieldSet;

QuoteMaker::QuoteMaker(IPriceHistoryHandler *handler, QObject *parent) : QObject(parent), m_handler(handler)
{
    // Needed for the queued call in getQuotes(), which looks up its argument type by this exact
    // name.
    qRegisterMetaType<QPointer<cxdata::GetQuotesReply>>("QPointer<cxdata::GetQuotesReply>");
}

QuoteMaker::~QuoteMaker() = default;

int QuoteMaker::addQuoteSubscriber(const QString &symbol, int owner)
{
    QVector<int> &owners = m_quoteSubscribers[symbol];
    if (!owners.contains(owner))
        owners.append(owner);
    return owners.size();
}

int QuoteMaker::removeQuoteSubscriber(const QString &symbol, int owner)
{
    const auto it = m_quoteSubscribers.find(symbol);
    if (it == m_quoteSubscribers.end())
        return 0;
    it->removeAll(owner);
    // An empty list must not stay behind, since hasQuoteSubscribers() and subscribedQuote() test
    // only whether the key exists.
    if (it->isEmpty()) {
        m_quoteSubscribers.erase(it);
        return 0;
    }
    return it->size();
}

QStringList QuoteMaker::removeQuoteOwner(int owner)
{
    QStringList emptied;
    for (auto it = m_quoteSubscribers.begin(); it != m_quoteSubscribers.end();) {
        it->removeAll(owner);
        if (it->isEmpty()) {
            emptied.append(it.key());
            // erase() already yields the next entry, so only the other branch advances.
            it = m_quoteSubscribers.erase(it);
        } else {
            ++it;
        }
    }
    return emptied;
}

GetQuotesReply *QuoteMaker::getQuotes(const QStringList &symbols, const QVector<QuoteFieldId> &fields)
{
    QPointer<GetQuotesReply> reply = new GetQuotesReply(symbols, fields);
    // The guarded pointer turns null if the caller deletes the reply before the call is delivered.
    QMetaObject::invokeMethod(this, "getQuotesImp", Qt::QueuedConnection,
                              Q_ARG(QPointer<cxdata::GetQuotesReply>, reply));
    return reply.data();
}

void QuoteMaker::getQuotesImp(QPointer<GetQuotesReply> reply)
{
    // The asker may have given up and deleted its reply meanwhile.
    if (!reply)
        return;
    // Sorted and without duplicates for the binary search below, so a symbol asked for twice is
    // answered once.
    QStringList wanted = reply->symbols;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    QVector<Quote> quotes;
    // Quotes come out in the cache's hash order, not in the order asked for, and symbols without a
    // cached quote are left out.
    for (auto it = m_quoteCache.cbegin(); it != m_quoteCache.cend() && !wanted.isEmpty(); ++it) {
        const auto found = std::lower_bound(wanted.begin(), wanted.end(), it.key());
        if (found != wanted.end() && *found == it.key()) {
            wanted.erase(found);
            quotes.append(it.value());
        }
    }
    reply->quotes = quotes;
    reply->setFinished();
}

bool QuoteMaker::isSamePrice(double a, double b)
{
    // The tolerance scales with the smaller price: at 100 a difference of 1e-11 is the same price,
    // one of 1e-9 is not. Zero equals only zero.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

Quote *QuoteMaker::subscribedQuote(const QString &symbol)
{
    if (!m_quoteSubscribers.contains(symbol))
        return nullptr;
    auto it = m_quoteCache.find(symbol);
    if (it == m_quoteCache.end()) {
        Quote quote;
        quote.symbol = symbol;
        it = m_quoteCache.insert(symbol, quote);
    }
    // Points at the cache entry itself, so what a handler writes is what getQuotes() returns
    // later.
    return &it.value();
}

void QuoteMaker::applyPrice(Quote &quote, QuoteFieldId field, double price, QuoteFieldSet &changed)
{
    // "nan" and "inf" convert as numbers; they are no price and must not replace one.
    if (!std::isfinite(price))
        return;
    const double old = quote.value(field).toDouble(0.0);
    // A price judged equal is not stored, so a slow drift is measured from the last stored price
    // and shows once it adds up.
    if (isSamePrice(old, price))
        return;
    quote.values.insert(field, marketdata::QuoteValue(price));
    changed.insert(field);
}

void QuoteMaker::markRealTime(Quote &quote, QuoteFieldSet &changed)
{
    const marketdata::QuoteValue delayed = quote.value(marketdata::QuoteField::Delayed);
    if (delayed.holdsDelayStatus() && delayed.toDelayStatus() == marketdata::QuoteDelayStatus::RealTime)
        return;
    quote.values.insert(marketdata::QuoteField::Delayed, marketdata::QuoteValue(marketdata::QuoteDelayStatus::RealTime));
    changed.insert(marketdata::QuoteField::Delayed);
}

void QuoteMaker::publish(const Quote &quote, const QuoteFieldSet &changed)
{
    // Carries all cached values, with the changed fields listed separately. It is emitted even if
    // that set is empty, so the caller decides whether to publish.
    marketdata::QuoteUpdate update;
    update.changedFields = changed;
    update.symbol = quote.symbol;
    update.values = quote.values;
    emit quoteUpdated(update);
}

} // namespace cxdata
