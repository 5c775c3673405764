// The Gemini, Bitfinex and Binance streams at full speed: how many frames per second each
// feed's parser worker turns into records, measured as the GDAX figure is (bench_gdaxparser):
//
// - BM_<Member>Parse: the worker's parse step alone, on this thread, flushed once per round.
// - BM_<Member>FramesOnWorkerThread: frames queued to the worker on its own thread as the
//   socket does, its batches queued back and delivered here, as on the GUI thread.
//
// Gemini frames are "update" messages with one trade and one book change (the book holds a
// few hundred levels); Bitfinex frames are trades sent as "te" and again as "tu", so half of
// them give a record; Binance frames are aggregated trades.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QThread>
#include <QVector>

#include <functional>

#include "core/clock.h"
#include "exchanges/clients/binance/binancetradeswebsocketworker.h"
#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"
#include "exchanges/clients/gemini/gemwebsocketworker.h"

namespace {

constexpr int kFramesPerRound = 10000;
constexpr qint64 kStartMs = 1516010400000; // 2018-01-15 10:00:00 UTC

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QVector<QString> geminiFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        const bool bid = i & 1;
        const double price = bid ? 13560.00 - (i % 300) * 0.01 : 13560.01 + (i % 300) * 0.01;
        const QJsonArray events{
            QJsonObject{{"type", "trade"}, {"tid", 5375547515.0 + i}, {"price", "13560.01"},
                        {"amount", QString::number(0.001 * (1 + i % 500), 'f', 8)}, {"makerSide", "ask"}},
            QJsonObject{{"type", "change"}, {"side", bid ? "bid" : "ask"}, {"price", QString::number(price, 'f', 2)},
                        {"remaining", (i % 7) ? QString::number(1 + i % 13) : QStringLiteral("0")},
                        {"delta", "1"}, {"reason", "place"}}};
        frames.append(compact({{"type", "update"}, {"eventId", 5375547515.0 + i},
                               {"timestampms", double(kStartMs + qint64(i) * 37)}, {"socket_sequence", i},
                               {"events", events}}));
    }
    return frames;
}

QVector<QString> bitfinexFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        const int trade = i / 2;
        frames.append(QStringLiteral("[17,\"%1\",[%2,%3,%4,%5],%6]")
                          .arg(QLatin1String((i & 1) ? "tu" : "te"))
                          .arg(401597393 + trade)
                          .arg(kStartMs + qint64(trade) * 37)
                          .arg((trade & 1) ? -0.001 * (1 + trade % 500) : 0.001 * (1 + trade % 500))
                          .arg(13560.1 + (trade % 100) * 0.1)
                          .arg(i + 1));
    }
    return frames;
}

QVector<QString> binanceFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        frames.append(compact({{"e", "aggTrade"}, {"E", double(kStartMs + qint64(i) * 37)}, {"s", "BTCUSDT"},
                               {"a", 26129 + i}, {"p", QString::number(13560.01 + (i % 100) * 0.01, 'f', 8)},
                               {"q", QString::number(0.001 * (1 + i % 500), 'f', 8)}, {"f", 27781 + i},
                               {"l", 27781 + i}, {"T", double(kStartMs + qint64(i) * 37 - 3)}, {"m", bool(i & 1)},
                               {"M", true}}));
    }
    return frames;
}

// Lets a worker flush on demand: the flush is what hands a batch over.
template<typename Worker>
class Flushable : public Worker
{
public:
    using Worker::Worker;
    using Worker::flushBatches;
};

QSharedPointer<bfnx::SubscriptionMap> bitfinexMap()
{
    auto map = QSharedPointer<bfnx::SubscriptionMap>::create();
    map->insert(17, QStringLiteral("trades"), QStringLiteral("tBTCUSD"), QStringLiteral("BTCUSD"));
    return map;
}

// One member as the two benchmarks see it.
template<typename Worker>
struct Member
{
    std::function<Worker *()> make;
    std::function<void(Worker *, QObject *, qint64 *)> countRecords; // records land in *count
    QVector<QString> frames;
    int recordsPerRound;
};

template<typename Worker>
void parseStep(benchmark::State &state, const Member<Worker> &member, Flushable<Worker> &worker)
{
    QObject context;
    qint64 records = 0;
    member.countRecords(&worker, &context, &records);
    for (auto _ : state) {
        for (const QString &frame : member.frames)
            worker.enqueueTextMessage(frame);
        worker.flushBatches();
    }
    if (records != qint64(state.iterations()) * member.recordsPerRound)
        state.SkipWithError("records were lost");
    state.SetItemsProcessed(qint64(state.iterations()) * member.frames.size());
}

template<typename Worker>
void onWorkerThread(benchmark::State &state, const Member<Worker> &member)
{
    QThread thread;
    Worker *worker = member.make();
    QObject context;
    qint64 records = 0;
    member.countRecords(worker, &context, &records);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(worker, "startOrStop", Qt::BlockingQueuedConnection, Q_ARG(bool, true));

    for (auto _ : state) {
        for (const QString &frame : member.frames)
            QMetaObject::invokeMethod(worker, "enqueueTextMessage", Qt::QueuedConnection, Q_ARG(QString, frame));
        // Everything queued so far has been parsed once this returns.
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
    }
    const qint64 expected = qint64(state.iterations()) * member.recordsPerRound;
    // The last batch leaves with the next 250 ms flush.
    for (int i = 0; i < 100 && records < expected; ++i) {
        QThread::msleep(10);
        QCoreApplication::sendPostedEvents();
    }
    thread.quit();
    thread.wait();
    if (records != expected)
        state.SkipWithError("records were lost");
    state.SetItemsProcessed(qint64(state.iterations()) * member.frames.size());
}

cxdata::Clock *systemClock()
{
    return cxdata::Clock::systemClock();
}

const Member<gemq::GemWebSocketWorker> &gemini()
{
    static const Member<gemq::GemWebSocketWorker> member{
        [] { return new gemq::GemWebSocketWorker(systemClock()); },
        [](gemq::GemWebSocketWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &gemq::GemWebSocketWorker::tradeEvents, context,
                             [count](const QVector<gemq::TradeEvent> &batch) { *count += batch.size(); });
        },
        geminiFrames(), kFramesPerRound};
    return member;
}

const Member<bfnx::BitfinexWebSocketWorker> &bitfinex()
{
    static const Member<bfnx::BitfinexWebSocketWorker> member{
        [] { return new bfnx::BitfinexWebSocketWorker(bitfinexMap(), cxfeed::policies::Bitfinex, systemClock()); },
        [](bfnx::BitfinexWebSocketWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &bfnx::BitfinexWebSocketWorker::tradeEvents, context,
                             [count](const QVector<bfnx::TradeEvent> &batch) { *count += batch.size(); });
        },
        bitfinexFrames(), kFramesPerRound / 2};
    return member;
}

const Member<bncq::BinanceTradesWebSocketWorker> &binance()
{
    static const Member<bncq::BinanceTradesWebSocketWorker> member{
        [] { return new bncq::BinanceTradesWebSocketWorker(systemClock()); },
        [](bncq::BinanceTradesWebSocketWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &bncq::BinanceTradesWebSocketWorker::tradeEvents, context,
                             [count](const QVector<bncq::TradeEvent> &batch) { *count += batch.size(); });
        },
        binanceFrames(), kFramesPerRound};
    return member;
}

void BM_GeminiUpdateParse(benchmark::State &state)
{
    Flushable<gemq::GemWebSocketWorker> worker(systemClock());
    parseStep(state, gemini(), worker);
}
BENCHMARK(BM_GeminiUpdateParse)->Unit(benchmark::kMillisecond);

void BM_GeminiUpdateFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, gemini());
}
BENCHMARK(BM_GeminiUpdateFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BitfinexTradeParse(benchmark::State &state)
{
    Flushable<bfnx::BitfinexWebSocketWorker> worker(bitfinexMap(), cxfeed::policies::Bitfinex, systemClock());
    parseStep(state, bitfinex(), worker);
}
BENCHMARK(BM_BitfinexTradeParse)->Unit(benchmark::kMillisecond);

void BM_BitfinexTradeFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, bitfinex());
}
BENCHMARK(BM_BitfinexTradeFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BinanceAggTradeParse(benchmark::State &state)
{
    Flushable<bncq::BinanceTradesWebSocketWorker> worker(systemClock());
    parseStep(state, binance(), worker);
}
BENCHMARK(BM_BinanceAggTradeParse)->Unit(benchmark::kMillisecond);

void BM_BinanceAggTradeFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, binance());
}
BENCHMARK(BM_BinanceAggTradeFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
