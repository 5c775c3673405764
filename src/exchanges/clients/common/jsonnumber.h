#pragma once

// Whole numbers (times in milliseconds, ids) read from JSON, where every number is a double.
// A double beyond what a 64-bit integer holds exactly would overflow the conversion, so such
// values, fractions and non-numbers read as not ok.

#include <QJsonValue>

#include <cmath>

namespace cxfeed {

// The largest magnitude below which every whole double is exact: 2^53.
constexpr double kMaxExactWholeNumber = 9007199254740992.0;

inline bool readWholeNumber(const QJsonValue &value, qint64 *number)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (!(std::abs(d) <= kMaxExactWholeNumber) || std::floor(d) != d)
        return false;
    *number = qint64(d);
    return true;
}

} // namespace cxfeed
