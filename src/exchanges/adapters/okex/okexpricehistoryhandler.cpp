#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/adapters/okex/okexquotemaker.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/okex/numbers.h"
#include "exchanges/clients/okex/okexqt.h"

namespace okex {

OkexPriceHistoryHandler::OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ChannelPriceHistoryHandler(log, feedName, std::move(symbolRecordProvider), parent),
      m_client(client),
      m_okex(new OkexQt(this)),
      m_quoteMaker(new OkexQuoteMaker(log, client, this, this)),
      m_cryptowatch(new cwch::CryptowatchQt(this))
{
    setSupportedSides({QuotationSide::Last});
    setTimeZoneId(QByteArrayLiteral("UTC+08:00"));
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // One ticker gives the handler's price update before the quote maker's.
    connect(m_okex, &OkexQt::lastTradeEvent, this, &OkexPriceHistoryHandler::publishTrade);
    connect(m_okex, &OkexQt::tickerEvent, this, &OkexPriceHistoryHandler::publishBidAsk);
    connect(m_okex, &OkexQt::tickerEvent, m_quoteMaker, &OkexQuoteMaker::onTicker);
    connect(m_okex, &OkexQt::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logInfo(tr("OKEX: WebSocket: %1").arg(connectionStateName(connectionState())));
    });
}

OkexPriceHistoryHandler::~OkexPriceHistoryHandler() = default;

bool OkexPriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 180: case 300: case 900: case 1800: case 3600: case 7200: case 14400: case 21600: case 43200:
    case 86400: case 604800:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *OkexPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void OkexPriceHistoryHandler::subscribeTradesChannel(const QString &symbol)
{
    m_okex->subscribeTrades(symbol);
}

void OkexPriceHistoryHandler::unsubscribeTradesChannel(const QString &symbol)
{
    m_okex->unsubscribeTrades(symbol);
}

void OkexPriceHistoryHandler::subscribeTickerChannel(const QString &symbol)
{
    m_okex->subscribeTicker(symbol);
}

void OkexPriceHistoryHandler::unsubscribeTickerChannel(const QString &symbol)
{
    m_okex->unsubscribeTicker(symbol);
}

int OkexPriceHistoryHandler::connectionState() const
{
    return int(m_okex->connectionState());
}

cxdata::AbstractCandleDownloader *OkexPriceHistoryHandler::createDownloader(const cxdata::SymbolHistorySource &source,
                                                                          const cxdata::PriceHistoryRequest &request)
{
    if (source.dataFeed == QLatin1String("OKEX"))
        return new OkexCandleDownloader(log(), m_okex, request, this);
    if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
        return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
    return nullptr;
}

QString OkexPriceHistoryHandler::nextRequestId()
{
    return QStringLiteral("okex_") + QString::number(++m_requestCounter);
}

void OkexPriceHistoryHandler::publishTrade(const TradeEvent &trade)
{
    double price = 0.0;
    if (!hasPriceSubscription(trade.symbol) || !decimalValue(trade.data.at(1), &price))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(trade.symbol, price, trade.minuteVolume, trade.time,
                                                            cxdata::marketdata::QuoteDelayStatus::RealTime));
}

void OkexPriceHistoryHandler::publishBidAsk(const TickerEvent &ticker)
{
    double bid = 0.0;
    double ask = 0.0;
    if (!hasPriceSubscription(ticker.symbol) || !decimalValue(ticker.data.value(QLatin1String("buy")), &bid)
        || !decimalValue(ticker.data.value(QLatin1String("sell")), &ask))
        return;
    const qint64 time = qint64(ticker.data.value(QLatin1String("timestamp")).toDouble());
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(ticker.symbol, bid, ask, 0.0, time,
                                                            cxdata::marketdata::QuoteDelayStatus::None));
}

} // namespace okex
