#pragma once

// What the candle downloader tests ask for and how they wait for the one answer. The
// request is for the Last side with every downloaded bar counted (FirstPrice), so a test
// sees the exchange's rows and not the open-price rule of the shared assembly.

#include <QDateTime>
#include <QString>

#include "marketdata/pricehistoryrequest.h"

class LoopbackHttpServer;
class QSignalSpy;

namespace cxdata {
class AbstractCandleDownloader;
}

namespace candlerequests {

// An invalid date (no bound) for a negative time.
QDateTime utcFromMs(qint64 ms);
QDateTime utcFromSecs(qint64 secs);

cxdata::PriceHistoryRequest lastSide(const QString &symbol, const QString &interval, int count,
                                     const QDateTime &lastDate = QDateTime(),
                                     const QDateTime &firstDate = QDateTime());

// Runs the downloader and waits for its finished signal (spied by `finished`); false when
// nothing comes within five seconds or when it finishes more than once. With a server, also
// false when that server is asked before the event loop turns: the work must not start
// inside run(), where the caller has not yet connected to the answer.
bool runToFinish(cxdata::AbstractCandleDownloader *downloader, QSignalSpy &finished,
                 const LoopbackHttpServer *server = nullptr);

} // namespace candlerequests
