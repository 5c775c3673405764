#pragma once

// What the drawing tests share: hourly bars from a fixed time to place drawings on, and
// scale maps to turn plot positions into canvas pixels without a pane.

#include <QSharedPointer>

#include <qwt_scale_map.h>

#include "marketdata/tacandles.h"

namespace drawingtest {

constexpr double kFirstBar = 1514764800000.0;
constexpr double kHour = 3600000.0;

// `count` bars at `price`, the first one `firstHour` hours after kFirstBar.
inline QSharedPointer<TACandles> hourlyBars(int count, int firstHour = 0, double price = 1.0)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = price;
        bar.timestamp = kFirstBar + (firstHour + i) * kHour;
        bars->append(bar);
    }
    return bars;
}

// Scale values s1..s2 onto pixels p1..p2.
inline QwtScaleMap scaleMap(double s1, double s2, double p1, double p2)
{
    QwtScaleMap map;
    map.setScaleInterval(s1, s2);
    map.setPaintInterval(p1, p2);
    return map;
}

} // namespace drawingtest
