#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"

#include <cmath>

#include "core/clock.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"
#include "exchanges/adapters/bitfinex/bitfinexquotemaker.h"
#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"

namespace bfnx {
namespace {

// Ticker entries: the bid at 0, the ask at 2, the last price at 6.
constexpr int kTickerLastPrice = 6;

} // namespace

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
    connect(m_client, &BitfinexApiClient::tickerEvent, m_quoteMaker, &BitfinexQuoteMaker::onTicker);
    connect(m_client, &BitfinexApiClient::tickerEvents, this, &BitfinexPriceHistoryHandler::publishTickers);
    connect(m_client, &BitfinexApiClient::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logWebSocketState();
    });
}

BitfinexPriceHistoryHandler::~BitfinexPriceHistoryHandler() = default;

bool BitfinexPriceHistoryHandler::isIntervalSupported(int seconds)
{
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
    return int(m_client->connectionState());
}

cxdata::AbstractCandleDownloader *BitfinexPriceHistoryHandler::createDownloader(
    const cxdata::SymbolHistorySource &source, const cxdata::PriceHistoryRequest &request)
{
    if (source.dataFeed == m_client->feedName())
        return new BitfinexCandleDownloader(log(), m_client, request, this);
    if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
        return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
    return nullptr;
}

QString BitfinexPriceHistoryHandler::nextRequestId()
{
    return QStringLiteral("bfnx_") + QString::number(++m_requestCounter);
}

void BitfinexPriceHistoryHandler::publishTickers(const QVector<TickerEvent> &tickers)
{
    // A ticker carries no time of its own; the batch is stamped when it arrives. Each ticker
    // gives its best bid and ask, then its last price, a field of its own: the bid is never
    // passed off as the last trade.
    const qint64 now = cxdata::Clock::instance()->currentMSecsSinceEpoch();
    QVector<cxdata::marketdata::PriceUpdate> prices;
    prices.reserve(2 * tickers.size());
    for (const TickerEvent &ticker : tickers) {
        double bid = 0.0;
        double ask = 0.0;
        if (!hasPriceSubscription(ticker.symbol) || !arrayNumber(ticker.data, 0, &bid)
            || !arrayNumber(ticker.data, 2, &ask))
            continue;
        prices.append(cxdata::marketdata::PriceUpdate(ticker.symbol, bid, ask, 0.0, now,
                                                      cxdata::marketdata::QuoteDelayStatus::RealTime));
        double last = 0.0;
        if (arrayNumber(ticker.data, kTickerLastPrice, &last) && last > 0.0) {
            prices.append(cxdata::marketdata::PriceUpdate(ticker.symbol, last, 0.0, now,
                                                          cxdata::marketdata::QuoteDelayStatus::RealTime));
        }
    }
    if (!prices.isEmpty())
        emit pricesUpdated(this, prices);
}

void BitfinexPriceHistoryHandler::logWebSocketState()
{
    logInfo(tr("BITFINEX: WebSocket: %1").arg(connectionStateName(int(m_client->connectionState()))));
}

} // namespace bfnx
