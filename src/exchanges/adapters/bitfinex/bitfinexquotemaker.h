#pragma once

// Quotes of the BITFINEX and ETHFINEX feeds, from the exchange's ticker: last price, bid,
// ask and the daily change in percent.

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/bitfinex/tradeevent.h"

namespace kestal {
class Log;
}

namespace bfnx {

class BitfinexApiClient;

class BitfinexQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    BitfinexQuoteMaker(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
                       cxdata::IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~BitfinexQuoteMaker() override;

    void onTicker(const bfnx::TickerEvent &ticker);

private:
    QSharedPointer<kestal::Log> m_log;
    BitfinexApiClient *m_client;
};

} // namespace bfnx
