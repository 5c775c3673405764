#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"

#include <cmath>

#include "exchanges/adapters/common/intervalmapping.h"

namespace polo {

PoloniexPriceHistoryHandler::PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : PoloniexChannelBase(std::move(log), client, feedName, std::move(symbolRecordProvider), parent)
{
}

PoloniexPriceHistoryHandler::~PoloniexPriceHistoryHandler() = default;

bool PoloniexReader::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

bool PoloniexReader::bidAsk(const TickerEvent &ticker, double *bid, double *ask, qint64 *time)
{
    if (!std::isfinite(ticker.bid) || !std::isfinite(ticker.ask))
        return false;
    *bid = ticker.bid;
    *ask = ticker.ask;
    *time = ticker.time;
    return true;
}

} // namespace polo
