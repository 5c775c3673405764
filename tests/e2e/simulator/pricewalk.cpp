#include "e2e/simulator/pricewalk.h"

#include <QCryptographicHash>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace simulator {
namespace {

// The walk starts at this minute; history further back grows the walk backwards.
constexpr qint64 kOriginMinute = 1500000000 / 60;

quint64 splitmix(quint64 &state)
{
    quint64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

quint64 hashOf(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(digest.at(i));
    return value;
}

} // namespace

PriceWalk::PriceWalk(quint64 seed)
    : m_seed(seed)
{
}

QString PriceWalk::instrumentKey(const QString &symbol)
{
    QString key;
    for (const QChar c : symbol) {
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

double PriceWalk::step(quint64 &state)
{
    // A step of at most 0.2 % of the price either way.
    const double unit = double(splitmix(state) >> 11) / double(1ull << 53);
    return 1.0 + (unit - 0.5) * 0.004;
}

PriceWalk::Walk &PriceWalk::walkOf(const QString &symbol, qint64 minute)
{
    const QString key = instrumentKey(symbol);
    auto it = m_walks.find(key);
    if (it == m_walks.end()) {
        Walk walk;
        walk.firstMinute = kOriginMinute;
        walk.state = hashOf(key) ^ m_seed;
        walk.backState = ~walk.state;
        // Starting prices between 10 and 10,000 so price scales of every kind are exercised.
        const double start = std::pow(10.0, 1.0 + 3.0 * double(splitmix(walk.state) % 1000) / 1000.0);
        walk.closes.append(std::round(start * 100.0) / 100.0);
        it = m_walks.insert(key, walk);
    }
    Walk &walk = *it;
    const qint64 last = walk.firstMinute + walk.closes.size() - 1;
    if (minute > last) {
        // Geometric growth: a caller going forward minute by minute (an oldest-first answer)
        // would otherwise copy the whole walk at every step.
        const int needed = int(minute - walk.firstMinute + 1);
        if (walk.closes.capacity() < needed)
            walk.closes.reserve(qMax(needed, walk.closes.capacity() * 2));
        for (qint64 m = last + 1; m <= minute; ++m)
            walk.closes.append(walk.closes.constLast() * step(walk.state));
    } else if (minute < walk.firstMinute) {
        QVector<double> earlier;
        earlier.reserve(int(walk.firstMinute - minute));
        double price = walk.closes.constFirst();
        for (qint64 m = walk.firstMinute - 1; m >= minute; --m) {
            price /= step(walk.backState);
            earlier.append(price);
        }
        std::reverse(earlier.begin(), earlier.end());
        walk.closes = earlier + walk.closes;
        walk.firstMinute = minute;
    }
    return walk;
}

double PriceWalk::minuteClose(const QString &symbol, qint64 minute)
{
    Walk &walk = walkOf(symbol, minute);
    return walk.closes.at(int(minute - walk.firstMinute));
}

double PriceWalk::priceAt(const QString &symbol, qint64 msecs)
{
    const qint64 minute = msecs >= 0 ? msecs / 60000 : (msecs - 59999) / 60000;
    const double open = minuteClose(symbol, minute - 1);
    const double close = minuteClose(symbol, minute);
    const double fraction = double(msecs - minute * 60000) / 60000.0;
    return open + (close - open) * fraction;
}

Candle PriceWalk::candle(const QString &symbol, qint64 start, qint64 lengthSeconds, qint64 nowMsecs)
{
    Candle candle;
    candle.start = start;
    const qint64 firstMinute = start / 60;
    const qint64 minutes = qMax<qint64>(1, lengthSeconds / 60);
    candle.open = minuteClose(symbol, firstMinute - 1);
    candle.high = candle.low = candle.close = candle.open;
    const qint64 nowMinute = nowMsecs / 60000;
    for (qint64 m = firstMinute; m < firstMinute + minutes && m <= nowMinute; ++m) {
        const double close = m == nowMinute ? priceAt(symbol, nowMsecs) : minuteClose(symbol, m);
        candle.high = qMax(candle.high, close);
        candle.low = qMin(candle.low, close);
        candle.close = close;
    }
    candle.volume = double(minutes);
    return candle;
}

} // namespace simulator
