#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"

#include "exchanges/adapters/huobi/huobicandledownloader.h"
#include "exchanges/adapters/huobi/huobiquotemaker.h"
#include <cmath>

#include "exchanges/clients/huobi/huobiqt.h"

namespace huobi {

HuobiPriceHistoryHandler::HuobiPriceHistoryHandler(QSharedPointer<kestal::Log> log, HuobiApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : HuobiChannelBase(log, feedName, std::move(symbolRecordProvider), QLatin1String("HUOBI"), QStringLiteral("huobi_"),
          parent),
      m_client(client),
      m_quoteMaker(new HuobiQuoteMaker(log, client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    setTimeZoneId(QByteArrayLiteral("UTC+08:00"));
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // One ticker gives the handler's price update before the quote maker's.
    connect(socket(), &HuobiQt::lastTradeEvent, this, &HuobiPriceHistoryHandler::publishTrade);
    connect(socket(), &HuobiQt::tickerEvent, this, &HuobiPriceHistoryHandler::publishBidAsk);
    connect(socket(), &HuobiQt::tickerEvent, m_quoteMaker, &HuobiQuoteMaker::onTicker);
    connect(socket(), &HuobiQt::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logInfo(tr("HUOBI: WebSocket: %1").arg(connectionStateName(connectionState())));
    });
}

HuobiPriceHistoryHandler::~HuobiPriceHistoryHandler() = default;

bool HuobiPriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 180: case 300: case 900: case 1800: case 3600: case 7200: case 14400: case 21600: case 43200:
    case 86400: case 604800:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *HuobiPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void HuobiPriceHistoryHandler::publishTrade(const TradeEvent &trade)
{
    const double price = trade.price;
    if (!hasPriceSubscription(trade.symbol) || !std::isfinite(price))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(trade.symbol, price, trade.minuteVolume, trade.time,
                                                            cxdata::marketdata::QuoteDelayStatus::RealTime));
}

void HuobiPriceHistoryHandler::publishBidAsk(const TickerEvent &ticker)
{
    double bid = 0.0;
    double ask = 0.0;
    // The detail topic often has no best prices at all; no bid/ask then, rather than zeros.
    if (!hasPriceSubscription(ticker.symbol) || !cxdata::priceFromText(ticker.tick.value(QLatin1String("buy")), &bid)
        || !cxdata::priceFromText(ticker.tick.value(QLatin1String("sell")), &ask))
        return;
    // Without a usable time the quote would stand at 1970; text and numbers both count.
    qint64 time = 0;
    if (!cxfeed::readTimeMs(ticker.tick.value(QLatin1String("timestamp")), 1, &time, cxfeed::TimeFraction::Truncated))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(ticker.symbol, bid, ask, 0.0, time,
                                                            cxdata::marketdata::QuoteDelayStatus::None));
}

} // namespace huobi
