#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace bstamp {

class BitstampApiClient;

class BitstampPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    BitstampPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitstampApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~BitstampPriceHistoryHandler() override;

    BitstampApiClient *client() const { return m_client; }

private:
    BitstampApiClient *m_client;
};

} // namespace bstamp
