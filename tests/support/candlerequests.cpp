/*
 * Builds Last-side history requests and drives a downloader through a single run, judging it by
 * the signals the caller's spy has counted. The spy must be attached before runToFinish() is
 * called.
 */
#include "support/candlerequests.h"

#include <QSignalSpy>
#include <QTest>

#include "marketdata/abstractcandledownloader.h"
#include "support/loopbackhttpserver.h"
#include "support/testtime.h"

namespace candlerequests {

QDateTime utcFromMs(qint64 ms)
{
    return ms >= 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

QDateTime utcFromSecs(qint64 secs)
{
    return secs >= 0 ? QDateTime::fromSecsSinceEpoch(secs, Qt::UTC) : QDateTime();
}

cxdata::PriceHistoryRequest lastSide(const QString &symbol, const QString &interval, int count,
                                     const QDateTime &lastDate, const QDateTime &firstDate)
{
    cxdata::PriceHistoryRequest request;
    request.symbol = symbol;
    request.interval = interval;
    request.count = count;
    request.side = QuotationSide::Last;
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::FirstPrice;
    request.lastDate = lastDate;
    request.firstDate = firstDate;
    return request;
}

bool runToFinish(cxdata::AbstractCandleDownloader *downloader, QSignalSpy &finished, const LoopbackHttpServer *server)
{
    downloader->run();
    // Checked before any event is processed, so a request counted here was there by the time run()
    // returned.
    if (server && server->requestCount() != 0)
        return false;
    // The wait ends at one signal or more; the second comparison catches several that arrived
    // within the same wait.
    return QTest::qWaitFor([&] { return finished.count() >= 1; }, testsupport::scaledMs(5000)) && finished.count() == 1;
}

} // namespace candlerequests
