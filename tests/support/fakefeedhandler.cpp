/*
 * Plays a price feed whose answers and live data the test controls. An accepted history request
 * gets an id and waits in m_pending until it is finished, failed or cancelled. The test ends it
 * directly, or answer() builds the response with the responder, either from a timer or from
 * answerPendingRequests(). Pushed prices and quotes are emitted without a look at the
 * subscriptions, which are kept only for the test to inspect.
 */
#include "support/fakefeedhandler.h"

#include <QMetaObject>
#include <QTimer>

FakeFeedHandler::FakeFeedHandler(const fx::DataFeed &feed, QObject *parent)
    : cxdata::IPriceHistoryHandler(parent), m_feed(feed)
{
}

FakeFeedHandler::~FakeFeedHandler() = default;

void FakeFeedHandler::setChartSessionState(cxdata::session::ChartSessionState state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that asks for the state gets the new one. Pending
    // requests are left as they are.
    m_state = state;
    emit chartSessionStateChanged(this, state);
}

void FakeFeedHandler::setSymbolAttributes(const QString &symbol, const cxdata::marketdata::SymbolAttributes &attributes)
{
    m_attributes.insert(symbol, attributes);
}

// The mode is read when a request arrives, so requests already pending are not scheduled by a
// switch to Later. The responder is read when the answer is made, so a replacement also serves
// requests accepted earlier.
void FakeFeedHandler::setResponder(Responder responder, AnswerMode mode)
{
    m_responder = std::move(responder);
    m_answerMode = mode;
}

// The id is not checked, so a test can also send an answer for a request that was cancelled. It
// leaves the pending list before the signal, so slots no longer see it as pending.
void FakeFeedHandler::finishRequest(const cxdata::PriceHistoryResponse &response)
{
    m_pending.removeAll(response.requestId);
    emit requestFinished(response);
}

void FakeFeedHandler::finishRequest(const QString &requestId, const TACandles &samples, const QString &continuationId)
{
    cxdata::PriceHistoryResponse response;
    response.requestId = requestId;
    response.samples = samples;
    response.continuationId = continuationId;
    finishRequest(response);
}

void FakeFeedHandler::failRequest(const QString &requestId, const QString &error)
{
    m_pending.removeAll(requestId);
    emit requestFailed(requestId, error);
}

void FakeFeedHandler::answerPendingRequests()
{
    // Works on a copy, because each answer removes its id from m_pending and a slot may make new
    // requests. Those wait for the next call.
    const QStringList pending = m_pending;
    for (const QString &id : pending)
        answer(id);
}

void FakeFeedHandler::answer(const QString &requestId)
{
    // The request may have been cancelled or finished before its timer fires, or by a slot during
    // answerPendingRequests(). It is then skipped, which keeps it from being answered twice.
    if (!m_responder || !m_pending.contains(requestId))
        return;
    for (const Request &entry : qAsConst(m_requests)) {
        if (entry.id == requestId) {
            cxdata::PriceHistoryResponse response = m_responder(entry.request);
            // Overwrites whatever id the responder set, so the responder need not know it.
            response.requestId = requestId;
            finishRequest(response);
            // Must leave the loop here: a slot of requestFinished may have made a new request, and
            // the append to m_requests can invalidate the loop's iterators.
            return;
        }
    }
}

void FakeFeedHandler::pushPrice(const cxdata::marketdata::PriceUpdate &update)
{
    emit priceUpdated(this, update);
}

void FakeFeedHandler::pushPrices(const QVector<cxdata::marketdata::PriceUpdate> &updates)
{
    emit pricesUpdated(this, updates);
}

void FakeFeedHandler::pushQuote(const cxdata::marketdata::QuoteUpdate &quote)
{
    emit quoteUpdated(this, quote);
}

// Counts subscriptions, not symbols: two for one symbol and one for another give 3.
int FakeFeedHandler::totalPriceSubscriptions() const
{
    int total = 0;
    for (const int count : m_priceSubscriptions)
        total += count;
    return total;
}

bool FakeFeedHandler::supportsRequestKind(int kind)
{
    record(QStringLiteral("supportsRequestKind %1").arg(kind));
    return false;
}

bool FakeFeedHandler::isIntervalSupported(int seconds)
{
    record(QStringLiteral("isIntervalSupported %1").arg(seconds));
    return seconds != 0 || m_servesTicks;
}

QVector<cxdata::InstrumentPrice> FakeFeedHandler::getPrices(const QStringList &names, qint64 since)
{
    record(QStringLiteral("getPrices %1 %2").arg(names.join(QLatin1Char(','))).arg(since));
    // The whole list is returned whatever names and time were asked for; those only show up in the
    // log.
    return m_prices;
}

cxdata::GetQuotesReply *FakeFeedHandler::getQuotes(const cxdata::QuotesRequest &request)
{
    record(QStringLiteral("getQuotes %1").arg(request.symbols.join(QLatin1Char(','))));
    auto *reply = new cxdata::GetQuotesReply(request);
    // Answered through the event loop like a real feed, from the quotes held now; dropped
    // with the reply if the asker deletes it first.
    const QHash<QString, cxdata::marketdata::Quote> quotes = m_quotes;
    QMetaObject::invokeMethod(
        reply,
        [reply, quotes] {
            for (const QString &symbol : qAsConst(reply->symbols)) {
                const auto it = quotes.constFind(symbol);
                // Symbols without a quote are left out, so a request for three symbols of which
                // two have quotes gets two, in the order asked.
                if (it != quotes.cend())
                    reply->quotes.append(*it);
            }
            reply->setFinished();
        },
        Qt::QueuedConnection);
    return reply;
}

QVector<cxdata::InstrumentInfo> FakeFeedHandler::getInstruments(const QStringList &names)
{
    record(QStringLiteral("getInstruments %1").arg(names.join(QLatin1Char(','))));
    return m_instruments;
}

bool FakeFeedHandler::getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes)
{
    record(QStringLiteral("getSymbolAttributes %1").arg(symbol));
    const auto it = m_attributes.constFind(symbol);
    // For an unknown symbol the caller's attributes are left untouched.
    if (it == m_attributes.cend())
        return false;
    attributes = *it;
    return true;
}

QString FakeFeedHandler::feedSymbol(const QString &typed)
{
    record(QStringLiteral("feedSymbol %1").arg(typed));
    // An exact match wins over one in another letter case. Should several keys differ from the
    // text only in case, the hash order decides which is returned.
    if (m_attributes.contains(typed))
        return typed;
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        if (it.key().compare(typed, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return QString();
}

bool FakeFeedHandler::isSymbolListLoaded()
{
    // While unset (-1) the interface's own version decides; 1 and 0 fix the answer.
    return m_symbolListLoaded < 0 ? IPriceHistoryHandler::isSymbolListLoaded() : m_symbolListLoaded == 1;
}

bool FakeFeedHandler::isBrokerFeed()
{
    record(QStringLiteral("isBrokerFeed"));
    return m_brokerFeed;
}

// A refused request is kept in m_requests with an empty id and does not advance the counter:
// accepted, refused, accepted gives test_1, an empty id and test_2.
QString FakeFeedHandler::requestPriceHistory(const cxdata::PriceHistoryRequest &request)
{
    record(QStringLiteral("requestPriceHistory %1 %2").arg(request.symbol, request.interval));
    QString id;
    // Reads m_state directly, since chartSessionState() would add a line to the log.
    if (!m_refuseRequests && m_state == cxdata::session::ChartSessionState::Connected) {
        id = QStringLiteral("%1_%2").arg(m_feed.name().toLower()).arg(++m_counter);
        m_pending.append(id);
        // The zero timer lets the caller receive the id before the answer comes, and lets the
        // request reach m_requests, where answer() looks it up. With this as context, the call is
        // dropped if the handler is destroyed first.
        if (m_responder && m_answerMode == AnswerMode::Later)
            QTimer::singleShot(0, this, [this, id] { answer(id); });
    }
    m_requests.append(Request{id, request});
    return id;
}

// Emits nothing. The id is noted as cancelled even if it was not pending.
void FakeFeedHandler::cancelRequest(const QString &requestId)
{
    record(QStringLiteral("cancelRequest %1").arg(requestId));
    m_cancelled.append(requestId);
    m_pending.removeAll(requestId);
}

cxdata::session::ChartSessionState FakeFeedHandler::chartSessionState()
{
    record(QStringLiteral("chartSessionState"));
    return m_state;
}

void FakeFeedHandler::subscribePrices(const QString &symbol)
{
    record(QStringLiteral("subscribePrices %1").arg(symbol));
    ++m_priceSubscriptions[symbol];
}

void FakeFeedHandler::unsubscribePrices(const QString &symbol)
{
    record(QStringLiteral("unsubscribePrices %1").arg(symbol));
    const auto it = m_priceSubscriptions.find(symbol);
    if (it == m_priceSubscriptions.end())
        return;
    // Subscriptions are counted, so two need two unsubscribes. The entry goes at zero, and a
    // surplus unsubscribe finds none and is ignored.
    if (--it.value() <= 0)
        m_priceSubscriptions.erase(it);
}

void FakeFeedHandler::subscribeQuotes(const QString &symbol, int ownerId)
{
    record(QStringLiteral("subscribeQuotes %1 %2").arg(symbol).arg(ownerId));
    // Owners form a set, unlike the price counts: subscribing twice with one id is undone by a
    // single unsubscribe.
    m_quoteOwners[symbol].insert(ownerId);
}

void FakeFeedHandler::unsubscribeQuotes(const QString &symbol, int ownerId)
{
    record(QStringLiteral("unsubscribeQuotes %1 %2").arg(symbol).arg(ownerId));
    const auto it = m_quoteOwners.find(symbol);
    if (it == m_quoteOwners.end())
        return;
    it->remove(ownerId);
    if (it->isEmpty())
        m_quoteOwners.erase(it);
}

void FakeFeedHandler::unsubscribeAllQuotes(int ownerId)
{
    record(QStringLiteral("unsubscribeAllQuotes %1").arg(ownerId));
    for (auto it = m_quoteOwners.begin(); it != m_quoteOwners.end();) {
        it->remove(ownerId);
        // Erasing invalidates the iterator, so the step uses the one erase() returns; the loop
        // header therefore has no increment.
        it = it->isEmpty() ? m_quoteOwners.erase(it) : std::next(it);
    }
}

QStringList FakeFeedHandler::internalWatchlist()
{
    record(QStringLiteral("internalWatchlist"));
    return m_watchlist;
}

void FakeFeedHandler::addToInternalWatchlist(const QString &symbol)
{
    record(QStringLiteral("addToInternalWatchlist %1").arg(symbol));
    // A symbol already listed is not added again and sends no signal.
    if (m_watchlist.contains(symbol))
        return;
    m_watchlist.append(symbol);
    emit internalWatchlistChanged(this, symbol, true);
}

void FakeFeedHandler::removeFromInternalWatchlist(const QString &symbol)
{
    record(QStringLiteral("removeFromInternalWatchlist %1").arg(symbol));
    if (m_watchlist.removeAll(symbol) > 0)
        emit internalWatchlistChanged(this, symbol, false);
}
