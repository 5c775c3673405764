#pragma once

// One object per accepted history request of an exchange feed: it fetches candles from one
// source, turns them into one response and reports the end through finished(). The handler
// that created it connects finished() before run(), reads errorKind()/errorText() or
// response() in its slot, and deletes the downloader later.
//
// finished() passes through one guard, so whatever path ends a download - an answer, a
// failure, an abort, even an abort before the work started - the handler hears of it once.

#include <QDateTime>
#include <QObject>
#include <QString>

#include "marketdata/pricehistoryrequest.h"

namespace cxdata {

class AbstractCandleDownloader : public QObject
{
    Q_OBJECT

public:
    enum ErrorKind {
        NoError = 0,
        SideError = 1,     // the source has no such price side
        IntervalError = 2, // the interval cannot be served
        RequestError = 3,  // network or request failure
    };

    explicit AbstractCandleDownloader(QObject *parent = nullptr);
    ~AbstractCandleDownloader() override;

    QString errorText() const { return m_errorText; }
    int errorKind() const { return m_errorKind; }
    bool isFinishedEmitted() const { return m_finishedEmitted; }

    // Duration tests on whole seconds; the bound is widened to 64 bits before multiplying.
    static bool isShorterThanMinutes(qint64 seconds, int minutes) { return seconds < qint64(minutes) * 60; }
    static bool isLongerThanMinutes(qint64 seconds, int minutes) { return seconds > qint64(minutes) * 60; }
    static bool isLongerThanHours(qint64 seconds, int hours) { return seconds > qint64(hours) * 3600; }

    // Whether a request ending at lastDate reaches up to `now`: no last date, a last date
    // less than 15 minutes back, or one in the future. Only such requests get their newest
    // bar completed from finer candles.
    static bool reachesPresent(const QDateTime &lastDate, const QDateTime &now);

    // Kind-1 text of a source: "GDAX has support for Last history only".
    static QString sideErrorText(const QString &sourceName);

public slots:
    virtual cxdata::PriceHistoryResponse response() const = 0;
    virtual void abort() = 0;
    virtual void run() = 0;

signals:
    void finished();

protected:
    void setError(int kind, const QString &text);
    // The guard: emits finished() the first time only.
    void emitFinishedOnce();
    // The guard, from the event loop: for failures found inside run(), which must reach the
    // handler after its requestPriceHistory() has returned the id.
    void emitFinishedLater();

private:
    QString m_errorText;
    int m_errorKind = NoError;
    bool m_finishedEmitted = false;
};

} // namespace cxdata
