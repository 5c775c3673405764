#pragma once

// Quotes of the BINANCE feed: the last price of the aggregated trades, nothing else.

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/binance/tradeevent.h"

namespace kestal {
class Log;
}

namespace bncq {

class BinanceApiClient;

class BinanceQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    // The REST client is not kept: quotes come from the stream only.
    BinanceQuoteMaker(QSharedPointer<kestal::Log> log, BinanceApiClient *client, cxdata::IPriceHistoryHandler *handler,
                      QObject *parent = nullptr);
    ~BinanceQuoteMaker() override;

    void onTrade(const QString &symbol, const bncq::TradeEvent &trade);

private:
    QSharedPointer<kestal::Log> m_log;
};

// The trade's price ("p") when it is a finite number.
bool tradePrice(const TradeEvent &trade, double *price);

} // namespace bncq
