#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

#include "exchanges/adapters/common/intervalmapping.h"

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

} // namespace okex
