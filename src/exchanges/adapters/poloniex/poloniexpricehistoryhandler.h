#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace polo {

class PoloniexApiClient;

class PoloniexPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~PoloniexPriceHistoryHandler() override;

    PoloniexApiClient *client() const { return m_client; }

private:
    PoloniexApiClient *m_client;
};

} // namespace polo
