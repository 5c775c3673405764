#pragma once

// Which of an exchange's candle intervals a requested interval is built from.
//
// Each source offers a fixed set of intervals under its own codes; a chart may ask for any
// interval. One lookup serves every source: the exact interval when the source has it,
// otherwise the largest interval of the source that divides the requested one, with the
// number of its candles that make one bar. The tables below are the only thing a source
// adds.

#include <QString>
#include <QVector>

#include <optional>

#include "marketdata/marketdatatypes.h"

struct IntervalCode
{
    cxdata::marketdata::DataIntervalType unit = cxdata::marketdata::DataIntervalType::NotSet;
    int count = 0;
    QString code; // the source's name for the interval
};

struct IntervalMapping
{
    cxdata::marketdata::DataIntervalType unit = cxdata::marketdata::DataIntervalType::NotSet;
    int count = 0;
    QString code;
    int multiplier = 1; // candles of the mapped interval per requested bar
};

// Nothing for ticks, seconds, quarters, years (unless the table has the exact row) and for
// counts a chart does not use (m7, m45, H5, D2, ...).
std::optional<IntervalMapping> mapInterval(const QVector<IntervalCode> &codes,
                                           cxdata::marketdata::DataIntervalType unit, int count);

// The bar lengths in seconds that the feeds answering from Cryptowatch's periods offer a
// chart (Gemini, OKEx, Poloniex, Huobi): 1, 3, 5, 15 and 30 minutes; 1, 2, 4, 6 and 12
// hours; a day and a week.
bool isCommonExchangeInterval(int seconds);

// The code tables, minutes ascending, then hours, days, week, month, year. GDAX and
// Cryptowatch name their intervals by their length in seconds.
namespace intervalcodes {
QVector<IntervalCode> gdax();
QVector<IntervalCode> cryptowatch();
QVector<IntervalCode> bitfinex();
QVector<IntervalCode> binance();
QVector<IntervalCode> okex();
QVector<IntervalCode> hitbtc();
QVector<IntervalCode> huobi();
// Periods in seconds; the one-minute row is served from trade history, not chart data.
QVector<IntervalCode> poloniex();
} // namespace intervalcodes
