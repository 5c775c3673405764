/*
 * Joins the Bitstamp trade client to the shared Pusher feed by connecting its two trade signals,
 * batches to the chart prices and single trades to the quotes; intervals, history and channel
 * counting are inherited.
 */
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"

#include "exchanges/adapters/bitstamp/bitstampapiclient.h"

namespace bstamp {

BitstampQuoteMaker::BitstampQuoteMaker(QSharedPointer<kestal::Log> log, BitstampApiClient *client,
                                       cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : PusherQuoteMaker(std::move(log), handler, parent), m_client(client)
{
}

BitstampQuoteMaker::~BitstampQuoteMaker() = default;

// The base gets a copy of the log, not a moved pointer, because the quote maker built after it
// needs the same log.
BitstampPriceHistoryHandler::BitstampPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitstampApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : PusherPriceHistoryHandler(log, client, feedName, QStringLiteral("bstamp_"), QStringLiteral("BITSTAMP"),
                                std::move(symbolRecordProvider), parent),
      m_client(client),
      m_bitstampQuoteMaker(new BitstampQuoteMaker(log, client, this, this))
{
    // Until this call the base's quote maker is null and its updates are not forwarded.
    setQuoteMaker(m_bitstampQuoteMaker);
    // A batch of trades gives one batch of prices, before the quote maker takes each trade.
    connect(m_client, &BitstampApiClient::tradeEvents, this, &BitstampPriceHistoryHandler::publishTradeRecords);
    connect(m_client, &BitstampApiClient::lastTradeEvent, m_bitstampQuoteMaker, &BitstampQuoteMaker::onTrade);
}

BitstampPriceHistoryHandler::~BitstampPriceHistoryHandler() = default;

} // namespace bstamp
