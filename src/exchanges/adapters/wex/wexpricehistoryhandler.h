#pragma once

// The WEX feed: built as the Bitstamp feed, from the WEX trade client's records, which carry
// their price and time ready to use.

#include "exchanges/adapters/bitstamp/pusherpricehistoryhandler.h"
#include "exchanges/adapters/wex/tradeevent.h"

namespace wex {

class WexPusherClient;

class WexQuoteMaker : public bstamp::PusherQuoteMaker
{
    Q_OBJECT

public:
    WexQuoteMaker(QSharedPointer<kestal::Log> log, WexPusherClient *client, cxdata::IPriceHistoryHandler *handler,
                  QObject *parent = nullptr);
    ~WexQuoteMaker() override;

private:
    WexPusherClient *m_client;
};

class WexPriceHistoryHandler : public bstamp::PusherPriceHistoryHandler
{
    Q_OBJECT

public:
    WexPriceHistoryHandler(QSharedPointer<kestal::Log> log, WexPusherClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~WexPriceHistoryHandler() override;

    WexPusherClient *client() const { return m_client; }

private:
    WexPusherClient *m_client;
    WexQuoteMaker *m_wexQuoteMaker;
};

} // namespace wex
