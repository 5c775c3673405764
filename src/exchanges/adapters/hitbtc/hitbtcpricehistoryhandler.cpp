#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"

#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/adapters/hitbtc/hitbtcquotemaker.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"

namespace hitb {

HitBtcPriceHistoryHandler::HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ChannelPriceHistoryHandler(log, feedName, std::move(symbolRecordProvider), parent),
      m_client(client),
      m_hitbtc(new HitBtcQt(this)),
      m_quoteMaker(new HitBtcQuoteMaker(log, client, this, this)),
      m_cryptowatch(new cwch::CryptowatchQt(this))
{
    setSupportedSides({QuotationSide::Last});
    setTimeZoneId(QByteArrayLiteral("UTC"));
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // One ticker gives the handler's price update before the quote maker's.
    connect(m_hitbtc, &HitBtcQt::lastTradeEvent, this, &HitBtcPriceHistoryHandler::publishTrade);
    connect(m_hitbtc, &HitBtcQt::tickerEvent, this, &HitBtcPriceHistoryHandler::publishBidAsk);
    connect(m_hitbtc, &HitBtcQt::tickerEvent, m_quoteMaker, &HitBtcQuoteMaker::onTicker);
    connect(m_hitbtc, &HitBtcQt::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logInfo(tr("HITBTC: WebSocket: %1").arg(connectionStateName(connectionState())));
    });
}

HitBtcPriceHistoryHandler::~HitBtcPriceHistoryHandler() = default;

bool HitBtcPriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 180: case 300: case 900: case 1800: case 3600: case 14400: case 86400: case 604800: case 2592000:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *HitBtcPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void HitBtcPriceHistoryHandler::subscribeTradesChannel(const QString &symbol)
{
    m_hitbtc->subscribeTrades(symbol);
}

void HitBtcPriceHistoryHandler::unsubscribeTradesChannel(const QString &symbol)
{
    m_hitbtc->unsubscribeTrades(symbol);
}

void HitBtcPriceHistoryHandler::subscribeTickerChannel(const QString &symbol)
{
    m_hitbtc->subscribeTicker(symbol);
}

void HitBtcPriceHistoryHandler::unsubscribeTickerChannel(const QString &symbol)
{
    m_hitbtc->unsubscribeTicker(symbol);
}

int HitBtcPriceHistoryHandler::connectionState() const
{
    return int(m_hitbtc->connectionState());
}

cxdata::AbstractCandleDownloader *HitBtcPriceHistoryHandler::createDownloader(const cxdata::SymbolHistorySource &source,
                                                                          const cxdata::PriceHistoryRequest &request)
{
    if (source.dataFeed == QLatin1String("HITBTC"))
        return new HitBtcCandleDownloader(log(), m_hitbtc, request, this);
    if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
        return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
    return nullptr;
}

QString HitBtcPriceHistoryHandler::nextRequestId()
{
    return QStringLiteral("hitbtc_") + QString::number(++m_requestCounter);
}

void HitBtcPriceHistoryHandler::publishTrade(const TradeEvent &trade)
{
    double price = 0.0;
    if (!hasPriceSubscription(trade.symbol) || !cxdata::priceFromText(trade.data.value(QLatin1String("price")), &price))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(trade.symbol, price, trade.minuteVolume, trade.time,
                                                            cxdata::marketdata::QuoteDelayStatus::RealTime));
}

void HitBtcPriceHistoryHandler::publishBidAsk(const TickerEvent &ticker)
{
    double bid = 0.0;
    double ask = 0.0;
    if (!hasPriceSubscription(ticker.symbol) || !cxdata::priceFromText(ticker.data.value(QLatin1String("bid")), &bid)
        || !cxdata::priceFromText(ticker.data.value(QLatin1String("ask")), &ask))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(ticker.symbol, bid, ask, 0.0, ticker.time,
                                                            cxdata::marketdata::QuoteDelayStatus::None));
}

} // namespace hitb
