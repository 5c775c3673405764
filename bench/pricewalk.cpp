#include "pricewalk.h"

#include <algorithm>

namespace benchbars {

TACandles priceWalk(int count)
{
    TACandles c;
    c.reserve(count);
    double price = 100.0;
    for (int i = 0; i < count; ++i) {
        // In 64 bits: i * 7919 leaves the int range beyond 271,000 bars.
        const double step = double((i * 7919LL) % 13 - 6) * 0.1;
        TACandle b;
        b.open = price;
        b.close = price + step;
        b.high = std::max(b.open, b.close) + 0.3 + (i % 5) * 0.1;
        b.low = std::min(b.open, b.close) - 0.3 - (i % 3) * 0.1;
        b.volume = 1000 + i % 17;
        b.timestamp = kFirstBarTime + i * 60000.0;
        c.append(b);
        price = b.close;
    }
    return c;
}

} // namespace benchbars
