#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace bncq {

class BinanceApiClient;

class BinancePriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    BinancePriceHistoryHandler(QSharedPointer<kestal::Log> log, BinanceApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BinancePriceHistoryHandler() override;

    BinanceApiClient *client() const { return m_client; }

private:
    BinanceApiClient *m_client;
};

} // namespace bncq
