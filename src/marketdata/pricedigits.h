#pragma once

// How many decimals a symbol's prices are written with. Every place that shows a price of a
// symbol (the chart's value axis, its tags, the data tip, studies drawn over the prices, the
// quote board) asks here, so one price never reads differently in two of them.
//
// The symbol's tick size, where its feed reports one, gives the decimals that write one tick.
// A catalogue's tick can be coarser than the steps the prices really take (a pair priced at
// 0.25 with a tick of 0.01 moves in ten-thousandths), and the prices would then read alike:
// so the prices seen raise the decimals to what their own steps need, up to six significant
// digits (the rest is noise of arithmetic, not a step of the market). Without a tick size the
// prices alone decide, up to eight significant digits.

#include <QVector>

namespace cxdata {
namespace marketdata {

// The most decimals a price is ever written with.
constexpr int kMaximumPriceDigits = 8;

// Decimals that write one tick exactly: 0.01 gives 2, 0.25 gives 2, 0.00001 gives 5, 1 and 10
// give 0; -1 for a size that is zero, negative or not a number.
int tickSizeDigits(double tickSize);

// Decimals a price's own steps need (2.352 gives 3, 0.25 gives 2), at most those that show it
// with six significant digits; -1 for zero or a price that is not a number.
int priceValueDigits(double price);

class PriceDigits
{
public:
    // A size that gives no digits (zero, negative, not a number) makes the tick unknown.
    void setTickSize(double tickSize);
    bool hasTickSize() const { return m_tickDigits >= 0; }

    void addPrice(double price);
    void addPrices(const QVector<double> &prices);
    // Forgets the prices (a new series); the tick size stays.
    void clearPrices() { m_valueDigits = m_aloneDigits = -1; }

    // The decimals by the rule above; -1 while neither a tick size nor a price is known.
    int digits() const
    {
        if (m_tickDigits < 0)
            return m_aloneDigits;
        return m_tickDigits > m_valueDigits ? m_tickDigits : m_valueDigits;
    }

    friend bool operator==(const PriceDigits &a, const PriceDigits &b)
    {
        return a.m_tickDigits == b.m_tickDigits && a.m_valueDigits == b.m_valueDigits
            && a.m_aloneDigits == b.m_aloneDigits;
    }
    friend bool operator!=(const PriceDigits &a, const PriceDigits &b) { return !(a == b); }

private:
    int m_tickDigits = -1;
    int m_valueDigits = -1; // the prices' steps beside a tick size
    int m_aloneDigits = -1; // the prices' steps where they alone decide
};

// The rule for a tick size and a handful of prices at once.
int priceDigits(double tickSize, const QVector<double> &prices);

} // namespace marketdata
} // namespace cxdata
