#pragma once

// The cells of one exchange candle read into an ExchangeCandle, the same for every REST
// reader: numbers are taken whether the exchange writes them as JSON numbers or as text, and
// a row with any unusable cell is no candle at all. A 0 put in for an unreadable price would
// be drawn as a crash of the market; a time that is missing, fractional or not after 1970
// would put a bar at the epoch.

#include <QJsonValue>

#include "exchanges/adapters/common/candles.h"
#include "exchanges/clients/common/jsonnumber.h"

namespace cxdata {
namespace candles {

// Prices and volume; the volume is never negative.
inline bool readCandleValues(const QJsonValue &open, const QJsonValue &high, const QJsonValue &low,
                             const QJsonValue &close, const QJsonValue &volume, ExchangeCandle *candle)
{
    return cxfeed::readDecimal(open, &candle->open) && cxfeed::readDecimal(high, &candle->high)
        && cxfeed::readDecimal(low, &candle->low) && cxfeed::readDecimal(close, &candle->close)
        && cxfeed::readNonNegative(volume, &candle->volume);
}

// The time, a whole count of timeUnitMs, and the values; false leaves the row out.
inline bool readCandle(const QJsonValue &time, qint64 timeUnitMs, const QJsonValue &open, const QJsonValue &high,
                       const QJsonValue &low, const QJsonValue &close, const QJsonValue &volume,
                       ExchangeCandle *candle)
{
    ExchangeCandle read;
    if (!cxfeed::readTimeMs(time, timeUnitMs, &read.time) || !readCandleValues(open, high, low, close, volume, &read))
        return false;
    *candle = read;
    return true;
}

} // namespace candles
} // namespace cxdata
