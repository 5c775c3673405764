// Gemini market-data frames through a symbol socket's parser worker. Promises: a trade
// record carries a readable, non-negative amount and a price above 0, its minute volume is
// a finite, non-negative number; the book keeps each side strictly ordered (bids highest
// first, asks lowest first) with finite, positive sizes; a best bid/ask report holds the
// first level of each side and a usable time; the flush's one batch holds exactly those trades
// and that report. The batch then runs through the Gemini handler and its quote maker
// (handlerrig.h).

#include <QVector>

#include <cmath>

#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/clients/gemini/geminiqt.h"
#include "exchanges/clients/gemini/gemwebsocketworker.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

// The batches leave through the worker's timer; the target flushes them itself.
class Worker : public gemq::GemWebSocketWorker
{
public:
    using gemq::GemWebSocketWorker::flushBatches;
};

void checkSide(const QVector<gemq::GemWebSocketWorker::Level> &side, bool bids)
{
    for (int i = 0; i < side.size(); ++i) {
        ORVANE_FUZZ_CHECK(std::isfinite(side.at(i).first));
        ORVANE_FUZZ_CHECK(std::isfinite(side.at(i).second) && side.at(i).second > 0.0);
        if (i > 0)
            ORVANE_FUZZ_CHECK(bids ? side.at(i - 1).first > side.at(i).first : side.at(i - 1).first < side.at(i).first);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));

    Worker worker;
    QVector<gemq::TradeEvent> trades;
    QVector<cxdata::marketdata::BidAskUpdate> quotes;
    QObject::connect(&worker, &gemq::GemWebSocketWorker::tradeEvents,
                     [&](const QVector<gemq::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &gemq::GemWebSocketWorker::bidAskUpdate,
                     [&](const cxdata::marketdata::BidAskUpdate &quote) { quotes.append(quote); });
    QVector<gemq::UpdateBatch> batches;
    QObject::connect(&worker, &gemq::GemWebSocketWorker::updateBatch,
                     [&](const gemq::UpdateBatch &batch) { batches.append(batch); });
    // Twice: the second update of a minute adds to the first, and changes the same levels.
    worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.flushBatches();

    for (const gemq::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(std::isfinite(trade.amount) && trade.amount >= 0.0);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.price) && trade.price > 0.0);
        ORVANE_FUZZ_CHECK(trade.time >= 1);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.minuteVolume) && trade.minuteVolume >= 0.0);
    }
    checkSide(worker.bids(), true);
    checkSide(worker.asks(), false);
    ORVANE_FUZZ_CHECK(quotes.size() <= 1);
    for (const cxdata::marketdata::BidAskUpdate &quote : qAsConst(quotes)) {
        ORVANE_FUZZ_CHECK(!worker.bids().isEmpty() && !worker.asks().isEmpty());
        ORVANE_FUZZ_CHECK(quote.bid == worker.bids().constFirst().first);
        ORVANE_FUZZ_CHECK(quote.ask == worker.asks().constFirst().first);
        ORVANE_FUZZ_CHECK(quote.time >= 1);
    }
    // One flush, one batch: the same trades and the same report, or nothing at all.
    ORVANE_FUZZ_CHECK(batches.size() == (trades.isEmpty() && quotes.isEmpty() ? 0 : 1));
    for (const gemq::UpdateBatch &batch : qAsConst(batches)) {
        ORVANE_FUZZ_CHECK(batch.trades.size() == trades.size());
        ORVANE_FUZZ_CHECK(batch.hasBidAsk == !quotes.isEmpty());
        if (batch.hasBidAsk)
            ORVANE_FUZZ_CHECK(batch.bidAsk.bid == quotes.constFirst().bid && batch.bidAsk.ask == quotes.constFirst().ask
                              && batch.bidAsk.time == quotes.constFirst().time);
    }

    gemq::GeminiQt *client = fuzzrig::handler<gemq::GemPriceHistoryHandler>(
        QStringLiteral("btcusd"), [](const auto &log, const auto &provider, QObject *owner) {
            return new gemq::GemPriceHistoryHandler(log, QStringLiteral("GEMINI"), provider, owner);
        })->gemini();
    for (const gemq::UpdateBatch &batch : qAsConst(batches))
        emit client->updateBatch(QStringLiteral("btcusd"), batch);
    return 0;
}
