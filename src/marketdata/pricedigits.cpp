#include "marketdata/pricedigits.h"

#include <algorithm>
#include <cmath>

namespace cxdata {
namespace marketdata {

namespace {

// Beside a tick size the prices' steps count up to six significant digits (a mid price half a
// tick finer stays at the tick's digits on a large price); alone they count up to eight, or a
// price of 42001.25 with no tick known would lose its cents.
constexpr int kSignificantDigits = 6;
constexpr int kSignificantDigitsAlone = 8;

// Powers of ten up to the most decimals, exact in a double.
constexpr double kPowers[kMaximumPriceDigits + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The fewest decimals, up to `limit`, that write the positive value to within a relative
// tolerance: 0.1 + 0.2 is 0.3 to a reader, and a price that came through a float is not
// seven digits finer than it was sent.
int decimalsOf(double magnitude, int limit)
{
    for (int decimals = 0; decimals < limit; ++decimals) {
        const double scaled = magnitude * kPowers[decimals];
        if (std::abs(scaled - std::round(scaled)) <= 1e-7 * scaled)
            return decimals;
    }
    return limit;
}

// The decimals that show the positive value with that many significant digits, 0 to the most.
int significantDecimals(double magnitude, int significant = kSignificantDigits)
{
    const int decimals = significant - 1 - int(std::floor(std::log10(magnitude)));
    return std::clamp(decimals, 0, kMaximumPriceDigits);
}

} // namespace

int tickSizeDigits(double tickSize)
{
    if (!std::isfinite(tickSize) || tickSize <= 0.0)
        return -1;
    return decimalsOf(tickSize, kMaximumPriceDigits);
}

int priceValueDigits(double price)
{
    const double magnitude = std::abs(price);
    if (!std::isfinite(magnitude) || magnitude == 0.0)
        return -1;
    return decimalsOf(magnitude, significantDecimals(magnitude));
}

void PriceDigits::setTickSize(double tickSize)
{
    m_tickDigits = tickSizeDigits(tickSize);
}

void PriceDigits::addPrice(double price)
{
    const double magnitude = std::abs(price);
    if (!std::isfinite(magnitude) || magnitude == 0.0)
        return;
    // Most prices of a series cannot raise the decimals: the cheap bound says so first.
    const int most = significantDecimals(magnitude);
    if (most > m_valueDigits)
        m_valueDigits = std::max(m_valueDigits, decimalsOf(magnitude, most));
    const int mostAlone = significantDecimals(magnitude, kSignificantDigitsAlone);
    if (mostAlone > m_aloneDigits)
        m_aloneDigits = std::max(m_aloneDigits, decimalsOf(magnitude, mostAlone));
}

void PriceDigits::addPrices(const QVector<double> &prices)
{
    for (const double price : prices) {
        // Past the most decimals nothing can raise them any more.
        if (m_valueDigits >= kMaximumPriceDigits && m_aloneDigits >= kMaximumPriceDigits)
            return;
        addPrice(price);
    }
}

int priceDigits(double tickSize, const QVector<double> &prices)
{
    PriceDigits digits;
    digits.setTickSize(tickSize);
    digits.addPrices(prices);
    return digits.digits();
}

} // namespace marketdata
} // namespace cxdata
