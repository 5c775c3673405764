/*
 * Keeps a cached set of quote values per subscribed symbol and publishes it as prices and daily
 * opens come in. Price updates bring bid and ask, the historical offer brings the open, and
 * whichever arrives second completes the change and its percentage. One-off requests take another
 * path: getQuotesImp works on copies of the cache, refreshed from the offer table, and never
 * writes back. setHistoricalOffer must come first, because the broker facade and the price source
 * are both reached through that object.
 */
#include "broker/trading/fxcmquotemaker.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/historicaloffer.h"
#include "broker/session/priceupdateobservable.h"
#include "broker/session/ibrokerfacade.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"

namespace corvexa {
namespace forexconnect {

using cxdata::marketdata::Quote;
using cxdata::marketdata::QuoteFieldId;
using cxdata::marketdata::QuoteFieldSet;
using cxdata::marketdata::QuoteValue;
using cxdata::marketdata::QuoteValues;
namespace QuoteField = cxdata::marketdata::QuoteField;

namespace {

// A missing field reads as 0, which the code below takes as a price not yet known.
double number(const QuoteValues &values, QuoteFieldId field)
{
    return values.value(field).toDouble(0.0);
}

// The change since the open and its share of the bid. Without a bid there is no percentage:
// the field is left empty rather than holding an infinity.
void storeChange(QuoteValues &values, double change, double bid)
{
    // A bid of 1.1000 over an open of 1.0890 gives a change of 0.0110, which is 1 percent of the
    // bid.
    values.insert(QuoteField::Change, QuoteValue(change));
    if (bid != 0.0)
        values.insert(QuoteField::ChangePercent, QuoteValue(change / bid * 100.0));
    else
        values.remove(QuoteField::ChangePercent);
}

} // namespace

FxcmQuoteMaker::FxcmQuoteMaker(cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent)
{
}

FxcmQuoteMaker::~FxcmQuoteMaker() = default;

void FxcmQuoteMaker::setHistoricalOffer(HistoricalOffer *historicalOffer)
{
    // The old connections go first, so setting an offer again does not deliver each update twice.
    // A null offer leaves the maker disconnected.
    disconnect(m_priceConnection);
    disconnect(m_dailyOpenConnection);
    m_historicalOffer = historicalOffer;
    m_observable = nullptr;
    if (!historicalOffer)
        return;
    // facade() reads m_historicalOffer, so this has to follow its assignment above.
    if (IBrokerFacade *session = facade())
        m_observable = session->client()->priceUpdateObservable();
    if (m_observable)
        m_priceConnection = connect(m_observable.data(), &PriceUpdateObservable::priceUpdated, this,
                                    [this](const cxdata::marketdata::PriceUpdate &update) { onPriceUpdated(update); });
    m_dailyOpenConnection = connect(historicalOffer, &HistoricalOffer::dailyOpenUpdated, this,
                                    [this](const QString &symbol, double open) { onDailyOpenUpdated(symbol, open); });
}

IBrokerFacade *FxcmQuoteMaker::facade() const
{
    return m_historicalOffer ? m_historicalOffer->facade() : nullptr;
}

void FxcmQuoteMaker::subscribeQuotes(const QString &symbol, int owner)
{
    // Only the first subscriber of a symbol triggers the opening quote. It waits for the event
    // loop, so it is published after this call has returned.
    if (addQuoteSubscriber(symbol, owner) == 1)
        QTimer::singleShot(0, this, [this, symbol] { sendInitialDailyOpenQuoteUpdate(symbol); });
    if (m_observable)
        m_observable->addSymbol(symbol);
}

void FxcmQuoteMaker::unsubscribeQuotes(const QString &symbol, int owner)
{
    // The cached values go with the last subscriber, so a later subscription does not start from
    // old prices.
    if (removeQuoteSubscriber(symbol, owner) == 0)
        m_cache.remove(symbol);
    // Also for an owner that never subscribed: callers pair their calls.
    if (m_observable)
        m_observable->removeSymbol(symbol);
}

void FxcmQuoteMaker::unsubscribeAllQuotes(int owner)
{
    // Symbols that keep other owners keep the registration this owner's subscription made.
    for (const QString &symbol : removeQuoteOwner(owner)) {
        m_cache.remove(symbol);
        if (m_observable)
            m_observable->removeSymbol(symbol);
    }
}

cxdata::GetQuotesReply *FxcmQuoteMaker::getQuotes(const cxdata::QuotesRequest &request)
{
    return QuoteMaker::getQuotes(request.symbols, request.fields);
}

// Callers recognise a missing bar by its timestamp of 0.
TACandle FxcmQuoteMaker::dailyBar(const QString &symbol) const
{
    return m_historicalOffer ? m_historicalOffer->dailyBar(symbol, 0) : TACandle();
}

void FxcmQuoteMaker::sendInitialDailyOpenQuoteUpdate(QString symbol)
{
    const TACandle bar = dailyBar(symbol);
    // Without a bar nothing is published yet; the open can still arrive later through
    // dailyOpenUpdated.
    if (bar.timestamp == 0.0)
        return;
    onDailyOpenUpdated(symbol, bar.open);
}

void FxcmQuoteMaker::onDailyOpenUpdated(const QString &symbol, double open)
{
    // Also covers the delayed first quote of a symbol whose subscribers have left in the meantime.
    if (!hasQuoteSubscribers(symbol))
        return;
    QuoteFieldSet changed;
    auto it = m_cache.find(symbol);
    if (it == m_cache.end()) {
        // Asking for the bid alone keeps refreshQuote from reading the daily bar, as the open is
        // already at hand. Bid, last and ask are filled in, and each counts as changed because no
        // listener has seen them.
        const Quote made = makeQuote(symbol, {QuoteField::Bid});
        for (auto field = made.values.cbegin(); field != made.values.cend(); ++field)
            changed.insert(field.key());
        it = m_cache.insert(symbol, made.values);
    }
    QuoteValues &values = it.value();
    if (!isSamePrice(open, number(values, QuoteField::ReferencePrice))) {
        changed.insert(QuoteField::ReferencePrice);
        values.insert(QuoteField::ReferencePrice, QuoteValue(open));
    }
    const double bid = number(values, QuoteField::Bid);
    // Both prices are needed: with a bid still at 0, the change would come out as the whole open
    // below zero.
    if (bid != 0.0 && open != 0.0) {
        const double change = bid - open;
        if (!isSamePrice(change, number(values, QuoteField::Change))) {
            changed << QuoteField::Change << QuoteField::ChangePercent;
            storeChange(values, change, bid);
        }
    }
    publish(Quote{symbol, values}, changed);
}

// Compares the update with the cached values field by field, so that changed names just what
// moved.
void FxcmQuoteMaker::onPriceUpdated(const cxdata::marketdata::PriceUpdate &priceUpdate)
{
    if (!hasQuoteSubscribers(priceUpdate.symbol))
        return;
    // Creates an empty entry for a new symbol. Its prices read as 0, so the first real bid and ask
    // count as changes.
    QuoteValues &values = m_cache[priceUpdate.symbol];
    QuoteFieldSet changed;
    if (!isSamePrice(priceUpdate.bid, number(values, QuoteField::Bid))) {
        // The last price follows the bid, as it does in refreshQuote.
        changed << QuoteField::Bid << QuoteField::Last;
        values.insert(QuoteField::Bid, QuoteValue(priceUpdate.bid));
        values.insert(QuoteField::Last, QuoteValue(priceUpdate.bid));
    }
    if (!isSamePrice(priceUpdate.ask, number(values, QuoteField::Ask))) {
        changed << QuoteField::Ask;
        values.insert(QuoteField::Ask, QuoteValue(priceUpdate.ask));
    }
    const double open = number(values, QuoteField::ReferencePrice);
    // Until the open is known the change is left out; onDailyOpenUpdated then works it out from
    // the bid cached here.
    if (open != 0.0) {
        const double change = priceUpdate.bid - open;
        if (!isSamePrice(change, number(values, QuoteField::Change))) {
            changed << QuoteField::Change << QuoteField::ChangePercent;
            storeChange(values, change, priceUpdate.bid);
        }
    }
    // Also when nothing changed: a quote panel takes it as a sign of life.
    publish(Quote{priceUpdate.symbol, values}, changed);
}

// Overwrites the prices in quote with those of the offer table. An unknown symbol or a missing
// facade leaves the quote as it came.
void FxcmQuoteMaker::refreshQuote(Quote &quote, const QVector<QuoteFieldId> &wanted) const
{
    IBrokerFacade *session = facade();
    if (!session)
        return;
    const OfferTableModel *offers = session->client()->tableModel()->offerTableModel();
    const int position = offers->findByInstrument(quote.symbol.toLatin1());
    if (position < 0)
        return;
    const Offer &offer = offers->records().at(position);
    quote.values.insert(QuoteField::Bid, QuoteValue(offer.bid));
    quote.values.insert(QuoteField::Last, QuoteValue(offer.bid));
    quote.values.insert(QuoteField::Ask, QuoteValue(offer.ask));

    const bool wantsChange = wanted.contains(QuoteField::ChangePercent) || wanted.contains(QuoteField::Change);
    // Spares the daily bar lookup when no wanted field depends on the open.
    if (!wantsChange && !wanted.contains(QuoteField::ReferencePrice))
        return;
    const TACandle bar = dailyBar(quote.symbol);
    double open = 0.0;
    if (bar.timestamp != 0.0) {
        quote.values.insert(QuoteField::ReferencePrice, QuoteValue(bar.open));
        open = bar.open;
    } else {
        // A quote copied from the cache may still hold an earlier open. One fresh from makeQuote
        // has none, so it gets no change.
        open = number(quote.values, QuoteField::ReferencePrice);
    }
    if (wantsChange && open != 0.0)
        storeChange(quote.values, offer.bid - open, offer.bid);
}

Quote FxcmQuoteMaker::makeQuote(const QString &symbol, const QVector<QuoteFieldId> &wanted) const
{
    Quote quote;
    quote.symbol = symbol;
    refreshQuote(quote, wanted);
    return quote;
}

void FxcmQuoteMaker::getQuotesImp(QPointer<cxdata::GetQuotesReply> reply)
{
    // The reply may have been deleted before its turn came.
    if (!reply)
        return;
    IBrokerFacade *session = facade();
    if (!session || !session->isTablesLoaded()) {
        // Finished without quotes, so the caller is not left waiting for tables that are not
        // loaded.
        reply->setFinished();
        return;
    }
    QStringList symbols = reply->symbols;
    // Sorting brings equal symbols together, which std::unique needs. Each symbol must appear
    // once, because removeOne below takes out a single entry and a duplicate would be answered
    // twice.
    std::sort(symbols.begin(), symbols.end());
    symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
    QVector<QuoteFieldId> wanted = reply->fields;
    std::sort(wanted.begin(), wanted.end());

    QVector<Quote> quotes;
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
        // Takes the symbol off the list, so that only symbols without cached values remain for the
        // second loop.
        if (!symbols.removeOne(it.key()))
            continue;
        Quote quote{it.key(), it.value()};
        refreshQuote(quote, wanted);
        quotes.append(quote);
    }
    for (const QString &symbol : qAsConst(symbols)) {
        // A symbol the offer table does not know still gets an entry, with its name and no values.
        // Cached symbols come first in the answer, so its order is not that of the request.
        if (!symbol.isEmpty())
            quotes.append(makeQuote(symbol, wanted));
    }
    // The quotes must be in place before setFinished tells the caller to read them.
    reply->quotes = quotes;
    reply->setFinished();
}

} // namespace forexconnect
} // namespace corvexa
