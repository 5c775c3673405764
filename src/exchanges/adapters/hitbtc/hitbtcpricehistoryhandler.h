#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace hitb {

class HitBtcApiClient;

class HitBtcPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~HitBtcPriceHistoryHandler() override;

    HitBtcApiClient *client() const { return m_client; }

private:
    HitBtcApiClient *m_client;
};

} // namespace hitb
