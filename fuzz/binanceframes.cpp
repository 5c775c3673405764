// Binance aggregated-trade frames through a symbol stream's parser worker. Promises: a trade
// record is an "aggTrade" message whose time is a number after 1970 and whose quantity and
// price read as finite numbers, as text or numbers (the quantity not negative, the price
// above 0); its minute volume is a finite, non-negative number. The records then run
// through the Binance handler and its quote maker (handlerrig.h).

#include <QVector>

#include <cmath>

#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/clients/binance/binancetradeswebsocketworker.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

// The batches leave through the worker's timer; the target flushes them itself.
class Worker : public bncq::BinanceTradesWebSocketWorker
{
public:
    using bncq::BinanceTradesWebSocketWorker::flushBatches;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));

    Worker worker;
    QVector<bncq::TradeEvent> trades;
    QObject::connect(&worker, &bncq::BinanceTradesWebSocketWorker::tradeEvents,
                     [&](const QVector<bncq::TradeEvent> &batch) { trades += batch; });
    // Twice: the second trade of a minute adds to the first.
    worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.flushBatches();

    for (const bncq::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(trade.time >= 1);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.amount) && trade.amount >= 0.0);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.price) && trade.price > 0.0);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.minuteVolume) && trade.minuteVolume >= 0.0);
    }

    bncq::BinanceQt *client =
        fuzzrig::handlerOn<bncq::BinancePriceHistoryHandler, bncq::BinanceApiClient>(QStringLiteral("BINANCE"),
                                                                                    QStringLiteral("BTCUSDT"))->binance();
    emit client->tradeEvents(QStringLiteral("BTCUSDT"), trades);
    return 0;
}
