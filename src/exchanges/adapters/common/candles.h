#pragma once

// The candle records of the exchange candle downloaders and the one bar merge they share.
//
// GDAX answers (as the GDAX client decodes them) and Cryptowatch rows are held as GdaxCandle
// (seconds, GDAX's field order);
// every other REST source as ExchangeCandle (milliseconds). The merge, the final assembly
// and the follow-up arithmetic are written once over both through CandleTraits.

#include <QMetaType>
#include <QVector>

#include <algorithm>

#include "exchanges/clients/common/gdaxcandle.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricehistoryrequest.h"
#include "marketdata/tacandles.h"
#include "marketdata/timeframes.h"

struct ExchangeCandle
{
    qint64 time = 0; // start of the candle, ms since the epoch (UTC)
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
};

Q_DECLARE_TYPEINFO(ExchangeCandle, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(ExchangeCandle)

template<typename Candle>
struct CandleTraits;

template<>
struct CandleTraits<GdaxCandle>
{
    static constexpr qint64 msPerUnit = 1000;
};

template<>
struct CandleTraits<ExchangeCandle>
{
    static constexpr qint64 msPerUnit = 1;
};

namespace cxdata {
namespace candles {

// Start of the bar of (unit, count) that holds the candle, in the candle's own time unit;
// 0 when the interval has no bars (ticks, unknown units). Bars are cut in a zone that is
// `zoneOffsetMs` ahead of UTC (an exchange that closes its days at 00:00 UTC+08:00); the
// zones used have no daylight saving, so a fixed shift is exact.
template<typename Candle>
qint64 barKey(const Candle &candle, marketdata::DataIntervalType unit, int count, qint64 zoneOffsetMs = 0)
{
    constexpr qint64 scale = CandleTraits<Candle>::msPerUnit;
    const marketdata::BarPeriod period =
        marketdata::barPeriod(candle.time * scale + zoneOffsetMs, unit, count, 0, 0);
    if (period.isNull())
        return 0;
    return (period.start - zoneOffsetMs) / scale;
}

// A later candle of the same bar folded into it: its range widens, its volume adds, the later
// close stands.
template<typename Candle>
void foldIntoBar(Candle &bar, const Candle &c)
{
    bar.high = std::max(bar.high, c.high);
    bar.low = std::min(bar.low, c.low);
    bar.volume += c.volume;
    bar.close = c.close;
}

// Folds `in` (oldest first) into bars of (unit, count) at the end of `out`.
//
// Into an empty list every bar the candles cover is built. Into a list that has bars, the
// candles complete its newest bar only when one of them starts exactly at that bar's time
// (finer candles of the bar just downloaded); otherwise `out` is left as it was. Every bar
// after the first opens at the close of the bar before it, so a resampled series has no
// gaps between bodies.
template<typename Candle>
void mergeCandles(QVector<Candle> &out, const QVector<Candle> &in, marketdata::DataIntervalType unit, int count,
                  qint64 zoneOffsetMs = 0)
{
    bool replaced = false;
    if (!out.isEmpty() && !in.isEmpty() && out.constLast().time == in.constFirst().time) {
        out.removeLast();
        replaced = true;
    }
    if (in.isEmpty())
        return;

    Candle bar;
    int next = 0;
    if (replaced || out.isEmpty()) {
        bar = in.constFirst();
        bar.time = barKey(bar, unit, count, zoneOffsetMs);
        next = 1;
    } else {
        const qint64 lastTime = out.constLast().time;
        const auto found = std::lower_bound(in.cbegin(), in.cend(), lastTime,
                                            [](const Candle &c, qint64 t) { return c.time < t; });
        if (found == in.cend() || found->time != lastTime)
            return;
        bar = *found;
        out.removeLast();
        next = int(found - in.cbegin()) + 1;
    }

    for (int i = next; i < in.size(); ++i) {
        const Candle &c = in.at(i);
        const qint64 key = barKey(c, unit, count, zoneOffsetMs);
        if (key == bar.time) {
            foldIntoBar(bar, c);
        } else {
            out.append(bar);
            const double previousClose = bar.close;
            bar = c;
            bar.time = key;
            bar.open = previousClose;
        }
    }

    // A single bar into an empty list is kept: a short history or a fresh top-up must not
    // vanish because it fits in one bar.
    if (out.isEmpty() || (out.constLast().time != bar.time && bar.time != 0))
        out.append(bar);
}

// Candles of the bar's own period (oldest first) moved onto the bar grid: a candle whose
// time is not a bar start goes into the bar that holds its time, joining a candle of that
// bar next to it (the earlier's open, the later's close).
template<typename Candle>
void alignToBars(QVector<Candle> &candles, marketdata::DataIntervalType unit, int count, qint64 zoneOffsetMs = 0)
{
    QVector<Candle> aligned;
    aligned.reserve(candles.size());
    for (Candle c : qAsConst(candles)) {
        const qint64 key = barKey(c, unit, count, zoneOffsetMs);
        if (key == 0) {
            aligned.append(c);
            continue;
        }
        c.time = key;
        if (!aligned.isEmpty() && aligned.constLast().time == key)
            foldIntoBar(aligned.last(), c);
        else
            aligned.append(c);
    }
    candles.swap(aligned);
}

// The response bars from the three candle lists of a download: the main candles (merged
// into bars when they were resampled), completed by the hourly and minute candles, the
// open-price mode applied, cut to the request's count.
template<typename Candle>
TACandles assembleBars(const QVector<Candle> &main, const QVector<Candle> &hourly, const QVector<Candle> &minute,
                       bool resample, marketdata::DataIntervalType unit, int count,
                       const PriceHistoryRequest &request, qint64 zoneOffsetMs = 0)
{
    QVector<Candle> bars;
    if (resample)
        mergeCandles(bars, main, unit, count, zoneOffsetMs);
    else
        bars = main;
    mergeCandles(bars, hourly, unit, count, zoneOffsetMs);
    mergeCandles(bars, minute, unit, count, zoneOffsetMs);

    if (request.openPriceCandlesMode == marketdata::OpenPriceCandlesMode::PreviousClose && bars.size() > 1) {
        for (int i = bars.size() - 1; i >= 1; --i)
            bars[i].open = bars.at(i - 1).close;
        bars.removeFirst();
    }
    if (request.count > 0 && request.count < bars.size())
        bars.remove(0, bars.size() - request.count);

    TACandles samples;
    samples.reserve(bars.size());
    constexpr qint64 scale = CandleTraits<Candle>::msPerUnit;
    for (const Candle &c : qAsConst(bars))
        samples.append(TACandle{c.open, c.high, c.low, c.close, c.volume, 0.0, double(c.time * scale)});
    return samples;
}

} // namespace candles
} // namespace cxdata

// The merge under the name both candle kinds are called with.
inline void mergeIntoBars(QVector<GdaxCandle> &out, const QVector<GdaxCandle> &in,
                          cxdata::marketdata::DataIntervalType unit, int count)
{
    cxdata::candles::mergeCandles(out, in, unit, count);
}

inline void mergeIntoBars(QVector<ExchangeCandle> &out, const QVector<ExchangeCandle> &in,
                          cxdata::marketdata::DataIntervalType unit, int count)
{
    cxdata::candles::mergeCandles(out, in, unit, count);
}
