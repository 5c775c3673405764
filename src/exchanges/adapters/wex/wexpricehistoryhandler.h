#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace wex {

class WexPusherClient;

class WexPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    WexPriceHistoryHandler(QSharedPointer<kestal::Log> log, WexPusherClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~WexPriceHistoryHandler() override;

    WexPusherClient *client() const { return m_client; }

private:
    WexPusherClient *m_client;
};

} // namespace wex
