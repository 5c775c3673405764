#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"

#include "exchanges/adapters/common/intervalmapping.h"

namespace huobi {

HuobiPriceHistoryHandler::HuobiPriceHistoryHandler(QSharedPointer<kestal::Log> log, HuobiApiClient *client,
        const QString &feedName, QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : HuobiChannelBase(std::move(log), client, feedName, std::move(symbolRecordProvider), parent)
{
}

HuobiPriceHistoryHandler::~HuobiPriceHistoryHandler() = default;

bool HuobiReader::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

} // namespace huobi
