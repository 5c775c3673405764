#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

#include <cmath>

#include "exchanges/adapters/common/intervalmapping.h"
#include "exchanges/clients/common/jsonnumber.h"

namespace okex {

OkexPriceHistoryHandler::OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : OkexChannelBase(std::move(log), client, feedName, std::move(symbolRecordProvider), parent)
{
}

OkexPriceHistoryHandler::~OkexPriceHistoryHandler() = default;

bool OkexReader::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

bool OkexReader::bidAsk(const TickerEvent &ticker, double *bid, double *ask, qint64 *time)
{
    // Without a usable time the quote would stand at 1970.
    if (!std::isfinite(ticker.bid) || !std::isfinite(ticker.ask) || !cxfeed::isUsableTimeMs(ticker.time))
        return false;
    *bid = ticker.bid;
    *ask = ticker.ask;
    *time = ticker.time;
    return true;
}

} // namespace okex
