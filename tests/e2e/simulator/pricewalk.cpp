/*
 * Computes repeatable prices from a seed and a symbol, with no stored history. A question about a
 * moment or a candle is broken down to minutes, each minute to its chunk, and a chunk is walked
 * from its anchor, the close before it. Anchors are extended forwards or backwards on demand and
 * kept, while whole chunks are only a cache. Jumps stay out of both: their factors are multiplied
 * in when a price is read, so adding one makes nothing stored stale.
 */
#include "e2e/simulator/pricewalk.h"

#include <QCryptographicHash>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace simulator {
namespace {

// The walk starts at this minute (more exactly, at the start of its chunk); earlier minutes
// are walked back from there.
constexpr qint64 kOriginMinute = 1500000000 / 60;

// Advances the caller's state and returns a scrambled copy of it, so equal starting states give
// equal sequences.
quint64 splitmix(quint64 &state)
{
    quint64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Rounds down where plain division rounds towards zero: -1 by 1024 gives -1, not 0, so minutes
// before the epoch fall into the right chunk.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b) != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Packs the first eight digest bytes, highest first. The result is the same in every run, unlike
// qHash, whose seed may differ between processes.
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

// The top 53 bits make a unit in [0, 1); 0.75, for example, gives a factor of 1.001. The factor is
// always positive, which anchorOf relies on when it divides.
double PriceWalk::step(quint64 &state)
{
    // A step of at most 0.2 % of the price either way.
    const double unit = double(splitmix(state) >> 11) / double(1ull << 53);
    return 1.0 + (unit - 0.5) * 0.004;
}

// Creates the walk at its first use. The reference points into m_walks, so don't hold it across a
// call that may add another instrument.
PriceWalk::Walk &PriceWalk::walkOf(const QString &symbol)
{
    const QString key = instrumentKey(symbol);
    auto it = m_walks.find(key);
    if (it == m_walks.end()) {
        Walk walk;
        walk.seed = hashOf(key) ^ m_seed;
        // A copy, so that drawing the start leaves walk.seed as it is for the chunks. A draw of 0
        // starts at 10, and 500 at 10^2.5, about 316.23.
        quint64 state = walk.seed;
        // Starting prices between 10 and 10,000 so price scales of every kind are exercised.
        const double start = std::pow(10.0, 1.0 + 3.0 * double(splitmix(state) % 1000) / 1000.0);
        // Minute 25,000,000 lies in chunk 24414, which begins at minute 24,999,936.
        walk.firstChunk = floorDiv(kOriginMinute, kChunkMinutes);
        walk.anchors.append(std::round(start * 100.0) / 100.0);
        it = m_walks.insert(key, walk);
    }
    return *it;
}

// The steps depend only on the instrument and the chunk, and `from` merely scales them. Walked
// from 1.0, the last close is therefore the chunk's total factor.
QVector<double> PriceWalk::chunkCloses(const Walk &walk, qint64 chunk, double from)
{
    quint64 state = walk.seed ^ (quint64(chunk) * 0xD1B54A32D192ED03ull);
    splitmix(state);
    QVector<double> closes(static_cast<int>(kChunkMinutes));
    double price = from;
    for (double &close : closes) {
        price *= step(state);
        close = price;
    }
    return closes;
}

double PriceWalk::anchorOf(Walk &walk, qint64 chunk)
{
    while (chunk >= walk.firstChunk + walk.anchors.size()) {
        const qint64 last = walk.firstChunk + walk.anchors.size() - 1;
        walk.anchors.append(chunkCloses(walk, last, walk.anchors.constLast()).constLast());
    }
    if (chunk < walk.firstChunk) {
        // Back from the origin: the chunk ends where the next one starts.
        QVector<double> earlier;
        // With a next anchor of 100 and a chunk factor of 1.25, this chunk must start at 80 to
        // arrive at 100.
        double next = walk.anchors.constFirst();
        for (qint64 c = walk.firstChunk - 1; c >= chunk; --c) {
            next /= chunkCloses(walk, c, 1.0).constLast();
            earlier.append(next);
        }
        // Collected latest first, but anchors run from the earliest chunk on.
        std::reverse(earlier.begin(), earlier.end());
        walk.anchors = earlier + walk.anchors;
        walk.firstChunk = chunk;
    }
    return walk.anchors.at(int(chunk - walk.firstChunk));
}

double PriceWalk::walkClose(Walk &walk, qint64 minute)
{
    const qint64 chunk = floorDiv(minute, kChunkMinutes);
    auto it = walk.chunks.find(chunk);
    if (it == walk.chunks.end()) {
        // Dropping everything loses only time: a chunk is walked again to the same closes from its
        // kept anchor.
        if (walk.chunks.size() >= kKeptChunks)
            walk.chunks.clear();
        it = walk.chunks.insert(chunk, chunkCloses(walk, chunk, anchorOf(walk, chunk)));
    }
    return it->at(int(minute - chunk * kChunkMinutes));
}

// Factors add up by multiplying: jumps of 1.1 and 0.5 give 0.55 once both have begun. A jump
// counts from its very millisecond.
double PriceWalk::levelAt(const Walk &walk, qint64 msecs)
{
    double level = 1.0;
    for (const auto &jump : walk.jumps) {
        if (jump.first <= msecs)
            level *= jump.second;
    }
    return level;
}

// The close of a minute is the price at its end.
double PriceWalk::minuteClose(const QString &symbol, qint64 minute)
{
    Walk &walk = walkOf(symbol);
    // Minute m ends at (m + 1) * 60000, so a jump anywhere inside it, or exactly at its end, is
    // already in its close.
    return walkClose(walk, minute) * levelAt(walk, (minute + 1) * 60000);
}

double PriceWalk::priceAt(const QString &symbol, qint64 msecs)
{
    // Rounds down for negative times too: -1 ms becomes (-60000) / 60000, minute -1.
    const qint64 minute = msecs >= 0 ? msecs / 60000 : (msecs - 59999) / 60000;
    Walk &walk = walkOf(symbol);
    const double open = walkClose(walk, minute - 1);
    const double close = walkClose(walk, minute);
    const double fraction = double(msecs - minute * 60000) / 60000.0;
    return (open + (close - open) * fraction) * levelAt(walk, msecs);
}

void PriceWalk::jump(const QString &symbol, qint64 atMsecs, double factor)
{
    Walk &walk = walkOf(symbol);
    walk.jumps.append({atMsecs, factor});
    std::sort(walk.jumps.begin(), walk.jumps.end());
}

Candle PriceWalk::candle(const QString &symbol, qint64 start, qint64 lengthSeconds, qint64 nowMsecs)
{
    Candle candle;
    candle.start = start;
    const qint64 firstMinute = start / 60;
    // A length under a minute still counts as one minute.
    const qint64 minutes = qMax<qint64>(1, lengthSeconds / 60);
    candle.open = minuteClose(symbol, firstMinute - 1);
    candle.high = candle.low = candle.close = candle.open;
    const qint64 nowMinute = nowMsecs / 60000;
    for (qint64 m = firstMinute; m < firstMinute + minutes && m <= nowMinute; ++m) {
        // The current minute has no close yet, so the price of this moment stands in; later
        // minutes are left out by the loop's bound.
        const double close = m == nowMinute ? priceAt(symbol, nowMsecs) : minuteClose(symbol, m);
        candle.high = qMax(candle.high, close);
        candle.low = qMin(candle.low, close);
        candle.close = close;
    }
    // A jump inside the candle is a moment of its own: the prices just before and at it were
    // traded, whatever the minute closes on either side say.
    const QVector<QPair<qint64, double>> jumps = walkOf(symbol).jumps;
    for (const auto &jump : jumps) {
        if (jump.first < start * 1000 || jump.first >= (firstMinute + minutes) * 60000 || jump.first > nowMsecs)
            continue;
        // With the walk near 100 and a factor of 1.05, this takes in both about 100 and about 105.
        for (const qint64 at : {jump.first - 1, jump.first}) {
            const double price = priceAt(symbol, at);
            candle.high = qMax(candle.high, price);
            candle.low = qMin(candle.low, price);
        }
    }
    // One unit per minute of the full length, 60 for an hour, even while the candle is still
    // forming.
    candle.volume = double(minutes);
    return candle;
}

} // namespace simulator
