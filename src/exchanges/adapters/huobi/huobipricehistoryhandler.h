#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace huobi {

class HuobiApiClient;

class HuobiPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    HuobiPriceHistoryHandler(QSharedPointer<kestal::Log> log, HuobiApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HuobiPriceHistoryHandler() override;

    HuobiApiClient *client() const { return m_client; }

private:
    HuobiApiClient *m_client;
};

} // namespace huobi
