#include "plot/appliedprice.h"

#include <algorithm>

#include "marketdata/tacandles.h"

namespace {

// Bars whose series were edited to different lengths yield values only where all three
// inputs exist.
template <typename F>
QVector<double> derive(const TACandles &c, F f)
{
    const int n = std::min({c.high.size(), c.low.size(), c.close.size()});
    QVector<double> out(n);
    const double *h = c.high.constData();
    const double *l = c.low.constData();
    const double *cl = c.close.constData();
    double *o = out.data();
    for (int i = 0; i < n; ++i)
        o[i] = f(h[i], l[i], cl[i]);
    return out;
}

} // namespace

QVector<double> medianPrice(const TACandles &candles)
{
    return derive(candles, [](double h, double l, double) { return (h + l) * 0.5; });
}

QVector<double> typicalPrice(const TACandles &candles)
{
    return derive(candles, [](double h, double l, double c) { return (h + l + c) / 3.0; });
}

QVector<double> weightedClose(const TACandles &candles)
{
    return derive(candles, [](double h, double l, double c) { return (h + l + c + c) * 0.25; });
}

QVector<double> appliedPriceSeries(const TACandles &candles, Orvane::AppliedPrice price)
{
    switch (price) {
    case Orvane::PriceClose: return candles.close;
    case Orvane::PriceOpen: return candles.open;
    case Orvane::PriceHigh: return candles.high;
    case Orvane::PriceLow: return candles.low;
    case Orvane::PriceMedian: return medianPrice(candles);
    case Orvane::PriceTypical: return typicalPrice(candles);
    case Orvane::PriceWeighted: return weightedClose(candles);
    }
    return candles.close;
}
