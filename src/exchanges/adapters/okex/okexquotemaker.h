#pragma once

// Quotes of the OKEX feed, all from the ticker channel: last, bid ("buy"), ask ("sell") and
// the day's change, which OKEx gives as an amount and a quote board shows in percent.

#include <QSharedPointer>

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/okex/tradeevent.h"

namespace kestal {
class Log;
}

namespace okex {

class OkexApiClient;

class OkexQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    OkexQuoteMaker(QSharedPointer<kestal::Log> log, OkexApiClient *apiClient, cxdata::IPriceHistoryHandler *handler,
                   QObject *parent = nullptr);
    ~OkexQuoteMaker() override;

    void onTicker(const okex::TickerEvent &ticker);

private:
    QSharedPointer<kestal::Log> m_log;
    OkexApiClient *m_apiClient;
};

} // namespace okex
