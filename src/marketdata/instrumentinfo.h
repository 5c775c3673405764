#pragma once

// The instrument descriptions and latest prices that a feed lists for the local web API.
// Only the broker feed fills them; the mediator passes them through untouched.

#include <QString>
#include <QVector>

namespace cxdata {

struct InstrumentInfo
{
    QString symbol;
    QString displayName;
    double pip = 0.0;       // the price difference of one pip
    double precision = 0.0; // the smallest price step, a power of ten
};

struct InstrumentPrice
{
    QString symbol;
    qint64 time = 0; // ms since the epoch (UTC)
    double bid = 0.0;
    double ask = 0.0;
    double high = 0.0; // 0 when the feed has none
    double low = 0.0;  // 0 when the feed has none
    int volume = 0;
};

} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::InstrumentInfo, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::InstrumentPrice, Q_MOVABLE_TYPE);
