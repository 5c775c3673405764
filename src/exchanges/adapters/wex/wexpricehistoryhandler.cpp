/*
 * Wires the WEX trade client to the shared Pusher handler. The constructor gives the base its
 * request prefix and feed name, installs a quote maker of its own and connects two signals of the
 * client: batches feed the prices, single trades feed the quotes.
 */
#include "exchanges/adapters/wex/wexpricehistoryhandler.h"

#include "exchanges/adapters/wex/wexpusherclient.h"

namespace wex {

WexQuoteMaker::WexQuoteMaker(QSharedPointer<kestal::Log> log, WexPusherClient *client,
                             cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : bstamp::PusherQuoteMaker(std::move(log), handler, parent), m_client(client)
{
}

WexQuoteMaker::~WexQuoteMaker() = default;

// The log is copied into the base, not moved, because the quote maker built afterwards still needs
// it.
WexPriceHistoryHandler::WexPriceHistoryHandler(QSharedPointer<kestal::Log> log, WexPusherClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : bstamp::PusherPriceHistoryHandler(log, client, feedName, QStringLiteral("wex_"), QStringLiteral("WEX"),
                                        std::move(symbolRecordProvider), parent),
      m_client(client),
      m_wexQuoteMaker(new WexQuoteMaker(log, client, this, this))
{
    setQuoteMaker(m_wexQuoteMaker);
    // A batch of trades gives one batch of prices, before the quote maker takes each trade.
    connect(m_client, &WexPusherClient::tradeEvents, this, &WexPriceHistoryHandler::publishTradeRecords);
    connect(m_client, &WexPusherClient::lastTradeEvent, m_wexQuoteMaker, &WexQuoteMaker::onTrade);
}

WexPriceHistoryHandler::~WexPriceHistoryHandler() = default;

} // namespace wex
