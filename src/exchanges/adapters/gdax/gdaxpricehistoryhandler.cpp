/*
 * Turns GDAX's websocket tickers into price updates and quotes, and picks the downloader for a
 * history request. Use counts in two channel tables decide what is wanted, the catalogue decides
 * what may be sent, and one function does the sending while recording it in m_sentChannels.
 * Incoming tickers go through onTickers, which emits one batch of prices and then feeds the quote
 * maker, whose updates come back out as the handler's own signal. REST calls and request ids go
 * through the client passed in, while the websocket feed and the Cryptowatch client are created
 * here.
 */
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"

#include <QJsonArray>

#include <cmath>

#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/adapters/gdax/gdaxcandledownloader.h"
#include "exchanges/adapters/gdax/gdaxquotemaker.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketmessages.h"

namespace gdax {

// The quote maker is built in the initializer list with a handler that is still under
// construction, while the socket and Cryptowatch client follow in the body. Signals are connected
// only after all of them exist.
GdaxPriceHistoryHandler::GdaxPriceHistoryHandler(QSharedPointer<kestal::Log> log, Client *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ExchangePriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent),
      m_client(client),
      m_cryptowatch(nullptr),
      m_webSocketFeed(nullptr),
      m_quoteMaker(new GdaxQuoteMaker(client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    m_cryptowatch = new cwch::CryptowatchQt(this);
    m_webSocketFeed = new WebSocketFeed(this);
    // A direct connection runs onTickers inside the emit, in whichever thread emits, so the whole
    // batch is handled before tickerEvents returns.
    connect(m_webSocketFeed, &WebSocketFeed::tickerEvents, this, &GdaxPriceHistoryHandler::onTickers,
            Qt::DirectConnection);
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // The session state is brought up to date before the log line is written.
    connect(m_webSocketFeed, &WebSocketFeed::connectionStateChanged, this, [this](WebSocketFeed::ConnectionState newState) {
        updateChartSessionState();
        logWebSocketState(newState);
    });
}

GdaxPriceHistoryHandler::~GdaxPriceHistoryHandler() = default;

// Counts uses, not subscriptions: a product still waiting for the catalogue has a count too. A
// channel name other than the two gives 0.
int GdaxPriceHistoryHandler::channelCount(const QString &channel, const QString &product) const
{
    if (channel == QLatin1String(channels::Ticker))
        return m_tickerChannelCounts.count(product);
    if (channel == QLatin1String(channels::Heartbeat))
        return m_heartbeatChannelCounts.count(product);
    return 0;
}

bool GdaxPriceHistoryHandler::supportsRequestKind(int kind)
{
    return kind == 1;
}

void GdaxPriceHistoryHandler::setEndpoints(const cxdata::FeedEndpoints &endpoints)
{
    // An empty address leaves the one in use untouched. The REST client was passed in, so a new
    // base address also holds for its other users.
    if (!endpoints.rest.isEmpty())
        m_client->setRestBaseUrl(endpoints.rest.toString());
    if (!endpoints.webSocket.isEmpty())
        m_webSocketFeed->setUrl(endpoints.webSocket);
    cxdata::applyCryptowatchEndpoint(endpoints, m_cryptowatch);
}

// Only these exact lengths pass, from one minute to one day; 1800 seconds, for example, gives
// false.
bool GdaxPriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 300: case 900: case 3600: case 21600: case 86400:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *GdaxPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

// One use counts in both tables, and removeSymbolUse must mirror this exactly or the two channels
// drift apart.
void GdaxPriceHistoryHandler::addSymbolUse(const QString &symbol)
{
    updateChannelSubscription(m_tickerChannelCounts, channels::Ticker, symbol, true);
    updateChannelSubscription(m_heartbeatChannelCounts, channels::Heartbeat, symbol, true);
}

void GdaxPriceHistoryHandler::removeSymbolUse(const QString &symbol)
{
    updateChannelSubscription(m_tickerChannelCounts, channels::Ticker, symbol, false);
    updateChannelSubscription(m_heartbeatChannelCounts, channels::Heartbeat, symbol, false);
}

void GdaxPriceHistoryHandler::updateChannelSubscription(cxdata::SubscriptionCounts &table, const char *channel,
                                                        const QString &product, bool add)
{
    const QString channelName = QLatin1String(channel);
    if (add) {
        // A product the catalogue does not know yet is only counted; the catalogue's arrival
        // subscribes it.
        if (table.add(product) && isKnownSymbol(product))
            sendChannelChange(channelName, product, true);
    } else if (table.remove(product)) {
        // No catalogue check is needed here: sendChannelChange drops the unsubscribe of a product
        // that was counted but never sent.
        sendChannelChange(channelName, product, false);
    }
}

void GdaxPriceHistoryHandler::sendChannelChange(const QString &channel, const QString &product, bool subscribe)
{
    // The index operator creates an empty set on a channel's first use. The reference points into
    // the hash, so nothing may add another channel while it is held.
    QSet<QString> &sent = m_sentChannels[channel];
    if (subscribe) {
        if (sent.contains(product))
            return;
        // Recorded at sending, not at the exchange's answer. This set changes only in this
        // function, not when the connection drops, so a reconnect does not make the handler send
        // the subscription again.
        sent.insert(product);
        m_webSocketFeed->subscribe(channel, QJsonArray{product});
    } else if (sent.remove(product)) {
        m_webSocketFeed->unsubscribe(channel, QJsonArray{product});
    }
}

// May be called repeatedly: products already sent are skipped in sendChannelChange, so only those
// newly known to the catalogue go out.
void GdaxPriceHistoryHandler::subscribeCountedSymbols()
{
    const QStringList tickers = m_tickerChannelCounts.keys();
    for (const QString &product : tickers) {
        if (isKnownSymbol(product))
            sendChannelChange(QLatin1String(channels::Ticker), product, true);
    }
    const QStringList heartbeats = m_heartbeatChannelCounts.keys();
    for (const QString &product : heartbeats) {
        if (isKnownSymbol(product))
            sendChannelChange(QLatin1String(channels::Heartbeat), product, true);
    }
}

int GdaxPriceHistoryHandler::connectionState() const
{
    // The state travels as a plain number, which connectionStateName also takes for the log, so
    // the enum's values must keep matching what that function expects.
    return int(m_webSocketFeed->connectionState());
}

// The data feed's name must match exactly, and any other name gives null. Only the Cryptowatch
// downloader needs the exchange and symbol from the source; the GDAX one works from the request
// alone. The handler becomes the parent of either.
cxdata::AbstractCandleDownloader *GdaxPriceHistoryHandler::createDownloader(const cxdata::SymbolHistorySource &source,
                                                                          const cxdata::PriceHistoryRequest &request)
{
    if (source.dataFeed == QLatin1String("GDAX"))
        return new GdaxCandleDownloader(m_client, request, this);
    if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
        return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
    return nullptr;
}

QString GdaxPriceHistoryHandler::nextRequestId()
{
    // The ids come from the same client that cancelOtherRequest hands them back to.
    return m_client->nextRequestId();
}

void GdaxPriceHistoryHandler::cancelOtherRequest(const QString &requestId)
{
    m_client->cancelRequest(requestId);
}

void GdaxPriceHistoryHandler::aboutToWatchSymbol()
{
    // Only a disconnected socket is opened; in any other state a newly watched symbol leaves it
    // alone.
    if (m_webSocketFeed->connectionState() == WebSocketFeed::Disconnected)
        m_webSocketFeed->open();
}

void GdaxPriceHistoryHandler::onTickers(const QVector<TickerEvent> &tickers)
{
    // The worker's batch goes on as one batch of prices, then the quotes follow ticker by
    // ticker.
    QVector<cxdata::marketdata::PriceUpdate> prices;
    // Room for a trade and a bid/ask update per ticker: 3 tickers give at most 6 prices.
    prices.reserve(2 * tickers.size());
    for (const TickerEvent &ticker : tickers)
        appendPrices(ticker, &prices);
    if (!prices.isEmpty())
        emit pricesUpdated(this, prices);
    // Quotes do not depend on the price subscription or on the ticker having a time. The empty
    // time is harmless, as GdaxQuoteMaker::onTicker ignores that argument.
    for (const TickerEvent &ticker : tickers)
        m_quoteMaker->onTicker(ticker.product, QDateTime(), ticker);
}

void GdaxPriceHistoryHandler::onTicker(const TickerEvent &event)
{
    // A batch of one, so a single ticker keeps the same order of prices first, then quotes.
    onTickers({event});
}

void GdaxPriceHistoryHandler::appendPrices(const TickerEvent &event, QVector<cxdata::marketdata::PriceUpdate> *prices)
{
    // The worker converted the values; what it could not read is not a number.
    // A price update without its time would stand at 1970: only the quote board takes such a
    // ticker. Each form goes on its own, so an unusable trade price keeps the bid and ask.
    if (!event.hasTime || !hasPriceSubscription(event.product))
        return;
    if (!std::isnan(event.price)) {
        prices->append(cxdata::marketdata::PriceUpdate(event.product, event.price, event.minuteVolume, event.time,
                                                       cxdata::marketdata::QuoteDelayStatus::RealTime));
    }
    // Both sides are needed here: a ticker with a bid of 100 and an unreadable ask gives no
    // bid/ask update, while the quote maker still takes the bid alone.
    if (!std::isnan(event.bestBid) && !std::isnan(event.bestAsk)) {
        prices->append(cxdata::marketdata::PriceUpdate(event.product, event.bestBid, event.bestAsk, 0.0, event.time,
                                                       cxdata::marketdata::QuoteDelayStatus::None));
    }
}

void GdaxPriceHistoryHandler::logWebSocketState(WebSocketFeed::ConnectionState newState)
{
    logInfo(tr("GDAX: WebSocket: ") + connectionStateName(int(newState)));
}

} // namespace gdax
