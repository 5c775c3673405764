#pragma once

// Stand-in: the price-history handler of this exchange's feed, with its final name and
// constructor. Until the adapter is written it behaves as a feed that never becomes ready.

#include "exchanges/adapters/common/standinpricehistoryhandler.h"

namespace gdax {

class Client;

class GdaxPriceHistoryHandler : public cxdata::StandInPriceHistoryHandler
{
    Q_OBJECT

public:
    GdaxPriceHistoryHandler(QSharedPointer<kestal::Log> log, Client *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~GdaxPriceHistoryHandler() override;

    Client *client() const { return m_client; }

public slots:
    // What GDAX offers does not depend on the connection, so these answer as the real feed.
    bool supportsRequestKind(int kind) override;
    bool isIntervalSupported(int seconds) override;

private:
    Client *m_client;
};

} // namespace gdax
