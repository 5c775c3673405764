#pragma once

// Quotes of the HUOBI feed, all from the detail topic: last ("close"), bid ("buy"), ask
// ("sell") and the day's change, which Huobi gives as an amount and a quote board shows in
// percent.

#include <QSharedPointer>

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/huobi/tradeevent.h"

namespace kestal {
class Log;
}

namespace huobi {

class HuobiApiClient;

class HuobiQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    HuobiQuoteMaker(QSharedPointer<kestal::Log> log, HuobiApiClient *apiClient, cxdata::IPriceHistoryHandler *handler,
                   QObject *parent = nullptr);
    ~HuobiQuoteMaker() override;

    void onTicker(const huobi::TickerEvent &ticker);

private:
    QSharedPointer<kestal::Log> m_log;
    HuobiApiClient *m_apiClient;
};

} // namespace huobi
