#pragma once

// What a feed reports about one symbol: its exchange time zone, the price sides it serves,
// its price steps as integers over a common scale, and when its trading days and weeks start.

#include <QByteArray>
#include <QMetaType>
#include <QVector>

#include "marketdata/marketdatatypes.h"

namespace cxdata {
namespace marketdata {

struct SymbolAttributes
{
    QByteArray timeZoneId;                 // IANA id ("America/New_York", "UTC", ...)
    QVector<QuotationSide> supportedSides;
    int tickValue = 1;   // minimum move, in units of 1/priceScale
    int pointValue = 1;  // point size, in units of 1/priceScale
    int priceScale = 1;
    int dayStart = -1;   // ms after midnight; -1: not given, taken as midnight
    int weekStartDay = 0; // 1 Monday ... 7 Sunday
    bool tradesOnWeekends = false;
    bool dayStartsPreviousDay = false; // trading day D begins on calendar day D-1 at dayStart

    double pointSize() const;
    double minimumMove() const;
    // Seconds from midnight of the named day to the start of its trading day: FXCM's 17:00 of
    // the previous day gives -25200, an exchange's midnight 0.
    int tradingDayOffsetSeconds() const;

    friend bool operator==(const SymbolAttributes &a, const SymbolAttributes &b)
    {
        return a.timeZoneId == b.timeZoneId && a.supportedSides == b.supportedSides
            && a.tickValue == b.tickValue && a.pointValue == b.pointValue
            && a.priceScale == b.priceScale && a.dayStart == b.dayStart
            && a.weekStartDay == b.weekStartDay && a.tradesOnWeekends == b.tradesOnWeekends
            && a.dayStartsPreviousDay == b.dayStartsPreviousDay;
    }
    friend bool operator!=(const SymbolAttributes &a, const SymbolAttributes &b) { return !(a == b); }
};

} // namespace marketdata
} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::marketdata::SymbolAttributes, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(cxdata::marketdata::SymbolAttributes)
