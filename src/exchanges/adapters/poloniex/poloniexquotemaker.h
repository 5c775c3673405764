#pragma once

// Quotes of the POLONIEX feed, all from the ticker channel: last, bid, ask and the day's
// change, which Poloniex sends as a fraction (0.0123 for 1.23 %).

#include <QSharedPointer>

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/poloniex/tradeevent.h"

namespace kestal {
class Log;
}

namespace polo {

class PoloniexApiClient;

class PoloniexQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    PoloniexQuoteMaker(QSharedPointer<kestal::Log> log, PoloniexApiClient *apiClient, cxdata::IPriceHistoryHandler *handler,
                   QObject *parent = nullptr);
    ~PoloniexQuoteMaker() override;

    void onTicker(const polo::TickerEvent &ticker);

private:
    QSharedPointer<kestal::Log> m_log;
    PoloniexApiClient *m_apiClient;
};

} // namespace polo
