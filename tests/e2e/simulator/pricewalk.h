#pragma once

// Prices of the simulated exchanges: one seeded random walk per instrument on a minute grid,
// so that every question about the past gets the same answer however it is asked. A candle
// of minute m opens at the walk's value of m - 1 and closes at the value of m; a live trade
// inside minute m lies on the straight line between the two, so history and live trades
// never contradict each other, whatever the granularity a client asks for.
//
// Instruments are keyed by letters and digits only, lower case ("BTC-USD", "btc_usd" and
// "btcusd" are one), so a feed's symbol and its Cryptowatch pair mostly share a walk.
//
// The walk is cut into chunks of kChunkMinutes, each walked from the close before it with a
// generator seeded by the instrument and the chunk, so a minute years away from the origin
// costs one chunk's steps and a handful of kept numbers, not the whole walk in memory: per
// instrument the closes before every chunk from the origin on (a few thousand) and the
// chunks used last.

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

namespace simulator {

struct Candle
{
    qint64 start = 0; // seconds since the epoch
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

class PriceWalk
{
public:
    explicit PriceWalk(quint64 seed = 1);

    static QString instrumentKey(const QString &symbol);

    // The price at a moment (milliseconds since the epoch).
    double priceAt(const QString &symbol, qint64 msecs);
    // The candle of [start, start + lengthSeconds), built from its minutes; one still forming
    // at nowMsecs ends at the price of that moment.
    Candle candle(const QString &symbol, qint64 start, qint64 lengthSeconds, qint64 nowMsecs);
    // Moves the instrument to a new level from a moment on (news hitting the market): every
    // price from then on is the walk's times the factor, history after it included, so a
    // chart's last bar visibly moves and a later history answer still agrees with it.
    void jump(const QString &symbol, qint64 atMsecs, double factor);

private:
    static constexpr qint64 kChunkMinutes = 1024;
    static constexpr int kKeptChunks = 64;

    struct Walk
    {
        quint64 seed = 0;        // of the instrument
        qint64 firstChunk = 0;
        QVector<double> anchors; // close before chunk firstChunk + i
        QHash<qint64, QVector<double>> chunks; // closes of recently used chunks
        QVector<QPair<qint64, double>> jumps;  // (from msecs, factor), in time order
    };

    Walk &walkOf(const QString &symbol);
    double minuteClose(const QString &symbol, qint64 minute);
    // The walk's close of a minute before any jump.
    double walkClose(Walk &walk, qint64 minute);
    static double levelAt(const Walk &walk, qint64 msecs);
    double anchorOf(Walk &walk, qint64 chunk);
    // The closes of a chunk walked from `from`.
    static QVector<double> chunkCloses(const Walk &walk, qint64 chunk, double from);
    static double step(quint64 &state);

    quint64 m_seed;
    QHash<QString, Walk> m_walks;
};

} // namespace simulator
