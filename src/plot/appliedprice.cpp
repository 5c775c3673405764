#include "plot/appliedprice.h"

#include <algorithm>

#include "marketdata/tacandles.h"

namespace {

// Rewrites the values from bar `from` on, the series grown or cut to the bars' length. Bars
// whose series were edited to different lengths yield values only where all three inputs
// exist.
template <typename F>
void deriveTail(const TACandles &c, QVector<double> *series, int from, F f)
{
    const int n = std::min({c.high.size(), c.low.size(), c.close.size()});
    series->resize(n);
    const double *h = c.high.constData();
    const double *l = c.low.constData();
    const double *cl = c.close.constData();
    double *o = series->data();
    for (int i = std::max(0, from); i < n; ++i)
        o[i] = f(h[i], l[i], cl[i]);
}

template <typename F>
QVector<double> derive(const TACandles &c, F f)
{
    QVector<double> out;
    deriveTail(c, &out, 0, f);
    return out;
}

// One formula per computed price, shared by the whole series and a tail of it, so the two
// give the same values to the last bit.
const auto median = [](double h, double l, double) { return (h + l) * 0.5; };
const auto typical = [](double h, double l, double c) { return (h + l + c) / 3.0; };
const auto weighted = [](double h, double l, double c) { return (h + l + c + c) * 0.25; };

} // namespace

QVector<double> medianPrice(const TACandles &candles)
{
    return derive(candles, median);
}

QVector<double> typicalPrice(const TACandles &candles)
{
    return derive(candles, typical);
}

QVector<double> weightedClose(const TACandles &candles)
{
    return derive(candles, weighted);
}

bool refreshAppliedPriceTail(const TACandles &candles, Orvane::AppliedPrice price, QVector<double> *series,
                             int from)
{
    switch (price) {
    case Orvane::PriceMedian:
        deriveTail(candles, series, from, median);
        return true;
    case Orvane::PriceTypical:
        deriveTail(candles, series, from, typical);
        return true;
    case Orvane::PriceWeighted:
        deriveTail(candles, series, from, weighted);
        return true;
    default:
        return false;
    }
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
