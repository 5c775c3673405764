#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace bfnx {

class BitfinexApiClient;

class BitfinexPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    BitfinexPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitfinexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BitfinexPriceHistoryHandler() override;

    BitfinexApiClient *client() const { return m_client; }

private:
    BitfinexApiClient *m_client;
};

} // namespace bfnx
