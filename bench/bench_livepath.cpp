// The live path from a websocket frame to the chart's pixels, in one process: the exchange
// simulator (on a thread of its own, as a remote exchange would be) writes ticker and trade
// frames for ten symbols, 1,000 frames a second in all, in bursts of ten every 10 ms, to the
// real GDAX, Gemini and Binance feeds; three chart windows of 1600 x 900, one per feed (candles with two
// moving-average overlays and five study panes: MACD, RSI, stochastic, volume, moving
// averages) follow three of the symbols, the others only load the feeds as a quote board
// would. Goals: p99 from a batch's delivery to pixels under 16 ms (what the GUI thread makes of
// what the feeds hand it), GUI thread busy under 25 %. A frame's own way to the pixels has no
// goal here: the feeds' parser workers hand their records over in batches every 250 ms, so a
// frame waits up to a quarter of a second before the GUI thread sees it, and its p99 is about
// that batching plus the batch's own time.
//
// How it is stamped:
// - write: the simulator's websocket server signals each frame just before it hands it to
//   the socket; the frame's symbol and price are noted with that moment, per symbol in order.
// - delivered: a feed's parser worker hands its records to the GUI thread in one queued call
//   per batch; the GUI thread's event that runs it begins the batch's delivery. Every event
//   the GUI thread runs from its event loop is timed (TimedApplication::notify), so the
//   moment is known without looking into the feeds, whichever way they pass the batch on.
// - applied: when the mediator passes a trade of a charted symbol on, the first noted frame of
//   that symbol with the same price is the one it came from (earlier ones it skipped are
//   counted apart). The frames of one event count as applied when that event ends, and only
//   when the chart's last bar then differs from what it was when the event began.
// - pixels: the end of the chart window's next paint cycle (the UpdateRequest that paints every
//   dirty pane and flushes the window) that begins after the frame was applied. A tick whose
//   repaint was immediate (a rescale replots at once) is thereby given the following cycle,
//   which overstates it; such ticks are counted.
// - GUI busy: the GUI thread's CPU time (CLOCK_THREAD_CPUTIME_ID) over the wall time of the
//   measured seconds.
// Two latencies come of it: per frame, from its write to the pixels (which includes the
// feeds' 250 ms batching), and per batch and chart, from the batch's delivery to the end of
// the paint that shows it (what the GUI thread makes of a batch). The frame's time is also
// split at the moment it is applied: before it lie the socket, the feed's parser worker and
// its batches; after it the wait for, and the length of, the paint.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here). Arguments: measured seconds (20).

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <time.h>

#include "chartwindowstudies.h"
#include "core/log.h"
#include "e2e/simulator/exchangesimulator.h"
#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "exchanges/clients/gemini/geminiqt.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "plot/movingaverageplot.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackwebsocketserver.h"

using cxdata::marketdata::PriceUpdate;

namespace {

constexpr int kTickMs = 10;
constexpr int kSymbols = 10;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

QString key(const QString &dataFeed, const QString &symbol)
{
    return dataFeed.toUpper() + QLatin1Char('/') + symbol.toUpper();
}

// One feed of the run: the simulator's stream, the product's feed name, its symbols (the
// first `charted` get a chart) and how a written frame names its symbol and price.
struct FeedRow
{
    QString stream;
    QString dataFeed;
    QStringList symbols;
    int charted = 1;
    // symbol and price of a live frame; false for other frames (subscription answers, books).
    std::function<bool(LoopbackWebSocketServer *, const LoopbackWebSocketServer::Frame &, int, QString *, double *)> decode;
};

bool decodeGdax(LoopbackWebSocketServer *, const LoopbackWebSocketServer::Frame &frame, int, QString *symbol, double *price)
{
    const QJsonObject ticker = QJsonDocument::fromJson(frame.payload).object();
    if (ticker.value(QLatin1String("type")).toString() != QLatin1String("ticker"))
        return false;
    *symbol = ticker.value(QLatin1String("product_id")).toString();
    *price = ticker.value(QLatin1String("price")).toString().toDouble();
    return true;
}

// Gemini names the symbol by the socket's path; a trade update carries one trade event.
bool decodeGemini(LoopbackWebSocketServer *server, const LoopbackWebSocketServer::Frame &frame, int connectionId,
                  QString *symbol, double *price)
{
    const QJsonObject update = QJsonDocument::fromJson(frame.payload).object();
    for (const QJsonValue &event : update.value(QLatin1String("events")).toArray()) {
        if (event.toObject().value(QLatin1String("type")).toString() == QLatin1String("trade")) {
            *symbol = server->connection(connectionId).requestUrl.path().section(QLatin1Char('/'), -1);
            *price = event.toObject().value(QLatin1String("price")).toString().toDouble();
            return true;
        }
    }
    return false;
}

// An aggTrade frame names its symbol.
bool decodeBinance(LoopbackWebSocketServer *, const LoopbackWebSocketServer::Frame &frame, int, QString *symbol,
                   double *price)
{
    const QJsonObject trade = QJsonDocument::fromJson(frame.payload).object();
    if (trade.value(QLatin1String("e")).toString() != QLatin1String("aggTrade"))
        return false;
    *symbol = trade.value(QLatin1String("s")).toString();
    *price = trade.value(QLatin1String("p")).toString().toDouble();
    return true;
}

// Each feed's history comes from its own REST service (Gemini's from Cryptowatch).
QList<FeedRow> feedRows()
{
    return {
        {QStringLiteral("gdax"), QStringLiteral("GDAX"), {"BTC-USD", "ETH-USD", "BTC-EUR", "LTC-USD"}, 1, decodeGdax},
        {QStringLiteral("gemini"), QStringLiteral("GEMINI"), {"BTCUSD", "ETHUSD", "ETHBTC"}, 1, decodeGemini},
        {QStringLiteral("binance"), QStringLiteral("BINANCE"), {"BTCUSDT", "ETHUSDT", "BNBBTC"}, 1, decodeBinance},
    };
}

FakeSymbolRecordProvider::Source historySource(const FeedRow &row, const QString &symbol)
{
    if (row.dataFeed == QLatin1String("GEMINI"))
        return {QStringLiteral("CRYPTOWATCH"), row.stream, symbol.toLower()};
    return {row.dataFeed, row.stream, symbol};
}

// Frames written, per feed and symbol in order; filled on the simulator's thread, read on the
// GUI thread.
class WriteLog
{
public:
    struct Written
    {
        double price = 0.0;
        qint64 ns = 0;
    };

    void add(const QString &k, double price, qint64 ns)
    {
        QMutexLocker lock(&m_mutex);
        m_queues[k].push_back({price, ns});
        ++m_frames;
    }

    // The first frame with this price; the ones before it are dropped and counted in skipped.
    bool take(const QString &k, double price, Written *frame, int *skipped)
    {
        QMutexLocker lock(&m_mutex);
        std::deque<Written> &queue = m_queues[k];
        const auto it = std::find_if(queue.begin(), queue.end(), [price](const Written &w) { return w.price == price; });
        if (it == queue.end())
            return false;
        *frame = *it;
        *skipped = int(it - queue.begin());
        queue.erase(queue.begin(), it + 1);
        return true;
    }

    qint64 frames() const
    {
        QMutexLocker lock(&m_mutex);
        return m_frames;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, std::deque<Written>> m_queues;
    qint64 m_frames = 0;
};

// The simulator on its own thread, ticked by a precise timer there while `running`.
struct SimulatorSide
{
    QThread thread;
    QObject context;
    simulator::ExchangeSimulator *exchange = nullptr;
    std::atomic<bool> running{false};
    QMutex subscribedMutex;
    QSet<QString> subscribed;

    void start(const QList<FeedRow> &rows, WriteLog *log)
    {
        context.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(&context, [this, rows, log] { build(rows, log); }, Qt::BlockingQueuedConnection);
    }

    void build(const QList<FeedRow> &rows, WriteLog *log)
    {
        simulator::Options options;
        options.tickMs = 0;
        exchange = new simulator::ExchangeSimulator(options);
        for (const FeedRow &row : rows) {
            for (const QString &symbol : row.symbols) {
                if (row.dataFeed == QLatin1String("GDAX"))
                    exchange->addGdaxProduct(symbol);
                else if (row.dataFeed == QLatin1String("GEMINI"))
                    exchange->addCryptowatchMarket(row.stream, symbol.toLower());
            }
            LoopbackWebSocketServer *server = exchange->webSocket(row.stream);
            const auto decode = row.decode;
            const QString dataFeed = row.dataFeed;
            QObject::connect(server, &LoopbackWebSocketServer::frameAboutToBeSent, exchange,
                             [server, decode, dataFeed, log](int id, const LoopbackWebSocketServer::Frame &frame) {
                                 const qint64 ns = nowNs();
                                 QString symbol;
                                 double price = 0.0;
                                 if (decode(server, frame, id, &symbol, &price))
                                     log->add(key(dataFeed, symbol), price, ns);
                             });
        }
        QObject::connect(exchange, &simulator::ExchangeSimulator::subscribed, exchange,
                         [this](const QString &feed, const QString &symbol) {
                             QMutexLocker lock(&subscribedMutex);
                             subscribed.insert(key(feed, symbol));
                         });
        auto *timer = new QTimer(exchange);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, exchange, [this] {
            if (running)
                exchange->tick();
        });
        timer->start(kTickMs);
    }

    int subscribedCount()
    {
        QMutexLocker lock(&subscribedMutex);
        return subscribed.size();
    }

    void stop()
    {
        running = false;
        QMetaObject::invokeMethod(&context, [this] { delete exchange; exchange = nullptr; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

// What happens to the frames of the charted symbols on the GUI thread.
class Probe : public QObject
{
public:
    struct Chart
    {
        QTAChartChart *window = nullptr;
        QString key;
        // Frames applied and awaiting the paint that shows them: written and applied moments.
        std::vector<std::pair<qint64, qint64>> awaiting;
        // Batches applied and awaiting that paint: delivered and applied moments.
        std::vector<std::pair<qint64, qint64>> awaitingBatches;
        // Frames of the event now running: their write moments, and the bar when it began.
        std::vector<qint64> inEvent;
        qint64 cycles = 0;
    };

    WriteLog *log = nullptr;
    std::vector<Chart> charts;
    qint64 windowStartNs = 0;
    qint64 windowEndNs = 0;
    std::vector<double> latenciesMs;
    std::vector<double> batchLatenciesMs; // per batch and chart: delivery to the end of its paint
    std::vector<double> cycleMs;  // paint cycles of the measured seconds
    std::vector<double> applyMs;  // per frame: write to applied in the chart
    std::vector<double> waitMs;   // per frame: applied to the start of its paint cycle
    qint64 unchanged = 0;
    qint64 skipped = 0;
    qint64 unmatched = 0;
    qint64 nestedCycles = 0;

    // An event of the GUI thread's own loop begins: it may deliver a batch.
    void eventStarted(qint64 ns)
    {
        m_eventStartNs = ns;
        m_eventHasFrames = false;
    }

    // The mediator passes a price on (in whichever order against the charts' streams).
    void priceUpdated(const fx::DataFeed &dataFeed, const PriceUpdate &update)
    {
        const int index = chartIndex(dataFeed, update);
        if (index < 0)
            return;
        Chart &chart = charts[size_t(index)];
        int skippedHere = 0;
        WriteLog::Written frame;
        if (!log->take(chart.key, update.bid, &frame, &skippedHere)) {
            ++unmatched;
            return;
        }
        skipped += skippedHere;
        if (!m_eventHasFrames) {
            // The bars as the event found them, which the previous event left (a stream may
            // have taken this price before the mediator passes it on here).
            m_eventHasFrames = true;
            if (m_barAtStart.size() != charts.size())
                snapshotBars();
            m_barsBefore = m_barAtStart;
        }
        chart.inEvent.push_back(frame.ns);
    }

    // The event has ended: its frames are applied where they changed the chart's last bar.
    void eventEnded(qint64 ns)
    {
        if (!m_eventHasFrames) {
            snapshotBars();
            return;
        }
        m_eventHasFrames = false;
        for (size_t i = 0; i < charts.size(); ++i) {
            Chart &chart = charts[i];
            if (chart.inEvent.empty())
                continue;
            if (lastBar(chart.window) == m_barsBefore[i]) {
                unchanged += qint64(chart.inEvent.size());
            } else {
                for (qint64 written : chart.inEvent)
                    chart.awaiting.emplace_back(written, ns);
                chart.awaitingBatches.emplace_back(m_eventStartNs, ns);
            }
            chart.inEvent.clear();
        }
        snapshotBars();
    }

    // A paint cycle of a chart window from start to end; nested when it ran inside another
    // event of the loop (a tick that replotted at once).
    void painted(QObject *window, qint64 start, qint64 end, bool nested)
    {
        for (Chart &chart : charts) {
            if (chart.window != window)
                continue;
            ++chart.cycles;
            if (start >= windowStartNs && end < windowEndNs)
                cycleMs.push_back(double(end - start) / 1e6);
            if (nested)
                ++nestedCycles;
            auto shown = std::partition(chart.awaiting.begin(), chart.awaiting.end(),
                                        [start](const std::pair<qint64, qint64> &f) { return f.second > start; });
            for (auto it = shown; it != chart.awaiting.end(); ++it) {
                if (it->first >= windowStartNs && it->first < windowEndNs) {
                    latenciesMs.push_back(double(end - it->first) / 1e6);
                    waitMs.push_back(double(start - it->second) / 1e6);
                    applyMs.push_back(double(it->second - it->first) / 1e6);
                }
            }
            chart.awaiting.erase(shown, chart.awaiting.end());
            auto shownBatches = std::partition(chart.awaitingBatches.begin(), chart.awaitingBatches.end(),
                                               [start](const std::pair<qint64, qint64> &b) { return b.second > start; });
            for (auto it = shownBatches; it != chart.awaitingBatches.end(); ++it) {
                if (it->first >= windowStartNs && it->first < windowEndNs)
                    batchLatenciesMs.push_back(double(end - it->first) / 1e6);
            }
            chart.awaitingBatches.erase(shownBatches, chart.awaitingBatches.end());
        }
    }

    bool isChartWindow(QObject *object) const
    {
        for (const Chart &chart : charts) {
            if (chart.window == object)
                return true;
        }
        return false;
    }

private:
    struct Bar
    {
        int size = 0;
        double time = 0, open = 0, high = 0, low = 0, close = 0, volume = 0;
        bool operator==(const Bar &o) const
        {
            return size == o.size && time == o.time && open == o.open && high == o.high && low == o.low
                && close == o.close && volume == o.volume;
        }
    };

    static Bar lastBar(QTAChartChart *chart)
    {
        const TACandles &bars = chart->stream()->series()->bars();
        const int n = bars.size();
        if (n == 0)
            return Bar();
        return Bar{n, bars.timestamp.at(n - 1), bars.open.at(n - 1), bars.high.at(n - 1),
                   bars.low.at(n - 1), bars.close.at(n - 1), bars.volume.at(n - 1)};
    }

    // The bars as the next event will find them: what the last one left.
    void snapshotBars()
    {
        m_barAtStart.clear();
        for (const Chart &chart : charts)
            m_barAtStart.push_back(lastBar(chart.window));
    }

    int chartIndex(const fx::DataFeed &dataFeed, const PriceUpdate &update) const
    {
        const QString k = key(dataFeed.name(), update.symbol);
        for (size_t i = 0; i < charts.size(); ++i) {
            if (charts[i].key != k)
                continue;
            const QuotationSide side = charts[i].window->stream()->bidAskSide();
            return (side == QuotationSide::Last ? update.hasLast : update.hasBidAsk) ? int(i) : -1;
        }
        return -1;
    }

    qint64 m_eventStartNs = 0;
    bool m_eventHasFrames = false;
    std::vector<Bar> m_barAtStart;
    std::vector<Bar> m_barsBefore;
};

// Times every paint cycle of the chart windows; the delivery itself is Qt's own.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    Probe *probe = nullptr;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!probe || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const bool outermost = m_depth == 0;
        const bool paint = event->type() == QEvent::UpdateRequest && probe->isChartWindow(receiver);
        const qint64 start = nowNs();
        if (outermost)
            probe->eventStarted(start);
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 end = nowNs();
        if (paint)
            probe->painted(receiver, start, end, !outermost);
        if (outermost)
            probe->eventEnded(end);
        return result;
    }

private:
    int m_depth = 0;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (done())
            return true;
        runFor(50);
    }
    return done();
}

QTAChartChart *openChart(cxdata::marketdata::PriceHistoryMediator *mediator, const fx::ChartSymbol &symbol)
{
    auto *chart = new QTAChartChart(nullptr, mediator, [](cxdata::marketdata::DataIntervalType unit) {
        return unit == cxdata::marketdata::DataIntervalType::Minute ? 300 : 0;
    }, nullptr);
    benchchart::setUpMeasuredWindow(chart);
    chart->addIndicator(new MovingAveragePlot);
    chart->stream()->setBidAskSide(QuotationSide::Last);
    chart->show();
    chart->setInterval(QStringLiteral("m1"));
    chart->setChartSymbol(symbol);
    return chart;
}

std::vector<double> sortedCopy(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    const size_t index = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    cxdata::registerMarketDataMetaTypes();
    const int seconds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;
    QTextStream out(stdout);

    const QList<FeedRow> rows = feedRows();
    WriteLog writeLog;
    SimulatorSide simulatorSide;
    simulatorSide.start(rows, &writeLog);
    simulator::ExchangeSimulator *exchange = simulatorSide.exchange;

    // The product's side, wired as the program wires its exchange feeds, with the
    // simulator's addresses.
    auto log = QSharedPointer<kestal::Log>::create();
    QSharedPointer<FakeSymbolRecordProvider> catalogue(new FakeSymbolRecordProvider);
    cxdata::marketdata::PriceHistoryMediator mediator;
    gdax::Client gdaxClient(log);
    gdaxClient.setRestBaseUrl(exchange->httpUrl().toString());
    gdax::GdaxPriceHistoryHandler gdaxHandler(log, &gdaxClient, QStringLiteral("GDAX"), catalogue);
    gdaxHandler.webSocketFeed()->setUrl(exchange->webSocketUrl(QStringLiteral("gdax")));
    gdaxHandler.cryptowatch()->setBaseUrl(exchange->httpUrl().toString());
    gemq::GemPriceHistoryHandler geminiHandler(log, QStringLiteral("GEMINI"), catalogue);
    geminiHandler.gemini()->setUrl(exchange->webSocketUrl(QStringLiteral("gemini")));
    geminiHandler.cryptowatch()->setBaseUrl(exchange->httpUrl().toString());
    bncq::BinanceApiClient binanceClient(log);
    binanceClient.setRestBaseUrl(exchange->httpUrl().toString());
    bncq::BinancePriceHistoryHandler binanceHandler(log, &binanceClient, QStringLiteral("BINANCE"), catalogue);
    binanceHandler.binance()->setUrl(exchange->webSocketUrl(QStringLiteral("binance")));
    binanceHandler.cryptowatch()->setBaseUrl(exchange->httpUrl().toString());
    mediator.registerHandler(&gdaxHandler, fx::DataFeed(QStringLiteral("GDAX")));
    mediator.registerHandler(&geminiHandler, fx::DataFeed(QStringLiteral("GEMINI")));
    mediator.registerHandler(&binanceHandler, fx::DataFeed(QStringLiteral("BINANCE")));
    QStringList feedNames;
    for (const FeedRow &row : rows) {
        feedNames << row.dataFeed;
        for (const QString &symbol : row.symbols) {
            catalogue->addRecord(row.dataFeed, symbol, {historySource(row, symbol)});
        }
    }
    catalogue->announce(feedNames);

    Probe probe;
    probe.log = &writeLog;
    QObject::connect(&mediator, &cxdata::IPriceHistoryMediator::priceUpdated, &probe, &Probe::priceUpdated);
    for (const FeedRow &row : rows) {
        for (int i = 0; i < row.symbols.size(); ++i) {
            const fx::DataFeed dataFeed(row.dataFeed);
            if (i < row.charted) {
                Probe::Chart chart;
                chart.window = openChart(&mediator, fx::ChartSymbol(row.symbols.at(i), dataFeed));
                chart.key = key(row.dataFeed, row.symbols.at(i));
                probe.charts.push_back(chart);
            } else {
                mediator.subscribePrices(dataFeed, row.symbols.at(i));
            }
        }
    }
    app.probe = &probe;

    const bool ready = waitFor([&] {
        if (simulatorSide.subscribedCount() < kSymbols)
            return false;
        for (const Probe::Chart &chart : probe.charts) {
            if (chart.window->stream()->series()->bars().size() < 100 || chart.cycles == 0)
                return false;
        }
        return true;
    }, 30000);
    if (!ready) {
        out << "not ready: " << simulatorSide.subscribedCount() << "/" << kSymbols << " symbols subscribed";
        for (const Probe::Chart &chart : probe.charts)
            out << ", " << chart.key << " " << chart.window->stream()->series()->bars().size() << " bars";
        out << "\n";
        return 1;
    }

    // Two seconds to settle at full rate, then the measured seconds, then time for the last
    // frames' paints.
    simulatorSide.running = true;
    runFor(2000);
    const qint64 framesBefore = writeLog.frames();
    std::vector<qint64> cyclesBefore;
    for (const Probe::Chart &chart : probe.charts)
        cyclesBefore.push_back(chart.cycles);
    probe.skipped = probe.unchanged = probe.unmatched = probe.nestedCycles = 0;
    probe.windowStartNs = nowNs();
    probe.windowEndNs = std::numeric_limits<qint64>::max();
    const double cpu0 = threadCpuSeconds();
    const double process0 = processCpuSeconds();
    runFor(seconds * 1000);
    const double cpu1 = threadCpuSeconds();
    const double process1 = processCpuSeconds();
    probe.windowEndNs = nowNs();
    const double wall = double(probe.windowEndNs - probe.windowStartNs) / 1e9;
    const qint64 framesWritten = writeLog.frames() - framesBefore;
    simulatorSide.running = false;
    runFor(500);

    std::vector<double> sorted = probe.latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<double> batches = sortedCopy(probe.batchLatenciesMs);
    qint64 cycles = 0;
    for (size_t i = 0; i < probe.charts.size(); ++i)
        cycles += probe.charts[i].cycles - cyclesBefore[i];
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << "charts:";
    for (const Probe::Chart &chart : probe.charts)
        out << " " << chart.key;
    out << " (1600x900, " << QGuiApplication::platformName() << ")\n"
        << "measured: " << wall << " s, frames written " << framesWritten << " (" << double(framesWritten) / wall
        << "/s, goal 1000/s)\n"
        << "frames that changed a chart: " << sorted.size() << " (no change " << probe.unchanged << ", skipped "
        << probe.skipped << ", unmatched " << probe.unmatched << ")\n"
        << "chart paint cycles: " << double(cycles) / wall << "/s (nested in a tick: " << probe.nestedCycles << ")\n"
        << "paint cycle length: p50 " << percentile(sortedCopy(probe.cycleMs), 0.50) << " ms, max "
        << (probe.cycleMs.empty() ? 0.0 : sortedCopy(probe.cycleMs).back()) << " ms\n"
        << "frame write to end of repaint, the feeds' 250 ms batching included (no goal): p50 " << percentile(sorted, 0.50) << " ms, p99 " << percentile(sorted, 0.99)
        << " ms, max " << (sorted.empty() ? 0.0 : sorted.back()) << " ms\n"
        << "batch delivery to end of repaint (" << batches.size() << " batches that changed a chart): p50 "
        << percentile(batches, 0.50) << " ms, p99 " << percentile(batches, 0.99) << " ms (goal < 16), max "
        << (batches.empty() ? 0.0 : batches.back()) << " ms\n"
        << "of which frame write to applied in the chart: p50 " << percentile(sortedCopy(probe.applyMs), 0.50)
        << " ms, p99 " << percentile(sortedCopy(probe.applyMs), 0.99) << " ms; applied to start of the paint: p50 "
        << percentile(sortedCopy(probe.waitMs), 0.50) << " ms, p99 " << percentile(sortedCopy(probe.waitMs), 0.99) << " ms\n"
        << "GUI thread busy: " << 100.0 * (cpu1 - cpu0) / wall << " % (goal < 25); whole process "
        << 100.0 * (process1 - process0) / wall << " % of one core\n";
    out.flush();

    app.probe = nullptr;
    for (const Probe::Chart &chart : probe.charts)
        delete chart.window;
    simulatorSide.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return sorted.empty() ? 1 : 0;
}
