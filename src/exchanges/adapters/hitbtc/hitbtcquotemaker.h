#pragma once

// Quotes of the HITBTC feed, all from the ticker: last, bid, ask and the day's change in
// percent, measured from the day's open against the last price.

#include <QSharedPointer>

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/hitbtc/tradeevent.h"

namespace kestal {
class Log;
}

namespace hitb {

class HitBtcApiClient;

class HitBtcQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    HitBtcQuoteMaker(QSharedPointer<kestal::Log> log, HitBtcApiClient *apiClient, cxdata::IPriceHistoryHandler *handler,
                   QObject *parent = nullptr);
    ~HitBtcQuoteMaker() override;

    void onTicker(const hitb::TickerEvent &ticker);

private:
    QSharedPointer<kestal::Log> m_log;
    HitBtcApiClient *m_apiClient;
};

} // namespace hitb
