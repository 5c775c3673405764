// GDAX ticker frames through the whole feed to price updates: the frames enter where the
// socket hands them over (its textMessageReceived signal), cross to the parser worker's
// thread, come back in its 250 ms batches and leave the GDAX handler as `PriceUpdate`s (two
// per ticker: the trade and the best bid and ask). Nothing is cut short: the feed, its worker
// and the handler are the ones the program makes.
//
// A producer thread writes kFramesPerTick frames every 10 ms (20,000 a second, well within
// what both threads manage, so no queue grows). The figure is the CPU the feed's two threads
// spend per frame (the process's CPU time less the producer's): its inverse is the rate one
// core would reach, which holds on a loaded machine where wall-clock saturation rates do not.
// Also the GUI thread's share of it. One measurement per run: a plain program.
//
// Arguments: measured seconds (5).

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QWebSocket>

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

#include "core/log.h"
#include "gdaxtickerframes.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "marketdata/isymbolrecordprovider.h"
#include "marketdata/marketdatametatypes.h"

namespace {

constexpr int kFrames = 10000;
constexpr int kFramesPerTick = 200;
constexpr int kTickUs = 10000;

class NoSymbolRecords : public cxdata::ISymbolRecordProvider
{
public:
    cxdata::SymbolRecordPtr symbolRecord(const fx::DataFeed &, const QString &) const override { return {}; }
};

const QStringList &products()
{
    return gdaxBenchProducts();
}

QVector<QString> tickerFrames()
{
    return gdaxTickerFrames(kFrames);
}

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cxdata::registerMarketDataMetaTypes();
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 5.0;

    auto *owner = new QObject;
    const auto log = QSharedPointer<kestal::Log>::create();
    const QSharedPointer<cxdata::ISymbolRecordProvider> provider(new NoSymbolRecords);
    auto *handler = new gdax::GdaxPriceHistoryHandler(log, new gdax::Client(log, owner), QStringLiteral("GDAX"), provider,
                                                      owner);
    // The catalogue knows none of them: the subscriptions are counted and no socket opens.
    for (const QString &product : products())
        handler->subscribePrices(product);

    std::atomic<qint64> updates{0};
    QObject::connect(handler, &cxdata::IPriceHistoryHandler::priceUpdated,
                     [&updates](cxdata::IPriceHistoryHandler *, const cxdata::marketdata::PriceUpdate &) {
                         updates.fetch_add(1, std::memory_order_relaxed);
                     });
    // The handler passes the worker's batches on as batches.
    QObject::connect(handler, &cxdata::IPriceHistoryHandler::pricesUpdated,
                     [&updates](cxdata::IPriceHistoryHandler *, const QVector<cxdata::marketdata::PriceUpdate> &batch) {
                         updates.fetch_add(batch.size(), std::memory_order_relaxed);
                     });

    gdax::WebSocketFeed *feed = handler->webSocketFeed();
    auto *socket = feed->findChild<QWebSocket *>();
    if (!socket) {
        QTextStream(stderr) << "no socket\n";
        return 1;
    }
    // What a connect does for the worker: its batch timer runs from here on.
    emit feed->internalStartWorker(true);

    const QVector<QString> frames = tickerFrames();
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    std::atomic<qint64> producerCpuNs{0};
    QThread *producer = QThread::create([&] {
        int next = 0;
        auto due = std::chrono::steady_clock::now();
        while (!stop.load()) {
            const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (int i = 0; i < kFramesPerTick; ++i) {
                emit socket->textMessageReceived(frames.at(next));
                next = (next + 1) % kFrames;
            }
            if (measuring.load())
                producerCpuNs.fetch_add(qint64((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before) * 1e9));
            due += std::chrono::microseconds(kTickUs);
            std::this_thread::sleep_until(due);
        }
    });
    producer->start();

    // The event loop sleeps while nothing is due, as the GUI thread's does.
    auto runFor = [](double s) {
        QEventLoop loop;
        QTimer::singleShot(qRound(s * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(1.0); // warm-up
    const qint64 startUpdates = updates.load();
    const double startGui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double startProcess = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    measuring = true;
    runFor(seconds);
    measuring = false;
    const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - startGui;
    const double feedCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - startProcess - producerCpuNs.load() / 1e9;
    // Two price updates per ticker.
    const qint64 frameCount = (updates.load() - startUpdates) / 2;
    stop = true;
    producer->wait();
    delete producer;

    const double usPerFrame = frameCount ? feedCpu / frameCount * 1e6 : 0.0;
    QTextStream(stdout) << "GDAX ticker frames to price updates: " << frameCount << " frames in " << seconds
                        << " s; feed threads " << usPerFrame << " us CPU per frame (" << qRound64(1e6 / usPerFrame)
                        << " frames per CPU second), GUI thread " << (frameCount ? gui / frameCount * 1e6 : 0.0)
                        << " us per frame\n";
    delete owner;
    return 0;
}
