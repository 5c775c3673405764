#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/adapters/okex/okexquotemaker.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/okex/okexqt.h"

namespace okex {

OkexPriceHistoryHandler::OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : OkexChannelBase(log, feedName, std::move(symbolRecordProvider), QLatin1String("OKEX"), QStringLiteral("okex_"),
          parent),
      m_client(client),
      m_quoteMaker(new OkexQuoteMaker(log, client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    setTimeZoneId(QByteArrayLiteral("UTC+08:00"));
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // One ticker gives the handler's price update before the quote maker's.
    connect(socket(), &OkexQt::lastTradeEvent, this, &OkexPriceHistoryHandler::publishTrade);
    connect(socket(), &OkexQt::tickerEvent, this, &OkexPriceHistoryHandler::publishBidAsk);
    connect(socket(), &OkexQt::tickerEvent, m_quoteMaker, &OkexQuoteMaker::onTicker);
    connect(socket(), &OkexQt::connectionStateChanged, this, [this] {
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

void OkexPriceHistoryHandler::publishTrade(const TradeEvent &trade)
{
    double price = 0.0;
    if (!hasPriceSubscription(trade.symbol) || !cxfeed::readDecimal(trade.data.at(1), &price))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(trade.symbol, price, trade.minuteVolume, trade.time,
                                                            cxdata::marketdata::QuoteDelayStatus::RealTime));
}

void OkexPriceHistoryHandler::publishBidAsk(const TickerEvent &ticker)
{
    double bid = 0.0;
    double ask = 0.0;
    if (!hasPriceSubscription(ticker.symbol) || !cxfeed::readDecimal(ticker.data.value(QLatin1String("buy")), &bid)
        || !cxfeed::readDecimal(ticker.data.value(QLatin1String("sell")), &ask))
        return;
    // Without a usable time the quote would stand at 1970; text and numbers both count.
    qint64 time = 0;
    if (!cxfeed::readTimeMs(ticker.data.value(QLatin1String("timestamp")), 1, &time, cxfeed::TimeFraction::Truncated))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(ticker.symbol, bid, ask, 0.0, time,
                                                            cxdata::marketdata::QuoteDelayStatus::None));
}

} // namespace okex
