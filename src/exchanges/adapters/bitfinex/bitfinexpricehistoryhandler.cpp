/*
 * Runs a feed of the Bitfinex protocol on two channels per symbol, trades and tickers, both
 * reached through the client. Batches of trades become prices; each ticker goes to the quote maker
 * first and then, with its batch, to publishTickers(). When a channel is opened or closed is
 * decided in the base class, which calls the subscribe and unsubscribe methods here. History comes
 * from the exchange's candles or from Cryptowatch, depending on the source.
 */
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"

#include <cmath>

#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"
#include "exchanges/adapters/bitfinex/bitfinexquotemaker.h"
#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"

namespace bfnx {

BitfinexPriceHistoryHandler::BitfinexPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ChannelPriceHistoryHandler(log, feedName, std::move(symbolRecordProvider), parent),
      m_client(client),
      m_cryptowatch(nullptr),
      m_quoteMaker(new BitfinexQuoteMaker(log, client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    m_cryptowatch = new cwch::CryptowatchQt(this);
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // A batch of trades gives one batch of prices, and so does a batch of tickers, which the
    // client hands on after the quote maker took each of its tickers.
    connect(m_client, &BitfinexApiClient::tradeEvents, this, &BitfinexPriceHistoryHandler::publishTradeRecords);
    // The quote maker listens to the single tickers and the handler to the batch. As the client
    // emits the batch last, the quotes of a batch are up to date before its prices go out.
    connect(m_client, &BitfinexApiClient::tickerEvent, m_quoteMaker, &BitfinexQuoteMaker::onTicker);
    connect(m_client, &BitfinexApiClient::tickerEvents, this, &BitfinexPriceHistoryHandler::publishTickers);
    // Both calls work from the present state, so the new and old state carried by the signal are
    // not taken.
    connect(m_client, &BitfinexApiClient::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logWebSocketState();
    });
}

BitfinexPriceHistoryHandler::~BitfinexPriceHistoryHandler() = default;

void BitfinexPriceHistoryHandler::setEndpoints(const cxdata::FeedEndpoints &endpoints)
{
    // Empty addresses are skipped, so a partly filled set of endpoints leaves the other addresses
    // as they are.
    if (!endpoints.rest.isEmpty())
        m_client->setRestBaseUrl(endpoints.rest.toString());
    if (!endpoints.webSocket.isEmpty())
        m_client->setWebSocketUrl(endpoints.webSocket);
    cxdata::applyCryptowatchEndpoint(endpoints, m_cryptowatch);
}

bool BitfinexPriceHistoryHandler::isIntervalSupported(int seconds)
{
    // Only exact values count: 10800, three hours, is in the list, while 7200, two hours, is not.
    // The downloader's code table is kept elsewhere, so a change to this list does not reach it.
    switch (seconds) {
    case 0: case 60: case 300: case 900: case 1800: case 3600: case 10800: case 21600: case 43200: case 86400:
    case 604800: case 2592000:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *BitfinexPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

// The four channel methods keep no count of their own: each call goes straight to the client, so
// the base class has to pair subscribing with unsubscribing.
void BitfinexPriceHistoryHandler::subscribeTradesChannel(const QString &symbol)
{
    m_client->subscribeTrades(symbol);
}

void BitfinexPriceHistoryHandler::unsubscribeTradesChannel(const QString &symbol)
{
    m_client->unsubscribeTrades(symbol);
}

void BitfinexPriceHistoryHandler::subscribeTickerChannel(const QString &symbol)
{
    m_client->subscribeTicker(symbol);
}

void BitfinexPriceHistoryHandler::unsubscribeTickerChannel(const QString &symbol)
{
    m_client->unsubscribeTicker(symbol);
}

int BitfinexPriceHistoryHandler::connectionState() const
{
    // The state travels as a plain int because each exchange has its own enumeration;
    // logWebSocketState() casts it the same way for its name.
    return int(m_client->connectionState());
}

cxdata::AbstractCandleDownloader *BitfinexPriceHistoryHandler::createDownloader(
    const cxdata::SymbolHistorySource &source, const cxdata::PriceHistoryRequest &request)
{
    // Compared with the client's name and not with a fixed text, so the same handler serves
    // BITFINEX and ETHFINEX. A record naming the other feed of the two gets no downloader from
    // this one.
    if (source.dataFeed == m_client->feedName())
        return new BitfinexCandleDownloader(log(), m_client, request, this);
    if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
        return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
    return nullptr;
}

QString BitfinexPriceHistoryHandler::nextRequestId()
{
    // Raised before use, so the first id is "bfnx_1".
    return QStringLiteral("bfnx_") + QString::number(++m_requestCounter);
}

// Takes a batch in order and sends at most one signal for it. A subscribed ticker with bid 100,
// ask 101 and last 100.5 gives two updates; with a last of 0 it gives only the one for bid and
// ask.
void BitfinexPriceHistoryHandler::publishTickers(const QVector<TickerEvent> &tickers)
{
    // Each ticker gives its best bid and ask, then its last price, a field of its own: the bid
    // is never passed off as the last trade. Both stand at the time the worker read the
    // ticker, which carries none of its own.
    QVector<cxdata::marketdata::PriceUpdate> prices;
    // Two per ticker is the most that can be added, so the vector does not grow in the loop.
    prices.reserve(2 * tickers.size());
    for (const TickerEvent &ticker : tickers) {
        // A bid or ask that is not finite drops the whole ticker, its last price included. Tickers
        // of symbols without a price subscription are left out too, as the channel may be open for
        // quotes alone.
        if (!hasPriceSubscription(ticker.symbol) || !std::isfinite(ticker.bid) || !std::isfinite(ticker.ask))
            continue;
        prices.append(cxdata::marketdata::PriceUpdate(ticker.symbol, ticker.bid, ticker.ask, 0.0, ticker.time,
                                                      cxdata::marketdata::QuoteDelayStatus::RealTime));
        // Zero, negative and non-finite values are not published as a last price; the bid and ask
        // added above still stand.
        if (ticker.last > 0.0 && std::isfinite(ticker.last)) {
            prices.append(cxdata::marketdata::PriceUpdate(ticker.symbol, ticker.last, 0.0, ticker.time,
                                                          cxdata::marketdata::QuoteDelayStatus::RealTime));
        }
    }
    // When every ticker was left out, listeners get no signal instead of an empty batch.
    if (!prices.isEmpty())
        emit pricesUpdated(this, prices);
}

void BitfinexPriceHistoryHandler::logWebSocketState()
{
    logInfo(tr("BITFINEX: WebSocket: %1").arg(connectionStateName(int(m_client->connectionState()))));
}

} // namespace bfnx
