#pragma once

// How much history one chart holds: the latest bars (optionally only up to a last date) or
// a fixed span between two dates. The chart keeps it in its file and hands it to its candle
// stream, which applies it to history answers and live prices.

#include <QDateTime>
#include <QMetaType>
#include <QtGlobal>

namespace cxdata {
namespace marketdata {

struct DataRange
{
    enum Type : quint8 {
        Dynamic = 0, // the latest bars, up to lastDate when it is set
        Fixed = 1,   // the bars from firstDate to lastDate
    };

    quint8 type = Dynamic;
    int bars = 0;         // Dynamic: the most bars loaded when scrolling back; 0 = no limit
    QDateTime firstDate;  // Fixed: the earliest bar; null = none
    QDateTime lastDate;   // the latest bar; null = none

    // Any type other than Fixed (a damaged chart file) is treated as dynamic.
    bool isFixed() const { return type == Fixed; }

    // Whether a live price at utcTime (ms) belongs to the range: a set last date is
    // exclusive for live prices; a fixed range's first date is inclusive.
    bool admits(qint64 utcTime) const;

    friend bool operator==(const DataRange &a, const DataRange &b)
    {
        return a.type == b.type && a.bars == b.bars && a.firstDate == b.firstDate
            && a.lastDate == b.lastDate;
    }
    friend bool operator!=(const DataRange &a, const DataRange &b) { return !(a == b); }
};

// Registers the range under "cxdata::marketdata::DataRange". Safe to call any number of times.
void registerDataRangeMetaType();

} // namespace marketdata
} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::marketdata::DataRange, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(cxdata::marketdata::DataRange)
