#pragma once

// The BITSTAMP feed: live prices and last-price quotes from the trades of the Bitstamp
// Pusher client, history from Cryptowatch. The symbols are Bitstamp's currency pairs
// ("btcusd").

#include "exchanges/adapters/bitstamp/pusherpricehistoryhandler.h"
#include "exchanges/adapters/bitstamp/tradeevent.h"

namespace bstamp {

class BitstampApiClient;

class BitstampQuoteMaker : public PusherQuoteMaker
{
    Q_OBJECT

public:
    BitstampQuoteMaker(QSharedPointer<kestal::Log> log, BitstampApiClient *client,
                       cxdata::IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~BitstampQuoteMaker() override;

private:
    BitstampApiClient *m_client;
};

class BitstampPriceHistoryHandler : public PusherPriceHistoryHandler
{
    Q_OBJECT

public:
    BitstampPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitstampApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BitstampPriceHistoryHandler() override;

    BitstampApiClient *client() const { return m_client; }

private:
    BitstampApiClient *m_client;
    BitstampQuoteMaker *m_bitstampQuoteMaker;
};

} // namespace bstamp
