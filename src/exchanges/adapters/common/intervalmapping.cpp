/*
 * Picks the row of a source's interval table from which a requested bar can be built, and how many
 * of its candles make up that bar. mapInterval() tries the exact row first, then smaller intervals
 * of the same unit, and for some units a finer unit. The table functions at the end build the
 * lists it searches. A source is thus described by its rows alone, and a row left out of a table
 * changes which fallback is chosen.
 */
#include "exchanges/adapters/common/intervalmapping.h"

#include <algorithm>
#include <initializer_list>

using cxdata::marketdata::DataIntervalType;

namespace {

// Candidates run from large to small, so the first hit is the largest and needs the fewest candles
// per bar.
constexpr int kMinuteCandidates[] = {30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 1};
constexpr int kHourCandidates[] = {12, 8, 6, 4, 3, 2, 1};
// The counts that may be built from smaller candles. Each minute count divides 60 and each hour
// count divides 24, so the bars fill an hour or a day evenly.
constexpr int kMinuteCounts[] = {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30};
constexpr int kHourCounts[] = {1, 2, 3, 4, 6, 8, 12};

// The pointer leads into the caller's table and is valid only while that table lives unchanged;
// the callers copy the code out at once.
const IntervalCode *findRow(const QVector<IntervalCode> &codes, DataIntervalType unit, int count)
{
    const auto it = std::find_if(codes.cbegin(), codes.cend(),
                                 [&](const IntervalCode &row) { return row.unit == unit && row.count == count; });
    return it == codes.cend() ? nullptr : &*it;
}

template<std::size_t N>
bool listed(const int (&values)[N], int value)
{
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

// The largest candidate below `total` that the table has and that divides it.
template<std::size_t N>
std::optional<IntervalMapping> divisor(const QVector<IntervalCode> &codes, DataIntervalType unit,
                                       const int (&candidates)[N], int total)
{
    for (int b : candidates) {
        // Twenty minutes from the Cryptowatch table: 15 does not divide 20, 10 divides it but has
        // no row, 5 has one, so the result is the five-minute code with multiplier 4.
        if (b >= total || total % b != 0)
            continue;
        if (const IntervalCode *row = findRow(codes, unit, b))
            return IntervalMapping{unit, b, row->code, total / b};
    }
    return std::nullopt;
}

IntervalCode row(DataIntervalType unit, int count, const char *code)
{
    return IntervalCode{unit, count, QString::fromLatin1(code)};
}

// The code is the length as decimal text, such as "21600" for six hours; GemCandleDownloader turns
// it back into a number.
IntervalCode secondsRow(DataIntervalType unit, int count, qint64 seconds)
{
    return IntervalCode{unit, count, QString::number(seconds)};
}

} // namespace

std::optional<IntervalMapping> mapInterval(const QVector<IntervalCode> &codes, DataIntervalType unit, int count)
{
    // Comes before the checks on unit and count, so a table can offer intervals that the switch
    // would refuse, such as Binance's three days or Huobi's year.
    if (const IntervalCode *exact = findRow(codes, unit, count))
        return IntervalMapping{unit, count, exact->code, 1};

    switch (unit) {
    case DataIntervalType::Minute:
        if (listed(kMinuteCounts, count))
            return divisor(codes, DataIntervalType::Minute, kMinuteCandidates, count);
        return std::nullopt;
    case DataIntervalType::Hour:
        if (!listed(kHourCounts, count))
            return std::nullopt;
        // Hours are preferred and minutes are the last resort. Poloniex has no one-hour row, so
        // one hour becomes two 30-minute candles and three hours become six.
        if (auto hours = divisor(codes, DataIntervalType::Hour, kHourCandidates, count))
            return hours;
        return divisor(codes, DataIntervalType::Minute, kMinuteCandidates, count * 60);
    case DataIntervalType::Day:
        if (count != 1)
            return std::nullopt;
        // No remainder test is needed because every hour candidate divides 24; a 12-hour row gives
        // multiplier 2. Minutes are not tried.
        for (int b : kHourCandidates) {
            if (const IntervalCode *hour = findRow(codes, DataIntervalType::Hour, b))
                return IntervalMapping{DataIntervalType::Hour, b, hour->code, 24 / b};
        }
        return std::nullopt;
    case DataIntervalType::Week:
    case DataIntervalType::Month:
        if (count != 1)
            return std::nullopt;
        // A month takes 31 daily candles, the most it can span. Without a one-day row nothing is
        // returned; hours are not tried.
        if (const IntervalCode *day = findRow(codes, DataIntervalType::Day, 1))
            return IntervalMapping{DataIntervalType::Day, 1, day->code, unit == DataIntervalType::Week ? 7 : 31};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Narrower than the cryptowatch() table: its three-day row, 259200, is not accepted here.
bool isCommonExchangeInterval(int seconds)
{
    switch (seconds) {
    case 60: case 180: case 300: case 900: case 1800: case 3600: case 7200: case 14400: case 21600: case 43200:
    case 86400: case 604800:
        return true;
    default:
        return false;
    }
}

namespace intervalcodes {

using U = DataIntervalType;

// Thirty minutes become two 900-second candles and twelve hours two of 21600.
QVector<IntervalCode> gdax()
{
    return {secondsRow(U::Minute, 1, 60),   secondsRow(U::Minute, 5, 300), secondsRow(U::Minute, 15, 900),
            secondsRow(U::Hour, 1, 3600),   secondsRow(U::Hour, 6, 21600), secondsRow(U::Day, 1, 86400)};
}

QVector<IntervalCode> cryptowatch()
{
    return {secondsRow(U::Minute, 1, 60),    secondsRow(U::Minute, 3, 180),   secondsRow(U::Minute, 5, 300),
            secondsRow(U::Minute, 15, 900),  secondsRow(U::Minute, 30, 1800), secondsRow(U::Hour, 1, 3600),
            secondsRow(U::Hour, 2, 7200),    secondsRow(U::Hour, 4, 14400),   secondsRow(U::Hour, 6, 21600),
            secondsRow(U::Hour, 12, 43200),  secondsRow(U::Day, 1, 86400),    secondsRow(U::Day, 3, 259200),
            secondsRow(U::Week, 1, 604800)};
}

// Case matters in these codes: "1m" is a minute and "1M" a month. A four-hour bar takes four "1h"
// candles, since 3 does not divide 4.
QVector<IntervalCode> bitfinex()
{
    return {row(U::Minute, 1, "1m"), row(U::Minute, 5, "5m"), row(U::Minute, 15, "15m"), row(U::Minute, 30, "30m"),
            row(U::Hour, 1, "1h"),   row(U::Hour, 3, "3h"),   row(U::Hour, 6, "6h"),     row(U::Hour, 12, "12h"),
            row(U::Day, 1, "1D"),    row(U::Week, 1, "7D"),   row(U::Month, 1, "1M")};
}

// The only table here with an eight-hour row; elsewhere that bar is put together from shorter
// candles.
QVector<IntervalCode> binance()
{
    return {row(U::Minute, 1, "1m"), row(U::Minute, 3, "3m"), row(U::Minute, 5, "5m"), row(U::Minute, 15, "15m"),
            row(U::Minute, 30, "30m"), row(U::Hour, 1, "1h"), row(U::Hour, 2, "2h"),  row(U::Hour, 4, "4h"),
            row(U::Hour, 6, "6h"),   row(U::Hour, 8, "8h"),   row(U::Hour, 12, "12h"), row(U::Day, 1, "1d"),
            row(U::Day, 3, "3d"),    row(U::Week, 1, "1w"),   row(U::Month, 1, "1M")};
}

// Covers the same intervals as cryptowatch() under different codes, so both map a request to the
// same unit, count and multiplier.
QVector<IntervalCode> okex()
{
    return {row(U::Minute, 1, "1min"),  row(U::Minute, 3, "3min"),  row(U::Minute, 5, "5min"),
            row(U::Minute, 15, "15min"), row(U::Minute, 30, "30min"), row(U::Hour, 1, "1hour"),
            row(U::Hour, 2, "2hour"),   row(U::Hour, 4, "4hour"),   row(U::Hour, 6, "6hour"),
            row(U::Hour, 12, "12hour"), row(U::Day, 1, "1day"),     row(U::Day, 3, "3day"),
            row(U::Week, 1, "1week")};
}

// The order of letter and digit matters: "M1" is a minute, "1M" a month. Twelve hours become three
// "H4" candles.
QVector<IntervalCode> hitbtc()
{
    return {row(U::Minute, 1, "M1"), row(U::Minute, 3, "M3"), row(U::Minute, 5, "M5"), row(U::Minute, 15, "M15"),
            row(U::Minute, 30, "M30"), row(U::Hour, 1, "H1"), row(U::Hour, 4, "H4"),   row(U::Day, 1, "D1"),
            row(U::Week, 1, "D7"),   row(U::Month, 1, "1M")};
}

// The hour is filed under Hour although its code is "60min", so longer hour bars find it: twelve
// hours become twelve of these. The year is reachable only as an exact match.
QVector<IntervalCode> huobi()
{
    return {row(U::Minute, 1, "1min"), row(U::Minute, 5, "5min"), row(U::Minute, 15, "15min"),
            row(U::Minute, 30, "30min"), row(U::Hour, 1, "60min"), row(U::Day, 1, "1day"),
            row(U::Week, 1, "1week"),  row(U::Month, 1, "1mon"),  row(U::Year, 1, "1year")};
}

// There is no week row, so a week is built from seven daily candles.
QVector<IntervalCode> poloniex()
{
    return {secondsRow(U::Minute, 1, 60),    secondsRow(U::Minute, 5, 300),  secondsRow(U::Minute, 15, 900),
            secondsRow(U::Minute, 30, 1800), secondsRow(U::Hour, 2, 7200),   secondsRow(U::Hour, 4, 14400),
            secondsRow(U::Day, 1, 86400)};
}

} // namespace intervalcodes
