// The Gemini, Bitfinex, Binance, HitBTC, OKEx, Poloniex and Huobi streams at full speed: how
// many frames per second each feed's parser worker turns into records, measured as the GDAX
// figure is (bench_gdaxparser):
//
// - BM_<Member>Parse: the worker's parse step alone, on this thread, flushed once per round.
// - BM_<Member>FramesOnWorkerThread: frames queued to the worker on its own thread as the
//   socket does, its batches queued back and delivered here, as on the GUI thread.
//
// Gemini frames are "update" messages with one trade and one book change (the book holds a
// few hundred levels); Bitfinex frames are trades sent as "te" and again as "tu", so half of
// them give a record; Binance frames are aggregated trades. HitBTC, OKEx, Poloniex and Huobi
// frames carry one trade each, in five symbols; Huobi's are gzip-compressed binary messages,
// so its figure includes the inflate.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QThread>
#include <QTime>
#include <QVector>

#include <functional>

#include "core/clock.h"
#include "exchanges/clients/binance/binancetradeswebsocketworker.h"
#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"
#include "exchanges/clients/gemini/gemwebsocketworker.h"
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"
#include "exchanges/clients/huobi/huobiwebsocketfeedworker.h"
#include "exchanges/clients/okex/okexwebsocketfeedworker.h"
#include "exchanges/clients/poloniex/poloniexwebsocketfeedworker.h"
#include "support/loopbackwebsocketserver.h"

namespace {

// One round is this many frames, built once per feed and replayed in each iteration, so ids,
// sequence numbers and times jump back at each new round. The record check holds only while a
// worker gives records for ids it has already seen. Both benchmarks of a feed share its Member:
// frames, worker recipe, record counter and expected count; parseStep feeds the frames by direct
// calls, onWorkerThread through queued ones.
constexpr int kFramesPerRound = 10000;
constexpr qint64 kStartMs = 1516010400000; // 2018-01-15 10:00:00 UTC

// QJsonObject keeps its keys sorted, so the text carries them in that order and not as the braces
// list them: a Gemini frame starts with "eventId" and ends with "type". The feeds whose frames are
// string templates keep the order written there.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Each frame holds a trade and then a book change, but only the trade counts as a record, so a
// round gives kFramesPerRound of them.
QVector<QString> geminiFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        const bool bid = i & 1;
        // Odd frames are bids and step down from 13560.00, even ones are asks and step up from
        // 13560.01, so the sides do not cross. As 300 is even, each side visits 150 prices: bids
        // 13559.99 to 13557.01, asks 13560.01 to 13562.99.
        const double price = bid ? 13560.00 - (i % 300) * 0.01 : 13560.01 + (i % 300) * 0.01;
        // Ids and times are passed as doubles because they exceed 32 bits; a double holds whole
        // numbers of this size exactly. A remaining of "0" comes at each seventh frame, so levels
        // are removed as well as set: frame 7 clears bid 13559.93, frame 8 sets ask 13560.09 to 9.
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

// Two frames in a row share one trade: frames 2 and 3 are the "te" and "tu" of trade 1, with the
// same id, time, amount -0.002 and price 13560.2. Only the last number, i + 1, differs between
// them besides the tag.
QVector<QString> bitfinexFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        const int trade = i / 2;
        // Channel 17 is the one bitfinexMap() registers; change both together. Odd trades get a
        // negative amount, so both signs are parsed.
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
        // Times advance 37 ms a frame, and "T" lies 3 ms before "E". "f" and "l" are equal, so
        // each aggregate stands for a single trade.
        frames.append(compact({{"e", "aggTrade"}, {"E", double(kStartMs + qint64(i) * 37)}, {"s", "BTCUSDT"},
                               {"a", 26129 + i}, {"p", QString::number(13560.01 + (i % 100) * 0.01, 'f', 8)},
                               {"q", QString::number(0.001 * (1 + i % 500), 'f', 8)}, {"f", 27781 + i},
                               {"l", 27781 + i}, {"T", double(kStartMs + qint64(i) * 37 - 3)}, {"m", bool(i & 1)},
                               {"M", true}}));
    }
    return frames;
}

// Prices run through 100 values, 13560.01 to 13561.00, whatever the symbol: they give the parser
// realistic digits, not a realistic market. Frames of four feeds use this, so a change here shifts
// all their figures.
QString tradePrice(int i)
{
    return QString::number(13560.01 + (i % 100) * 0.01, 'f', 2);
}

// Runs from 0.00100000 to 0.50000000 and starts again after 500 frames; it is never zero.
QString tradeAmount(int i)
{
    return QString::number(0.001 * (1 + i % 500), 'f', 8);
}

// Frame i takes entry i modulo the list's size. The OKEx, Poloniex and Huobi lists also fill the
// subscriptions their workers get, so frames and subscriptions stay in step when a symbol is added
// or removed.
const QStringList kHitBtcSymbols{"ETHBTC", "BTCUSD", "LTCBTC", "XMRBTC", "ETHUSD"};
const QStringList kOkexSymbols{"btc_usdt", "eth_usdt", "ltc_usdt", "eth_btc", "xmr_usdt"};
const QStringList kPoloniexPairs{"BTC_ETH", "BTC_XMR", "BTC_LTC", "USDT_BTC", "BTC_DASH"};
const QStringList kHuobiSymbols{"btcusdt", "ethusdt", "ltcusdt", "ethbtc", "xrpusdt"};

QVector<QString> hitBtcFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        // The id fills %1 first, then the five strings replace %2 to %6 in a single call. Qt::UTC
        // makes the ISO text end in "Z": frame 1 is stamped 2018-01-15T10:00:00.037Z.
        frames.append(QStringLiteral(R"({"jsonrpc":"2.0","method":"updateTrades","params":{"data":[{"id":%1,"price":"%2",)"
                                     R"("quantity":"%3","side":"%4","timestamp":"%5"}],"symbol":"%6"}})")
                          .arg(54469456 + i)
                          .arg(tradePrice(i), tradeAmount(i), QLatin1String((i & 1) ? "buy" : "sell"),
                               QDateTime::fromMSecsSinceEpoch(kStartMs + qint64(i) * 37, Qt::UTC).toString(Qt::ISODateWithMs),
                               kHitBtcSymbols.at(i % kHitBtcSymbols.size())));
    }
    return frames;
}

QVector<QString> okexFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        // Deals are stamped with the time of day in UTC+08:00: 10:00 UTC is 18:00 there.
        frames.append(QStringLiteral(R"([{"channel":"ok_sub_spot_%1_deals","data":[["%2","%3","%4","%5","%6"]]}])")
                          .arg(kOkexSymbols.at(i % kOkexSymbols.size()))
                          .arg(232366 + i)
                          .arg(tradePrice(i), tradeAmount(i), QTime(18, 0).addSecs(i / 10).toString(QStringLiteral("hh:mm:ss")),
                               QLatin1String((i & 1) ? "bid" : "ask")));
    }
    return frames;
}

QVector<QString> poloniexFrames()
{
    QVector<QString> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        // The first number is the channel, 100 plus the index in kPoloniexPairs: frame 3 arrives
        // on 103, which is USDT_BTC. Trades carry no pair name, only this number. Their time is in
        // whole seconds, hence the division by 1000, with ten trades to a second.
        frames.append(QStringLiteral(R"([%1,%2,[["t","%3",%4,"%5","%6",%7]]])")
                          .arg(100 + i % kPoloniexPairs.size())
                          .arg(1000 + i)
                          .arg(42706057 + i)
                          .arg(i & 1)
                          .arg(tradePrice(i), tradeAmount(i))
                          .arg(kStartMs / 1000 + i / 10));
    }
    return frames;
}

// The pair channels name themselves first, as on a live connection.
void namePoloniexPairs(polo::PoloniexWebSocketFeedWorker *worker)
{
    // The ids must follow the same 100 + index rule as poloniexFrames(). Both book sides are
    // empty, since only the pair name matters to the trades that follow.
    for (int i = 0; i < kPoloniexPairs.size(); ++i)
        worker->enqueueTextMessage(QStringLiteral(R"([%1,1,[["i",{"currencyPair":"%2","orderBook":[{},{}]}]]])")
                                       .arg(100 + i)
                                       .arg(kPoloniexPairs.at(i)));
}

QVector<QByteArray> huobiFrames()
{
    QVector<QByteArray> frames;
    frames.reserve(kFramesPerRound);
    for (int i = 0; i < kFramesPerRound; ++i) {
        const qint64 ts = kStartMs + qint64(i) * 37;
        // Compressing here, while the frames are built, keeps its cost out of the timed loops,
        // which then hold only the inflate. Each frame is a gzip stream of its own.
        frames.append(LoopbackWebSocketServer::gzipCompress(
            QStringLiteral(R"({"ch":"market.%1.trade.detail","ts":%2,"tick":{"id":%3,"ts":%2,"data":[)"
                           R"({"amount":%4,"ts":%2,"id":%5,"price":%6,"direction":"%7"}]}})")
                .arg(kHuobiSymbols.at(i % kHuobiSymbols.size()))
                .arg(ts)
                .arg(1000 + i)
                .arg(tradeAmount(i))
                .arg(Q_INT64_C(17000000000) + i)
                .arg(tradePrice(i), QLatin1String((i & 1) ? "buy" : "sell"))
                .toUtf8()));
    }
    return frames;
}

// Gives a new map at each call, so no two workers share one across benchmarks or threads. It pairs
// the channel with the upper-case symbol: ok_sub_spot_btc_usdt_deals with BTC_USDT.
okex::SubscriptionMapPtr okexMap()
{
    okex::SubscriptionMapPtr map(new okex::SubscriptionMap);
    for (const QString &symbol : kOkexSymbols)
        map->insert(QStringLiteral("ok_sub_spot_%1_deals").arg(symbol), symbol.toUpper(), okex::DealsChannel);
    return map;
}

// Only says which pairs are wanted; the link from channel number to pair comes from
// namePoloniexPairs().
polo::SubscriptionListsPtr poloniexLists()
{
    polo::SubscriptionListsPtr lists(new polo::SubscriptionLists);
    for (const QString &pair : kPoloniexPairs)
        lists->addTradePair(pair);
    return lists;
}

// The topic must match the "ch" text of huobiFrames(), for example market.btcusdt.trade.detail.
// The symbol stays in lower case here, unlike in okexMap().
huobi::SubscriptionMapPtr huobiMap()
{
    huobi::SubscriptionMapPtr map(new huobi::SubscriptionMap);
    for (const QString &symbol : kHuobiSymbols)
        map->insert(QStringLiteral("market.%1.trade.detail").arg(symbol), symbol, huobi::TradeDetailTopic);
    return map;
}

// Lets a worker flush on demand: the flush is what hands a batch over.
template<typename Worker>
class Flushable : public Worker
{
public:
    using Worker::Worker;
    using Worker::flushBatches;
};

// Channel 17 stands in for the number a live subscription would be given; bitfinexFrames() writes
// the same one in each frame.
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
    // Used by onWorkerThread() alone, and gives a worker without a parent, as moveToThread()
    // requires. The parse benchmarks build a Flushable themselves, so any set-up done in here must
    // be repeated there.
    std::function<Worker *()> make;
    // Connects the worker's trade signal to a lambda run in the context object's thread. The count
    // must outlive the connection, which ends when the context or the worker is destroyed.
    std::function<void(Worker *, QObject *, qint64 *)> countRecords; // records land in *count
    QVector<QString> frames;
    // Records, not frames: Bitfinex expects 5,000 from 10,000 frames. A wrong figure makes both
    // benchmarks of the feed report an error.
    int recordsPerRound;
    // Members whose frames arrive as binary messages (Huobi, gzip-compressed).
    QVector<QByteArray> binaryFrames = {};

    // Counts both kinds of frame, as a member may leave either list empty.
    int frameCount() const { return frames.size() + binaryFrames.size(); }
};

// Runs wholly on the calling thread and needs no event loop. The caller builds a fresh worker for
// each run, as the library may call a benchmark several times to settle on its iteration count.
template<typename Worker>
void parseStep(benchmark::State &state, const Member<Worker> &member, Flushable<Worker> &worker)
{
    QObject context;
    qint64 records = 0;
    // Context and worker live in the same thread, so the connection is direct: the batch is
    // counted before flushBatches() returns, and that small cost is part of the figure.
    member.countRecords(&worker, &context, &records);
    for (auto _ : state) {
        for (const QString &frame : member.frames)
            worker.enqueueTextMessage(frame);
        for (const QByteArray &frame : member.binaryFrames)
            worker.enqueueBinaryMessage(frame);
        // Flushing inside the loop charges each round with handing over its own records and leaves
        // none waiting when the loop ends.
        worker.flushBatches();
    }
    // Catches too many records as well as too few. Three iterations of Bitfinex must give exactly
    // 15,000.
    if (records != qint64(state.iterations()) * member.recordsPerRound)
        state.SkipWithError("records were lost");
    // The rate is in frames, so Bitfinex's items per second are twice its records per second.
    state.SetItemsProcessed(qint64(state.iterations()) * member.frameCount());
}

// Measures the whole trip: queuing each frame, parsing it on the worker's thread, and taking the
// batches back on this one.
template<typename Worker>
void onWorkerThread(benchmark::State &state, const Member<Worker> &member)
{
    QThread thread;
    Worker *worker = member.make();
    QObject context;
    qint64 records = 0;
    // The context stays on this thread, so once the worker moves, its batches arrive as queued
    // calls. The lambda then runs here only, and the plain qint64 needs no lock. Connecting before
    // the move is fine: Qt picks direct or queued at the moment of the signal.
    member.countRecords(worker, &context, &records);
    // The worker is deleted by its own thread as that finishes, so nothing here may touch it after
    // thread.wait().
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(&thread);
    thread.start();
    // Must come after the move and the start: a blocking call waits for the worker's event loop,
    // so it would hang on a thread that is not running and deadlock on this one.
    QMetaObject::invokeMethod(worker, "startOrStop", Qt::BlockingQueuedConnection, Q_ARG(bool, true));

    for (auto _ : state) {
        // Slots are found by name at run time, so renaming one still compiles; the frames would
        // then go nowhere and the record check would fail. Queuing a QString shares its text
        // instead of copying it.
        for (const QString &frame : member.frames)
            QMetaObject::invokeMethod(worker, "enqueueTextMessage", Qt::QueuedConnection, Q_ARG(QString, frame));
        for (const QByteArray &frame : member.binaryFrames)
            QMetaObject::invokeMethod(worker, "enqueueBinaryMessage", Qt::QueuedConnection, Q_ARG(QByteArray, frame));
        // Everything queued so far has been parsed once this returns.
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        // Delivers the batches posted so far. Some records of this round may still be held by the
        // worker and arrive in a later one, which is why the count is checked over the whole run
        // and not per round.
        QCoreApplication::sendPostedEvents();
    }
    // From here on the clock has stopped, so waiting for the last batch does not weigh on the
    // figure.
    const qint64 expected = qint64(state.iterations()) * member.recordsPerRound;
    // The last batch leaves with the next 250 ms flush.
    for (int i = 0; i < 100 && records < expected; ++i) {
        // At most 100 waits of 10 ms, about a second or four flush periods; lost records thus end
        // in an error and not in an endless wait.
        QThread::msleep(10);
        QCoreApplication::sendPostedEvents();
    }
    // The thread must have ended before its QThread is destroyed at the end of this function.
    // quit() ends the event loop, wait() blocks until the thread is done.
    thread.quit();
    thread.wait();
    if (records != expected)
        state.SkipWithError("records were lost");
    state.SetItemsProcessed(qint64(state.iterations()) * member.frameCount());
}

// Frame times count from the fixed kStartMs, so they do not follow this clock.
cxdata::Clock *systemClock()
{
    return cxdata::Clock::systemClock();
}

// The frames are built at the first call and kept for both Gemini benchmarks. That call is an
// argument of parseStep() or onWorkerThread(), so it is over before timing starts. The other
// members work the same way.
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
    // Half the frames count, as each trade is sent twice and must give one record.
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

const Member<hitb::HitBtcWebSocketFeedWorker> &hitBtc()
{
    static const Member<hitb::HitBtcWebSocketFeedWorker> member{
        [] { return new hitb::HitBtcWebSocketFeedWorker(systemClock()); },
        [](hitb::HitBtcWebSocketFeedWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &hitb::HitBtcWebSocketFeedWorker::tradeEvents, context,
                             [count](const QVector<hitb::TradeEvent> &batch) { *count += batch.size(); });
        },
        hitBtcFrames(), kFramesPerRound};
    return member;
}

const Member<okex::OkexWebSocketFeedWorker> &okexMember()
{
    static const Member<okex::OkexWebSocketFeedWorker> member{
        [] { return new okex::OkexWebSocketFeedWorker(okexMap(), systemClock()); },
        [](okex::OkexWebSocketFeedWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &okex::OkexWebSocketFeedWorker::tradeEvents, context,
                             [count](const QVector<okex::TradeEvent> &batch) { *count += batch.size(); });
        },
        okexFrames(), kFramesPerRound};
    return member;
}

const Member<polo::PoloniexWebSocketFeedWorker> &poloniex()
{
    static const Member<polo::PoloniexWebSocketFeedWorker> member{
        [] {
            // The pairs are named by direct calls while the worker is still on this thread, before
            // onWorkerThread() connects the counter and moves it, so they are in place ahead of
            // the first trade.
            auto *worker = new polo::PoloniexWebSocketFeedWorker(poloniexLists(), systemClock());
            namePoloniexPairs(worker);
            return worker;
        },
        [](polo::PoloniexWebSocketFeedWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &polo::PoloniexWebSocketFeedWorker::tradeEvents, context,
                             [count](const QVector<polo::TradeEvent> &batch) { *count += batch.size(); });
        },
        poloniexFrames(), kFramesPerRound};
    return member;
}

const Member<huobi::HuobiWebSocketFeedWorker> &huobiMember()
{
    // The text list is empty and the frames go last, into binaryFrames, so only the
    // enqueueBinaryMessage() loops do any work.
    static const Member<huobi::HuobiWebSocketFeedWorker> member{
        [] { return new huobi::HuobiWebSocketFeedWorker(huobiMap(), systemClock()); },
        [](huobi::HuobiWebSocketFeedWorker *worker, QObject *context, qint64 *count) {
            QObject::connect(worker, &huobi::HuobiWebSocketFeedWorker::tradeEvents, context,
                             [count](const QVector<huobi::TradeEvent> &batch) { *count += batch.size(); });
        },
        {}, kFramesPerRound, huobiFrames()};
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
// Parsing happens on another thread, so this thread's CPU time would miss most of the work; real
// time makes the frame rate cover the whole trip.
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

void BM_HitBtcTradeParse(benchmark::State &state)
{
    Flushable<hitb::HitBtcWebSocketFeedWorker> worker(systemClock());
    parseStep(state, hitBtc(), worker);
}
BENCHMARK(BM_HitBtcTradeParse)->Unit(benchmark::kMillisecond);

void BM_HitBtcTradeFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, hitBtc());
}
BENCHMARK(BM_HitBtcTradeFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OkexDealParse(benchmark::State &state)
{
    Flushable<okex::OkexWebSocketFeedWorker> worker(okexMap(), systemClock());
    parseStep(state, okexMember(), worker);
}
BENCHMARK(BM_OkexDealParse)->Unit(benchmark::kMillisecond);

void BM_OkexDealFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, okexMember());
}
BENCHMARK(BM_OkexDealFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PoloniexTradeParse(benchmark::State &state)
{
    Flushable<polo::PoloniexWebSocketFeedWorker> worker(poloniexLists(), systemClock());
    // The worker is built here and not by the member's make, so the pairs have to be named again,
    // ahead of the timed loop.
    namePoloniexPairs(&worker);
    parseStep(state, poloniex(), worker);
}
BENCHMARK(BM_PoloniexTradeParse)->Unit(benchmark::kMillisecond);

void BM_PoloniexTradeFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, poloniex());
}
BENCHMARK(BM_PoloniexTradeFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HuobiGzipTradeParse(benchmark::State &state)
{
    Flushable<huobi::HuobiWebSocketFeedWorker> worker(huobiMap(), systemClock());
    parseStep(state, huobiMember(), worker);
}
BENCHMARK(BM_HuobiGzipTradeParse)->Unit(benchmark::kMillisecond);

void BM_HuobiGzipTradeFramesOnWorkerThread(benchmark::State &state)
{
    onWorkerThread(state, huobiMember());
}
BENCHMARK(BM_HuobiGzipTradeFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The application object comes first and outlives the runs, since posted events between threads
// rely on it. Initialize() takes the benchmark library's own flags out of argv; whatever is left
// over is reported and ends the program with code 1 before anything runs.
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
