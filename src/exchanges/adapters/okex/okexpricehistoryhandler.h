#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace okex {

class OkexApiClient;

class OkexPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~OkexPriceHistoryHandler() override;

    OkexApiClient *client() const { return m_client; }

private:
    OkexApiClient *m_client;
};

} // namespace okex
