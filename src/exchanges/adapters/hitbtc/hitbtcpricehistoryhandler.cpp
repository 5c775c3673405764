#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"

#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/adapters/hitbtc/hitbtcquotemaker.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"

namespace hitb {

HitBtcPriceHistoryHandler::HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : HitBtcChannelBase(log, feedName, std::move(symbolRecordProvider), QLatin1String("HITBTC"), QStringLiteral("hitbtc_"),
          parent),
      m_client(client),
      m_quoteMaker(new HitBtcQuoteMaker(log, client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    setTimeZoneId(QByteArrayLiteral("UTC"));
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // One ticker gives the handler's price update before the quote maker's.
    connect(socket(), &HitBtcQt::lastTradeEvent, this, &HitBtcPriceHistoryHandler::publishTrade);
    connect(socket(), &HitBtcQt::tickerEvent, this, &HitBtcPriceHistoryHandler::publishBidAsk);
    connect(socket(), &HitBtcQt::tickerEvent, m_quoteMaker, &HitBtcQuoteMaker::onTicker);
    connect(socket(), &HitBtcQt::connectionStateChanged, this, [this] {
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
