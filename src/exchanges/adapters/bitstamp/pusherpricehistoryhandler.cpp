/*
 * Serves feeds that run on a Pusher trade client. Users of a symbol are counted, and the count
 * together with the catalogue decides when the client is asked to open or close the pair's
 * channel. Trades reach the quote maker, whose updates are sent on as the handler's own signal,
 * while history requests become downloaders on the Cryptowatch client. A member has to hand over
 * its quote maker during construction, since the base starts without one.
 */
#include "exchanges/adapters/bitstamp/pusherpricehistoryhandler.h"

#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/pusher/pusher.h"

namespace bstamp {

PusherQuoteMaker::PusherQuoteMaker(QSharedPointer<kestal::Log> log, cxdata::IPriceHistoryHandler *handler,
                                   QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log))
{
}

PusherQuoteMaker::~PusherQuoteMaker() = default;

void PusherQuoteMaker::onTrade(const cxfeed::TradeRecord &trade)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(trade.symbol);
    // No quote is subscribed for this pair, for instance when only a chart uses its channel, so
    // the trade is dropped here.
    if (!quote)
        return;
    cxdata::marketdata::QuoteFieldSet changed;
    applyPrice(*quote, cxdata::marketdata::QuoteField::Last, trade.price, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

PusherPriceHistoryHandler::PusherPriceHistoryHandler(QSharedPointer<kestal::Log> log, PusherTradeClient *client,
        const QString &feedName, const QString &requestIdPrefix, const QString &logPrefix,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ExchangePriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent),
      m_client(client),
      m_cryptowatch(nullptr),
      m_requestIdPrefix(requestIdPrefix),
      m_logPrefix(logPrefix)
{
    setSupportedSides({QuotationSide::Last});
    m_cryptowatch = new cwch::CryptowatchQt(this);
    // The client has already stored its new state when it emits this, so both calls can read
    // connectionState() and see the new value.
    connect(m_client, &PusherTradeClient::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logWebSocketState();
    });
}

PusherPriceHistoryHandler::~PusherPriceHistoryHandler() = default;

void PusherPriceHistoryHandler::setQuoteMaker(PusherQuoteMaker *quoteMaker)
{
    m_quoteMaker = quoteMaker;
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
}

void PusherPriceHistoryHandler::setEndpoints(const cxdata::FeedEndpoints &endpoints)
{
    // An empty key counts as not given and keeps the one in use, whereas an empty cluster below is
    // passed on.
    if (endpoints.pusherKey && !endpoints.pusherKey->isEmpty())
        m_client->setApplicationKey(*endpoints.pusherKey);
    if (endpoints.pusherCluster)
        m_client->setCluster(*endpoints.pusherCluster);
    // A whole address of the service (ws:// or wss://) replaces its scheme, host and port, and
    // the cluster's host as well.
    const QUrl &address = endpoints.pusherAddress;
    // This has to come after the cluster setting above, because it clears the cluster again. An
    // address without a host changes nothing.
    if (!address.isEmpty() && !address.host().isEmpty()) {
        const bool secure = address.scheme() == QLatin1String("wss");
        m_client->pusher()->setScheme(address.scheme());
        m_client->pusher()->setHost(address.host());
        // The port written in the address wins; without one, wss gives 443 and any other scheme
        // gives 80.
        m_client->pusher()->setPort(address.port(secure ? 443 : 80));
        m_client->setCluster(QString());
    }
    cxdata::applyCryptowatchEndpoint(endpoints, m_cryptowatch);
}

bool PusherPriceHistoryHandler::isIntervalSupported(int seconds)
{
    // The chart's offer; Cryptowatch fails quarters and years with an interval error.
    switch (seconds) {
    // Bar lengths in seconds: 86400 is a day, 604800 a week, and the last three are 30, 90 and 365
    // days. Zero is accepted as well.
    case 0: case 60: case 120: case 180: case 240: case 300: case 360: case 600: case 720: case 900: case 1200:
    case 1800: case 3600: case 7200: case 10800: case 14400: case 21600: case 28800: case 43200: case 86400:
    case 604800: case 2592000: case 7776000: case 31536000:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *PusherPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void PusherPriceHistoryHandler::addSymbolUse(const QString &symbol)
{
    // A pair the catalogue does not know yet is only counted; its arrival subscribes it.
    if (m_channelCounts.add(symbol) && isKnownSymbol(symbol))
        m_client->subscribe(symbol);
}

void PusherPriceHistoryHandler::removeSymbolUse(const QString &symbol)
{
    // The pair may never have been subscribed because the catalogue did not know it; the client
    // then finds no channel to close and only notes the pair as unwanted.
    if (m_channelCounts.remove(symbol))
        m_client->unsubscribe(symbol);
}

void PusherPriceHistoryHandler::subscribeCountedSymbols()
{
    const QStringList pairs = m_channelCounts.keys();
    for (const QString &pair : pairs) {
        // Pairs that already have an open channel can be passed again, since the client's
        // subscribe returns early for them. Pairs still unknown stay counted for a later call.
        if (isKnownSymbol(pair))
            m_client->subscribe(pair);
    }
}

int PusherPriceHistoryHandler::connectionState() const
{
    // The number is that of PusherTradeClient::ConnectionState, so renumbering that enum changes
    // what the base class receives.
    return int(m_client->connectionState());
}

cxdata::AbstractCandleDownloader *PusherPriceHistoryHandler::createDownloader(
    const cxdata::SymbolHistorySource &source, const cxdata::PriceHistoryRequest &request)
{
    // Any other source yields no downloader, so the caller must be ready for null.
    if (source.dataFeed != QLatin1String("CRYPTOWATCH"))
        return nullptr;
    return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
}

QString PusherPriceHistoryHandler::nextRequestId()
{
    // The counter is raised first, so the ids of a handler with the prefix "bstamp_" run
    // "bstamp_1", "bstamp_2" and so on, unique within this handler.
    return m_requestIdPrefix + QString::number(++m_requestCounter);
}

void PusherPriceHistoryHandler::logWebSocketState()
{
    logInfo(tr("%1: WebSocket: %2").arg(m_logPrefix, connectionStateName(int(m_client->connectionState()))));
}

} // namespace bstamp
