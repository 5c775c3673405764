#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"

#include <QJsonValue>

#include <cmath>

#include "exchanges/adapters/bitstamp/bitstampapiclient.h"

namespace bstamp {

bool tradePrice(const TradeEvent &trade, double *price)
{
    const QJsonValue member = trade.trade.value(QLatin1String("price"));
    if (!member.isDouble() || !std::isfinite(member.toDouble()))
        return false;
    *price = member.toDouble();
    return true;
}

BitstampQuoteMaker::BitstampQuoteMaker(QSharedPointer<kestal::Log> log, BitstampApiClient *client,
                                       cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : PusherQuoteMaker(std::move(log), handler, parent), m_client(client)
{
}

BitstampQuoteMaker::~BitstampQuoteMaker() = default;

void BitstampQuoteMaker::onTrade(const TradeEvent &trade)
{
    double price = 0.0;
    onTradePrice(trade.currencyPair, tradePrice(trade, &price) ? &price : nullptr);
}

BitstampPriceHistoryHandler::BitstampPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitstampApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : PusherPriceHistoryHandler(log, client, feedName, QStringLiteral("bstamp_"), QStringLiteral("BITSTAMP"),
                                std::move(symbolRecordProvider), parent),
      m_client(client),
      m_bitstampQuoteMaker(new BitstampQuoteMaker(log, client, this, this))
{
    setQuoteMaker(m_bitstampQuoteMaker);
    // The handler's price update comes before the quote maker's.
    connect(m_client, &BitstampApiClient::lastTradeEvent, this, &BitstampPriceHistoryHandler::publishTrade);
    connect(m_client, &BitstampApiClient::lastTradeEvent, m_bitstampQuoteMaker, &BitstampQuoteMaker::onTrade);
}

BitstampPriceHistoryHandler::~BitstampPriceHistoryHandler() = default;

void BitstampPriceHistoryHandler::publishTrade(const TradeEvent &trade)
{
    double price = 0.0;
    if (!tradePrice(trade, &price))
        return;
    qint64 timeMs = 0;
    if (!tradeTimeMs(trade.trade.value(QLatin1String("timestamp")), &timeMs))
        return;
    publishTradePrice(trade.currencyPair, price, trade.minuteVolume, timeMs);
}

} // namespace bstamp
