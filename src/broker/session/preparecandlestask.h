#pragma once

// Turns one snapshot answer of the broker (one history chunk, from the snapshot request or the
// communicator) into a series for one price side, resamples it when the interval was asked in a
// base interval, and reports once. Answers below 300 rows are converted on the calling thread;
// longer ones on the global thread pool, which alone touches the reader meanwhile.

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include "broker/session/historicaloffer.h"
#include "marketdata/tacandles.h"
#include "platform/forexconnect/forexconnect.h"

namespace corvexa {
namespace forexconnect {

// Bar rows: the side's open, high, low and close (mid: the mean of bid and ask), the volume.
// Tick rows: close = the side's price, high = the bid, low = the ask, open and volume 0.
// Any other side gives an empty series. Times are the rows' dates in UTC milliseconds.
TACandles snapshotBarsToCandles(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side);
TACandles snapshotTicksToCandles(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side);

class PrepareCandlesTask : public QObject
{
    Q_OBJECT

public:
    // Answers this long or longer are converted on the pool.
    static constexpr int kPoolThreshold = 300;

    explicit PrepareCandlesTask(QObject *parent = nullptr);

signals:
    void requestFinished(QString requestId, TACandles samples, double lastBarTime, double lastBarVolume);
    // errorCode 1: no bars.
    void requestFailed(QString requestId, int errorCode);
    void finished();

public slots:
    void run(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, QString reqId,
             QString timeFrame, bool resample, bool includeWeekends);

private slots:
    void onFinished();
    void onResamplingFinished(TACandles samples);

private:
    void readLastBar(IO2GMarketDataSnapshotResponseReader *reader);
    void converted(const TACandles &samples);
    void report(const TACandles &samples);

    QFutureWatcher<TACandles> m_watcher;
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> m_reader;
    bool m_isBar = true;
    QString m_timeFrame;
    bool m_resample = false;
    bool m_includeWeekends = false;
    QString m_requestId;
    double m_lastBarTime = 0.0;
    double m_lastBarVolume = 0.0;
};

} // namespace forexconnect
} // namespace corvexa
