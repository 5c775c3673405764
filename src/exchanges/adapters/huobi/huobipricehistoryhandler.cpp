#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"

#include <cmath>

#include "exchanges/adapters/common/intervalmapping.h"
#include "exchanges/clients/common/jsonnumber.h"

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

bool HuobiReader::bidAsk(const TickerEvent &ticker, double *bid, double *ask, qint64 *time)
{
    // The detail topic often has no best prices at all; no bid/ask then, rather than zeros.
    // Without a usable time the quote would stand at 1970; text and numbers both count.
    return cxdata::priceFromText(ticker.tick.value(QLatin1String("buy")), bid)
        && cxdata::priceFromText(ticker.tick.value(QLatin1String("sell")), ask)
        && cxfeed::readTimeMs(ticker.tick.value(QLatin1String("timestamp")), 1, time, cxfeed::TimeFraction::Truncated);
}

} // namespace huobi
