#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"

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

} // namespace polo
