#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"

#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"
#include "exchanges/adapters/poloniex/poloniexquotemaker.h"
#include "exchanges/clients/poloniex/poloniexqt.h"

namespace polo {

PoloniexPriceHistoryHandler::PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : PoloniexChannelBase(log, feedName, std::move(symbolRecordProvider), QLatin1String("POLONIEX"), QStringLiteral("poloniex_"),
          parent),
      m_client(client),
      m_quoteMaker(new PoloniexQuoteMaker(log, client, this, this))
{
    setSupportedSides({QuotationSide::Last});
    setTimeZoneId(QByteArrayLiteral("UTC"));
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // One ticker gives the handler's price update before the quote maker's.
    connect(socket(), &PoloniexQt::lastTradeEvent, this, &PoloniexPriceHistoryHandler::publishTrade);
    connect(socket(), &PoloniexQt::tickerEvent, this, &PoloniexPriceHistoryHandler::publishBidAsk);
    connect(socket(), &PoloniexQt::tickerEvent, m_quoteMaker, &PoloniexQuoteMaker::onTicker);
    connect(socket(), &PoloniexQt::connectionStateChanged, this, [this] {
        updateChartSessionState();
        logInfo(tr("POLONIEX: WebSocket: %1").arg(connectionStateName(connectionState())));
    });
}

PoloniexPriceHistoryHandler::~PoloniexPriceHistoryHandler() = default;

bool PoloniexPriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 180: case 300: case 900: case 1800: case 3600: case 7200: case 14400: case 21600: case 43200:
    case 86400: case 604800:
        return true;
    default:
        return false;
    }
}

cxdata::QuoteMaker *PoloniexPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void PoloniexPriceHistoryHandler::publishTrade(const TradeEvent &trade)
{
    double price = 0.0;
    if (!hasPriceSubscription(trade.symbol) || !cxdata::priceFromText(trade.data.at(3), &price))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(trade.symbol, price, trade.minuteVolume, trade.time,
                                                            cxdata::marketdata::QuoteDelayStatus::RealTime));
}

void PoloniexPriceHistoryHandler::publishBidAsk(const TickerEvent &ticker)
{
    double bid = 0.0;
    double ask = 0.0;
    if (!hasPriceSubscription(ticker.symbol) || !cxdata::priceFromText(ticker.data.at(3), &bid)
        || !cxdata::priceFromText(ticker.data.at(2), &ask))
        return;
    emit priceUpdated(this, cxdata::marketdata::PriceUpdate(ticker.symbol, bid, ask, 0.0, ticker.time,
                                                            cxdata::marketdata::QuoteDelayStatus::None));
}

} // namespace polo
