/*
 * Turns subscriptions, quote owners and watch list entries into use hooks for the member, and
 * history requests into downloads. Live prices, quotes and the watch list each hold at most one
 * use of a symbol, so a member whose stream serves several of them has to count uses again. A
 * history request runs one downloader, kept under its request id until it finishes and is answered
 * by a single signal. The catalogue's announcement opens the feed: before it the session state
 * stays Disconnected and requests are refused.
 */
#include "exchanges/adapters/common/exchangepricehistoryhandler.h"

#include "core/log.h"
#include "exchanges/adapters/common/quotemaker.h"
#include "marketdata/abstractcandledownloader.h"

namespace cxdata {

bool SubscriptionCounts::add(const QString &key)
{
    // A missing key is inserted with 0, so the first add gives 1 and answers true; a second gives
    // 2 and answers false.
    int &count = m_counts[key];
    return ++count == 1;
}

bool SubscriptionCounts::remove(const QString &key)
{
    const auto it = m_counts.find(key);
    if (it == m_counts.end())
        return true;
    // The last user's entry is erased, not stored as 0, because contains() and keys() take
    // presence to mean use.
    if (it.value() <= 1) {
        m_counts.erase(it);
        return true;
    }
    --it.value();
    return false;
}

ExchangePriceHistoryHandler::ExchangePriceHistoryHandler(QSharedPointer<kestal::Log> log, const QString &feedName,
                                                         QSharedPointer<ISymbolRecordProvider> symbolRecordProvider,
                                                         QObject *parent)
    : IPriceHistoryHandler(parent),
      m_log(std::move(log)),
      m_symbolRecordProvider(std::move(symbolRecordProvider)),
      m_feedName(feedName)
{
    // Without a provider no announcement arrives, so the session state never leaves Disconnected.
    if (m_symbolRecordProvider) {
        connect(m_symbolRecordProvider.data(), &ISymbolRecordProvider::dataLoaded, this,
                &ExchangePriceHistoryHandler::onSymbolDataLoaded);
    }
}

ExchangePriceHistoryHandler::~ExchangePriceHistoryHandler() = default;

QString ExchangePriceHistoryHandler::connectionStateName(int state)
{
    switch (state) {
    case FeedDisconnected:
        return QStringLiteral("Disconnected");
    case FeedConnecting:
        return QStringLiteral("Connecting");
    case FeedDisconnecting:
        return QStringLiteral("Disconnecting");
    case FeedActive:
        return QStringLiteral("Active");
    case FeedReconnecting:
        return QStringLiteral("Reconnecting");
    default:
        return QString();
    }
}

bool ExchangePriceHistoryHandler::supportsRequestKind(int)
{
    return false;
}

QVector<InstrumentPrice> ExchangePriceHistoryHandler::getPrices(const QStringList &, qint64)
{
    return {};
}

GetQuotesReply *ExchangePriceHistoryHandler::getQuotes(const QuotesRequest &request)
{
    return quoteMaker()->getQuotes(request.symbols, request.fields);
}

QVector<InstrumentInfo> ExchangePriceHistoryHandler::getInstruments(const QStringList &)
{
    return {};
}

bool ExchangePriceHistoryHandler::getSymbolAttributes(const QString &symbol, marketdata::SymbolAttributes &attributes)
{
    const SymbolRecordPtr record =
        m_symbolRecordProvider ? m_symbolRecordProvider->symbolRecord(fx::DataFeed(m_feedName), symbol) : SymbolRecordPtr();
    // On false the caller's attributes are left untouched.
    if (!record)
        return false;
    attributes.timeZoneId = m_timeZoneId;
    attributes.supportedSides = m_supportedSides;
    attributes.tickValue = record->pipValue;
    attributes.pointValue = record->pipValue;
    attributes.priceScale = record->priceScale;
    attributes.dayStart = 0;
    attributes.weekStartDay = 1;
    attributes.tradesOnWeekends = true;
    attributes.dayStartsPreviousDay = false;
    return true;
}

QString ExchangePriceHistoryHandler::feedSymbol(const QString &typed)
{
    const SymbolRecordPtr record =
        m_symbolRecordProvider ? m_symbolRecordProvider->findSymbolRecord(fx::DataFeed(m_feedName), typed) : SymbolRecordPtr();
    return record ? record->symbol : QString();
}

bool ExchangePriceHistoryHandler::isBrokerFeed()
{
    return false;
}

QString ExchangePriceHistoryHandler::requestPriceHistory(const PriceHistoryRequest &request)
{
    // An empty id means refused: no signal follows, and nothing is queued for when the feed
    // connects.
    if (m_chartSessionState != session::ChartSessionState::Connected || !m_symbolRecordProvider)
        return QString();
    const SymbolRecordPtr record = m_symbolRecordProvider->symbolRecord(fx::DataFeed(m_feedName), request.symbol);
    if (!record)
        return QString();

    // The catalogue's order of sources decides; the first one this feed can use serves.
    AbstractCandleDownloader *downloader = nullptr;
    // The assignment inside the condition is intended. If the first source yields nullptr and the
    // second a downloader, the second serves and a third is not tried.
    for (const QSharedPointer<const SymbolHistorySource> &source : record->history) {
        if (source && (downloader = createDownloader(*source, request)))
            break;
    }
    if (!downloader)
        return QString();

    const QString requestId = nextRequestId();
    // Connecting and storing come before run(), so a downloader that finishes inside run() is
    // still found under its id. In that case the answering signal goes out before the caller has
    // received the id.
    connect(downloader, &AbstractCandleDownloader::finished, this,
            [this, requestId, downloader] { onDownloaderFinished(requestId, downloader); });
    m_pendingDownloads.insert(requestId, downloader);
    downloader->run();
    return requestId;
}

void ExchangePriceHistoryHandler::onDownloaderFinished(const QString &requestId, AbstractCandleDownloader *downloader)
{
    // A downloader reports once; the id is gone afterwards, so a stray second report of a
    // faulty source cannot answer a request twice.
    if (m_pendingDownloads.value(requestId) != downloader)
        return;
    // The id goes before the signals, so a slot that cancels it or reads the pending count already
    // sees the request as done.
    m_pendingDownloads.remove(requestId);
    if (downloader->errorKind() != AbstractCandleDownloader::NoError) {
        emit requestFailed(requestId, downloader->errorText());
    } else {
        PriceHistoryResponse response = downloader->response();
        // The response carries the handler's id, which is the one the caller knows, and offers no
        // continuation.
        response.requestId = requestId;
        response.continuationId.clear();
        emit requestFinished(response);
    }
    // This runs inside the downloader's own finished signal, so deletion has to wait for the event
    // loop; a direct delete would destroy the sender while it is emitting.
    downloader->deleteLater();
}

void ExchangePriceHistoryHandler::cancelRequest(const QString &requestId)
{
    // The entry stays after the abort and is dropped in onDownloaderFinished, so a cancelled
    // request counts as pending until its downloader reports finished.
    if (AbstractCandleDownloader *downloader = m_pendingDownloads.value(requestId)) {
        downloader->abort();
        return;
    }
    cancelOtherRequest(requestId);
}

void ExchangePriceHistoryHandler::cancelOtherRequest(const QString &)
{
}

session::ChartSessionState ExchangePriceHistoryHandler::chartSessionState()
{
    return m_chartSessionState;
}

void ExchangePriceHistoryHandler::subscribePrices(const QString &symbol)
{
    // Two charts on one symbol cause one addPriceUse; the first to leave changes only the count,
    // the second calls removePriceUse.
    if (m_priceSubscriptions.add(symbol))
        addPriceUse(symbol);
}

void ExchangePriceHistoryHandler::unsubscribePrices(const QString &symbol)
{
    if (m_priceSubscriptions.remove(symbol))
        removePriceUse(symbol);
}

void ExchangePriceHistoryHandler::subscribeQuotes(const QString &symbol, int ownerId)
{
    // Quote subscribers are counted in the quote maker, not here; an answer of 1 is taken as the
    // symbol's first and claims its single quote use.
    if (quoteMaker()->addQuoteSubscriber(symbol, ownerId) == 1)
        addSymbolUse(symbol);
}

void ExchangePriceHistoryHandler::unsubscribeQuotes(const QString &symbol, int ownerId)
{
    if (quoteMaker()->removeQuoteSubscriber(symbol, ownerId) == 0)
        removeSymbolUse(symbol);
}

void ExchangePriceHistoryHandler::unsubscribeAllQuotes(int ownerId)
{
    // Each emptied symbol gives back the one use its first quote subscriber claimed.
    const QStringList emptied = quoteMaker()->removeQuoteOwner(ownerId);
    for (const QString &symbol : emptied)
        removeSymbolUse(symbol);
}

QStringList ExchangePriceHistoryHandler::internalWatchlist()
{
    return m_internalWatchlist;
}

void ExchangePriceHistoryHandler::addToInternalWatchlist(const QString &symbol)
{
    // The hook runs ahead of the duplicate check, so it is also called for a symbol already on the
    // list.
    aboutToWatchSymbol();
    if (m_internalWatchlist.contains(symbol))
        return;
    m_internalWatchlist.append(symbol);
    emit internalWatchlistChanged(this, symbol, true);
    addSymbolUse(symbol);
}

void ExchangePriceHistoryHandler::removeFromInternalWatchlist(const QString &symbol)
{
    // A symbol that is not listed must stop here, or the call would release a use that quotes or
    // prices still hold.
    if (!m_internalWatchlist.removeOne(symbol))
        return;
    emit internalWatchlistChanged(this, symbol, false);
    removeSymbolUse(symbol);
}

bool ExchangePriceHistoryHandler::isKnownSymbol(const QString &symbol) const
{
    // Without a provider no symbol is known, so members that check this only count their
    // subscriptions.
    return m_symbolRecordProvider && m_symbolRecordProvider->symbolRecord(fx::DataFeed(m_feedName), symbol);
}

void ExchangePriceHistoryHandler::onSymbolDataLoaded(const QVector<fx::DataFeed> &dataFeeds)
{
    if (!dataFeeds.contains(fx::DataFeed(m_feedName)))
        return;
    // The flag must be set first, because updateChartSessionState reports Disconnected while it is
    // false. Listeners then hear of the state change before symbolListLoaded, by which time the
    // counted symbols have been subscribed.
    m_symbolsReady = true;
    updateChartSessionState();
    subscribeCountedSymbols();
    emit symbolListLoaded(this);
}

// Nothing here watches the client's connection, so a member has to call this whenever
// connectionState() changes.
void ExchangePriceHistoryHandler::updateChartSessionState()
{
    using session::ChartSessionState;
    // This value holds until the catalogue is ready, even if the socket is already active.
    ChartSessionState state = ChartSessionState::Disconnected;
    if (m_symbolsReady) {
        switch (connectionState()) {
        case FeedDisconnected:
            state = ChartSessionState::Disconnected;
            break;
        case FeedConnecting:
            state = ChartSessionState::Connecting;
            break;
        case FeedDisconnecting:
            state = ChartSessionState::Disconnecting;
            break;
        case FeedActive:
            state = ChartSessionState::Connected;
            break;
        case FeedReconnecting:
            state = ChartSessionState::Reconnecting;
            break;
        // A number outside the enumeration keeps the last announced state.
        default:
            return;
        }
    }
    if (state == m_chartSessionState)
        return;
    // The state is stored before the signal, so a slot that requests history on Connected is not
    // refused for the old state.
    m_chartSessionState = state;
    emit chartSessionStateChanged(this, state);
}

void ExchangePriceHistoryHandler::logInfo(const QString &message) const
{
    if (m_log)
        m_log->info(message);
}

} // namespace cxdata
