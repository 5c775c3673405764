// HitBTC websocket frames through the feed's parser worker.
// Promises: a trade record names its symbol and carries a usable time and price and a finite,
// non-negative minute volume; a ticker record names its symbol and carries a usable time.

#include <QVector>

#include <cmath>

#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"
#include "fuzzcheck.h"

namespace {

// The batches leave through the worker's timer; the target flushes them itself.
class Worker : public hitb::HitBtcWebSocketFeedWorker
{
public:
    using hitb::HitBtcWebSocketFeedWorker::flushBatches;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    Worker worker;
    QVector<hitb::TradeEvent> trades;
    QVector<hitb::TickerEvent> tickers;
    QObject::connect(&worker, &hitb::HitBtcWebSocketFeedWorker::tradeEvents,
                     [&](const QVector<hitb::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &hitb::HitBtcWebSocketFeedWorker::tickerEvents,
                     [&](const QVector<hitb::TickerEvent> &batch) { tickers += batch; });
    // Twice: the second trade of a minute adds to the first.
    worker.enqueueTextMessage(frame);
    worker.enqueueTextMessage(frame);
    worker.flushBatches();

    for (const hitb::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(!trade.symbol.isEmpty());
        ORVANE_FUZZ_CHECK(trade.time >= 0);
        bool ok = false;
        const double price = trade.data.value(QStringLiteral("price")).toString().toDouble(&ok);
        ORVANE_FUZZ_CHECK(ok && std::isfinite(price) && price > 0.0);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.minuteVolume) && trade.minuteVolume >= 0.0);
    }
    for (const hitb::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(!ticker.symbol.isEmpty());
        ORVANE_FUZZ_CHECK(ticker.time >= 0);
    }
    return 0;
}
