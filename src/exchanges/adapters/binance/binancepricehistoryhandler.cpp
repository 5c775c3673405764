/*
 * Runs the BINANCE feed on one trade stream per symbol and picks the source of its history. Uses
 * of a symbol are counted, and the counts decide when its stream is subscribed and let go. Batches
 * of trades come from BinanceQt into publishTrades(), which serves the prices first and then the
 * quote maker, whose updates are sent on as the handler's own signal. Symbols still unknown when
 * they are first used stay counted until subscribeCountedSymbols() takes them up.
 */
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"

#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancecandledownloader.h"
#include "exchanges/adapters/binance/binancequotemaker.h"
#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"

namespace bncq {

BinancePriceHistoryHandler::BinancePriceHistoryHandler(QSharedPointer<kestal::Log> log, BinanceApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ExchangePriceHistoryHandler(log, feedName, std::move(symbolRecordProvider), parent),
      m_client(client),
      m_cryptowatch(nullptr),
      m_binance(new BinanceQt(this)),
      m_quoteMaker(new BinanceQuoteMaker(log, client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    m_cryptowatch = new cwch::CryptowatchQt(this);
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // A batch of trades gives its price updates before its quote updates.
    connect(m_binance, &BinanceQt::tradeEvents, this, &BinancePriceHistoryHandler::publishTrades);
    // The signal's arguments are not needed: logWebSocketState() asks the stream for its state
    // itself.
    connect(m_binance, &BinanceQt::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logWebSocketState();
    });
}

BinancePriceHistoryHandler::~BinancePriceHistoryHandler() = default;

void BinancePriceHistoryHandler::setEndpoints(const cxdata::FeedEndpoints &endpoints)
{
    // An empty address changes nothing, so a feed with only one of the two configured keeps the
    // present value of the other.
    if (!endpoints.rest.isEmpty())
        m_client->setRestBaseUrl(endpoints.rest.toString());
    if (!endpoints.webSocket.isEmpty())
        m_binance->setUrl(endpoints.webSocket);
    cxdata::applyCryptowatchEndpoint(endpoints, m_cryptowatch);
}

bool BinancePriceHistoryHandler::isIntervalSupported(int seconds)
{
    // Seconds must match an entry exactly: 180 is accepted, 120 is not, and the longest, 2592000,
    // is 30 days of 86400. This list is separate from the code table the downloader uses, so a new
    // interval has to be considered in both places.
    switch (seconds) {
    case 0: case 60: case 180: case 300: case 900: case 1800: case 3600: case 7200: case 14400: case 21600:
    case 28800: case 43200: case 86400: case 604800: case 2592000:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *BinancePriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void BinancePriceHistoryHandler::addSymbolUse(const QString &symbol)
{
    // The count is taken first, whatever the catalogue says: with the two tests swapped, an
    // unknown symbol would not be counted and subscribeCountedSymbols() could not find it later.
    if (m_tradesChannelCounts.add(symbol) && isKnownSymbol(symbol))
        m_binance->subscribeTrades(symbol);
}

void BinancePriceHistoryHandler::removeSymbolUse(const QString &symbol)
{
    // Other users may still need the stream, so it is let go only when remove() reports that the
    // symbol's last use has ended. With two uses, the first removal returns here and the second
    // goes on to unsubscribe.
    if (!m_tradesChannelCounts.remove(symbol))
        return;
    m_binance->unsubscribeTrades(symbol);
    // A stream let go of reports nothing more; the feed's state follows the streams left.
    updateChartSessionState();
}

// Goes over every counted symbol, not just those that were unknown before, so subscribeTrades()
// can be called here for a symbol that was already subscribed in addSymbolUse().
void BinancePriceHistoryHandler::subscribeCountedSymbols()
{
    const QStringList symbols = m_tradesChannelCounts.keys();
    for (const QString &symbol : symbols) {
        if (isKnownSymbol(symbol))
            m_binance->subscribeTrades(symbol);
    }
}

int BinancePriceHistoryHandler::connectionState() const
{
    return int(m_binance->connectionState());
}

// The source's feed name selects the downloader. The exchange's own klines are asked for with the
// symbol of the request, Cryptowatch with the exchange and symbol of the source. Null means that
// this handler cannot serve the source.
cxdata::AbstractCandleDownloader *BinancePriceHistoryHandler::createDownloader(
    const cxdata::SymbolHistorySource &source, const cxdata::PriceHistoryRequest &request)
{
    if (source.dataFeed == QLatin1String("BINANCE"))
        return new BinanceCandleDownloader(log(), m_client, request, this);
    if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
        return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
    return nullptr;
}

QString BinancePriceHistoryHandler::nextRequestId()
{
    // The counter is raised before use, so the first id is "binance_1" and no number comes twice
    // within one handler.
    return QStringLiteral("binance_") + QString::number(++m_requestCounter);
}

void BinancePriceHistoryHandler::publishTrades(const QString &symbol, const QVector<TradeEvent> &trades)
{
    // tradePrice() is the test for a usable price here and in the quote maker alike, so both paths
    // refuse the same trades.
    publishSymbolTrades(symbol, trades, &tradePrice, &TradeEvent::time);
    for (const TradeEvent &trade : trades)
        m_quoteMaker->onTrade(symbol, trade);
}

void BinancePriceHistoryHandler::logWebSocketState()
{
    logInfo(tr("BINANCE: WebSocket: %1").arg(connectionStateName(int(m_binance->connectionState()))));
}

} // namespace bncq
