#pragma once

// Prices of the simulated exchanges: one seeded random walk per instrument on a minute grid,
// so that every question about the past gets the same answer however it is asked. A candle
// of minute m opens at the walk's value of m - 1 and closes at the value of m; a live trade
// inside minute m lies on the straight line between the two, so history and live trades
// never contradict each other, whatever the granularity a client asks for.
//
// Instruments are keyed by letters and digits only, lower case ("BTC-USD", "btcusd",
// "tBTCUSD" without its prefix...), so a feed's symbol and its Cryptowatch pair share a walk.

#include <QHash>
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

private:
    struct Walk
    {
        qint64 firstMinute = 0;
        QVector<double> closes; // close of firstMinute + i
        quint64 state = 0;      // generator state going forward
        quint64 backState = 0;  // generator state going back
    };

    Walk &walkOf(const QString &symbol, qint64 minute);
    double minuteClose(const QString &symbol, qint64 minute);
    static double step(quint64 &state);

    quint64 m_seed;
    QHash<QString, Walk> m_walks;
};

} // namespace simulator
