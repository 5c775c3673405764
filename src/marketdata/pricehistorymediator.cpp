/*
 * Looks up the handler for a feed name and forwards calls to it, then re-emits that handler's
 * signals under the feed name. Three maps carry this: feed to handler for outgoing calls, handler
 * to feed for live signals, and request id to handler for history answers. A feed must be
 * registered before it is used. Calls on a feed without a handler do nothing or return a neutral
 * value, and they are not repeated once a handler appears.
 */
#include "marketdata/pricehistorymediator.h"

#include <QMetaObject>

#include <limits>

#include "marketdata/marketdatametatypes.h"
#include "marketdata/priceupdatesubscriber.h"

namespace cxdata {
namespace marketdata {

PriceHistoryMediator::PriceHistoryMediator(QObject *parent)
    : IPriceHistoryMediator(parent)
{
    // Consumers connect to the mediator across threads; the records must be known by name.
    registerMarketDataMetaTypes();
}

PriceHistoryMediator::~PriceHistoryMediator() = default;

// Being direct, the connections run the mediator's slots on the emitting thread, and the maps have
// no lock, so handlers must emit on the thread that calls the mediator.
void PriceHistoryMediator::registerHandler(IPriceHistoryHandler *handler, const fx::DataFeed &dataFeed)
{
    if (!handler)
        return;

    // Read before the inserts below, which would make it true in every case. Qt::UniqueConnection
    // does not work for lambdas, so this flag is what keeps the destroyed connection from being
    // made twice.
    const bool known = m_feedsByHandler.contains(handler);
    // Registering one handler as A and then as B leaves both names routing calls to it, while its
    // live signals go out as B only, because the reverse map holds one feed per handler.
    m_handlersByFeed.insert(dataFeed, handler);
    m_feedsByHandler.insert(handler, dataFeed);

    // Direct: re-emission happens within the handler's own emit, with no copy queued.
    // Unique: a handler registered under a second name must not be re-emitted twice.
    const auto type = Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection);
    // The two request signals are matched by request id. The signals connected after them pass the
    // handler itself, from which the slots look up the feed.
    connect(handler, &IPriceHistoryHandler::requestFinished, this, &PriceHistoryMediator::onRequestFinished, type);
    connect(handler, &IPriceHistoryHandler::requestFailed, this, &PriceHistoryMediator::onRequestFailed, type);
    connect(handler, &IPriceHistoryHandler::chartSessionStateChanged, this,
            &PriceHistoryMediator::onHandlerChartSessionStateChanged, type);
    connect(handler, &IPriceHistoryHandler::symbolListLoaded, this, &PriceHistoryMediator::onHandlerSymbolListLoaded,
            type);
    connect(handler, &IPriceHistoryHandler::priceUpdated, this, &PriceHistoryMediator::onHandlerPriceUpdate, type);
    connect(handler, &IPriceHistoryHandler::pricesUpdated, this, &PriceHistoryMediator::onHandlerPricesUpdate, type);
    connect(handler, &IPriceHistoryHandler::quoteUpdated, this, &PriceHistoryMediator::onHandlerQuoteUpdate, type);
    connect(handler, &IPriceHistoryHandler::internalWatchlistChanged, this,
            &PriceHistoryMediator::onHandlerInternalWatchlistChanged, type);

    // The application keeps its handlers for its whole life, but a handler that goes away
    // earlier must not leave a dangling pointer behind in the maps.
    if (!known)
        connect(handler, &QObject::destroyed, this, [this, handler] { forgetHandler(handler); });
}

// The name is not checked against the registered feeds. Subscribers created earlier keep the
// default they read in their constructor.
void PriceHistoryMediator::setDefaultDataFeed(const fx::DataFeed &dataFeed)
{
    m_defaultDataFeed = dataFeed;
}

// Names come out in the map's key order, not in order of registration. A handler registered under
// two names contributes both.
QVector<fx::DataFeed> PriceHistoryMediator::dataFeeds()
{
    QVector<fx::DataFeed> feeds;
    feeds.reserve(m_handlersByFeed.size());
    for (auto it = m_handlersByFeed.cbegin(), end = m_handlersByFeed.cend(); it != end; ++it)
        feeds.append(it.key());
    return feeds;
}

fx::DataFeed PriceHistoryMediator::defaultDataFeed()
{
    return m_defaultDataFeed;
}

// Asks the default feed only; without a handler for it the result is empty.
QVector<cxdata::InstrumentPrice> PriceHistoryMediator::getPrices(const QStringList &names, qint64 since)
{
    IPriceHistoryHandler *handler = handlerFor(m_defaultDataFeed);
    return handler ? handler->getPrices(names, since) : QVector<cxdata::InstrumentPrice>();
}

// Nothing here gives the fallback reply a parent or deletes it.
cxdata::GetQuotesReply *PriceHistoryMediator::getQuotes(const fx::DataFeed &dataFeed,
                                                         const cxdata::QuotesRequest &request)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        return handler->getQuotes(request);

    // Answer like a real feed would: later, through the event loop.
    auto *reply = new GetQuotesReply(request);
    reply->error = QStringLiteral("Handler/provider not found");
    // Queued so that the caller has the pointer and can connect to the reply before it finishes.
    // The error is set first, so it can already be read at that point.
    QMetaObject::invokeMethod(reply, &GetQuotesReply::setFinished, Qt::QueuedConnection);
    return reply;
}

QVector<cxdata::InstrumentInfo> PriceHistoryMediator::getInstruments(const QStringList &names)
{
    IPriceHistoryHandler *handler = handlerFor(m_defaultDataFeed);
    return handler ? handler->getInstruments(names) : QVector<cxdata::InstrumentInfo>();
}

// Without a handler the result is false and attributes keeps what the caller passed in.
bool PriceHistoryMediator::getSymbolAttributes(const fx::DataFeed &dataFeed, const QString &symbol,
                                               cxdata::marketdata::SymbolAttributes &attributes)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler && handler->getSymbolAttributes(symbol, attributes);
}

// False also covers a feed with no handler, so it does not prove that the feed exists.
bool PriceHistoryMediator::isBrokerFeed(const fx::DataFeed &dataFeed)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler && handler->isBrokerFeed();
}

bool PriceHistoryMediator::isIntervalSupported(const fx::DataFeed &dataFeed, int seconds)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler && handler->isIntervalSupported(seconds);
}

QString PriceHistoryMediator::feedSymbol(const fx::DataFeed &dataFeed, const QString &typed)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler ? handler->feedSymbol(typed) : QString();
}

bool PriceHistoryMediator::isSymbolListLoaded(const fx::DataFeed &dataFeed)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler && handler->isSymbolListLoaded();
}

QString PriceHistoryMediator::requestPriceHistory(const cxdata::PriceHistoryRequest &request)
{
    return requestPriceHistory(m_defaultDataFeed, request);
}

// An empty id means no request is being tracked: either the feed has no handler or the handler
// returned no id.
QString PriceHistoryMediator::requestPriceHistory(const fx::DataFeed &dataFeed,
                                                  const cxdata::PriceHistoryRequest &request)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    if (!handler)
        return QString();
    // The id is recorded only after the handler returns it. A handler must therefore answer later,
    // not from inside this call, since onRequestFinished and onRequestFailed drop ids that are not
    // in the map.
    const QString requestId = handler->requestPriceHistory(request);
    if (!requestId.isEmpty())
        m_handlersByRequest.insert(requestId, handler);
    return requestId;
}

void PriceHistoryMediator::cancelRequest(const QString &requestId)
{
    // take() removes the entry before the handler is told, so an answer or failure emitted during
    // the cancel is no longer passed on. An unknown id gives null and nothing happens.
    IPriceHistoryHandler *handler = m_handlersByRequest.take(requestId);
    if (handler)
        handler->cancelRequest(requestId);
}

cxdata::session::ChartSessionState PriceHistoryMediator::chartSessionState(const fx::DataFeed &dataFeed)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler ? handler->chartSessionState() : session::ChartSessionState::Disconnected;
}

// The counter starts at 0, so the first id is 1. These numbers are separate from the string ids
// that handlers give to history requests.
int PriceHistoryMediator::createRequestId()
{
    // Wrap to 1 rather than overflow; ids stay positive.
    m_requestCounter = m_requestCounter == std::numeric_limits<int>::max() ? 1 : m_requestCounter + 1;
    return m_requestCounter;
}

void PriceHistoryMediator::subscribePrices(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->subscribePrices(symbol);
}

void PriceHistoryMediator::unsubscribePrices(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->unsubscribePrices(symbol);
}

// The constructor reads the default feed, and setSymbols then calls back into subscribePrices
// here, so the subscriptions exist before the pointer is returned. With a null parent the caller
// must delete the subscriber.
cxdata::marketdata::PriceUpdateSubscriber *PriceHistoryMediator::createPriceUpdateSubscriber(QObject *parent,
                                                                                             const QStringList &symbols)
{
    auto *subscriber = new PriceUpdateSubscriber(this, parent);
    subscriber->setSymbols(symbols);
    return subscriber;
}

// ownerId is handed through unchanged; the mediator keeps no record of who subscribed to what.
void PriceHistoryMediator::subscribeQuotes(const fx::DataFeed &dataFeed, const QString &symbol, int ownerId)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->subscribeQuotes(symbol, ownerId);
}

void PriceHistoryMediator::unsubscribeQuotes(const fx::DataFeed &dataFeed, const QString &symbol, int ownerId)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->unsubscribeQuotes(symbol, ownerId);
}

void PriceHistoryMediator::unsubscribeAllQuotes(const fx::DataFeed &dataFeed, int ownerId)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->unsubscribeAllQuotes(ownerId);
}

QStringList PriceHistoryMediator::internalWatchlist(const fx::DataFeed &dataFeed)
{
    IPriceHistoryHandler *handler = handlerFor(dataFeed);
    return handler ? handler->internalWatchlist() : QStringList();
}

void PriceHistoryMediator::addToInternalWatchlist(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->addToInternalWatchlist(symbol);
}

void PriceHistoryMediator::removeFromInternalWatchlist(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (IPriceHistoryHandler *handler = handlerFor(dataFeed))
        handler->removeFromInternalWatchlist(symbol);
}

void PriceHistoryMediator::onRequestFinished(const cxdata::PriceHistoryResponse &response)
{
    // Unknown, cancelled or already answered ids end here.
    const auto it = m_handlersByRequest.find(response.requestId);
    if (it == m_handlersByRequest.end())
        return;
    IPriceHistoryHandler *handler = it.value();
    // The map is updated before the emit, so a slot that cancels or starts requests sees the final
    // state. If answer "a" names continuation "b", the entry moves from "a" to "b": a second
    // answer for "a" is dropped, while "b" can be cancelled or answered.
    m_handlersByRequest.erase(it);
    if (!response.continuationId.isEmpty())
        m_handlersByRequest.insert(response.continuationId, handler);
    emit requestFinished(response);
}

// A failure ends the request, so a later answer or second failure with the same id is dropped.
void PriceHistoryMediator::onRequestFailed(const QString &requestId, const QString &error)
{
    if (m_handlersByRequest.remove(requestId) > 0)
        emit requestFailed(requestId, error);
}

void PriceHistoryMediator::onHandlerChartSessionStateChanged(IPriceHistoryHandler *handler,
                                                             session::ChartSessionState state)
{
    if (const fx::DataFeed *feed = feedOf(handler))
        emit chartSessionStateChanged(*feed, state);
}

void PriceHistoryMediator::onHandlerSymbolListLoaded(IPriceHistoryHandler *handler)
{
    if (const fx::DataFeed *feed = feedOf(handler))
        emit symbolListLoaded(*feed);
}

void PriceHistoryMediator::onHandlerPriceUpdate(IPriceHistoryHandler *handler, const marketdata::PriceUpdate &priceUpdate)
{
    // The hot path: one map lookup, the record is passed on by reference.
    const fx::DataFeed *feed = feedOf(handler);
    if (!feed)
        return;
    if (m_singleBatchInUse) {
        // A reader's slot led to another price: the reused batch is still being delivered.
        emit pricesUpdated(*feed, QVector<PriceUpdate>{priceUpdate});
    } else {
        // Marks the shared batch as taken while slots run. If price P1 leads a slot to trigger P2,
        // P2 travels in a vector of its own; writing it into the shared batch would change P1 for
        // the readers still to be called.
        m_singleBatchInUse = true;
        if (m_singleBatch.size() != 1)
            m_singleBatch.resize(1);
        // If a reader kept a copy of the last batch, this non-const access detaches first, so the
        // kept copy does not change.
        m_singleBatch[0] = priceUpdate;
        emit pricesUpdated(*feed, m_singleBatch);
        m_singleBatchInUse = false;
    }
    // Each price goes out through both signals, batch first, so a consumer should connect to one
    // of them or it handles the price twice.
    emit priceUpdated(*feed, priceUpdate);
}

void PriceHistoryMediator::onHandlerPricesUpdate(IPriceHistoryHandler *handler,
                                                 const QVector<cxdata::marketdata::PriceUpdate> &priceUpdates)
{
    const fx::DataFeed *feed = feedOf(handler);
    if (!feed || priceUpdates.isEmpty())
        return;
    // A batch of three prices gives one pricesUpdated and then three priceUpdated in batch order.
    // An empty batch emits nothing.
    emit pricesUpdated(*feed, priceUpdates);
    for (const PriceUpdate &update : priceUpdates)
        emit priceUpdated(*feed, update);
}

void PriceHistoryMediator::onHandlerQuoteUpdate(IPriceHistoryHandler *handler,
                                                const cxdata::marketdata::QuoteUpdate &quote)
{
    if (const fx::DataFeed *feed = feedOf(handler))
        emit quoteUpdated(*feed, quote);
}

void PriceHistoryMediator::onHandlerInternalWatchlistChanged(IPriceHistoryHandler *handler, const QString &instrument,
                                                             bool subscribed)
{
    if (const fx::DataFeed *feed = feedOf(handler))
        emit internalWatchlistChanged(*feed, instrument, subscribed);
}

// value() does not insert, so asking for an unknown feed leaves the map as it was.
IPriceHistoryHandler *PriceHistoryMediator::handlerFor(const fx::DataFeed &dataFeed) const
{
    return m_handlersByFeed.value(dataFeed, nullptr);
}

// Also null when the recorded feed name is empty, in which case the handler's live signals are not
// passed on.
const fx::DataFeed *PriceHistoryMediator::feedOf(IPriceHistoryHandler *handler) const
{
    // A pointer into the map: entries are only removed when their handler is destroyed,
    // which cannot happen while that handler is emitting.
    const auto it = m_feedsByHandler.constFind(handler);
    if (it == m_feedsByHandler.cend() || it->isEmpty())
        return nullptr;
    return &it.value();
}

// The other two maps are searched by value, as one handler may serve several feeds and have
// several requests open. Those requests are dropped without a requestFailed.
void PriceHistoryMediator::forgetHandler(IPriceHistoryHandler *handler)
{
    // Only the address is used: the object is already being destroyed.
    m_feedsByHandler.remove(handler);
    for (auto it = m_handlersByFeed.begin(); it != m_handlersByFeed.end();) {
        // erase() returns the next entry, so the iterator advances only in the other branch.
        if (it.value() == handler)
            it = m_handlersByFeed.erase(it);
        else
            ++it;
    }
    for (auto it = m_handlersByRequest.begin(); it != m_handlersByRequest.end();) {
        if (it.value() == handler)
            it = m_handlersByRequest.erase(it);
        else
            ++it;
    }
}

} // namespace marketdata
} // namespace cxdata
