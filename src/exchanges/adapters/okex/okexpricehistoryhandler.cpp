#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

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
    // Without a usable time the quote would stand at 1970; text and numbers both count.
    return cxfeed::readDecimal(ticker.data.value(QLatin1String("buy")), bid)
        && cxfeed::readDecimal(ticker.data.value(QLatin1String("sell")), ask)
        && cxfeed::readTimeMs(ticker.data.value(QLatin1String("timestamp")), 1, time, cxfeed::TimeFraction::Truncated);
}

} // namespace okex
