// GDAX ticker frames through the whole feed to price updates: the frames enter where the
// socket hands them over (its textMessageReceived signal), cross to the parser worker's
// thread, come back in its 250 ms batches and leave the GDAX handler as `PriceUpdate`s (two
// per ticker: the trade and the best bid and ask). Nothing is cut short: the feed, its worker
// and the handler are the ones the program makes.
//
// A producer thread keeps at most kInFlight frames on their way (written, not yet a price
// update), so the figure is the rate of the slower of the two threads in a steady state, not
// the depth of a queue. One measurement per run: a plain program.
//
// Arguments: measured seconds (5).

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QTextStream>
#include <QThread>
#include <QWebSocket>

#include <atomic>
#include <chrono>

#include <time.h>

#include "core/log.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "marketdata/isymbolrecordprovider.h"
#include "marketdata/marketdatametatypes.h"

namespace {

constexpr int kFrames = 10000;
constexpr qint64 kInFlight = 20000;

class NoSymbolRecords : public cxdata::ISymbolRecordProvider
{
public:
    cxdata::SymbolRecordPtr symbolRecord(const fx::DataFeed &, const QString &) const override { return {}; }
};

const QStringList &products()
{
    static const QStringList list{"BTC-USD", "ETH-USD", "LTC-USD", "BTC-EUR", "ETH-BTC"};
    return list;
}

QVector<QString> tickerFrames()
{
    QVector<QString> frames;
    frames.reserve(kFrames);
    const QDateTime start(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < kFrames; ++i) {
        const QJsonObject ticker{
            {"type", "ticker"},
            {"trade_id", 31044826 + i},
            {"sequence", 4778327617.0 + i},
            {"time", start.addMSecs(qint64(i) * 37).toString(Qt::ISODateWithMs)},
            {"product_id", products().at(i % products().size())},
            {"price", QString::number(13560.01 + (i % 100) * 0.01, 'f', 2)},
            {"open_24h", "13802.00000000"},
            {"volume_24h", "21458.78612338"},
            {"low_24h", "13400.00000000"},
            {"high_24h", "14000.00000000"},
            {"volume_30d", "731024.99432514"},
            {"best_bid", "13560.00"},
            {"best_ask", "13560.01"},
            {"side", (i & 1) ? "buy" : "sell"},
            {"last_size", QString::number(0.001 * (1 + i % 500), 'f', 8)},
        };
        frames.append(QString::fromUtf8(QJsonDocument(ticker).toJson(QJsonDocument::Compact)));
    }
    return frames;
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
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

    gdax::WebSocketFeed *feed = handler->webSocketFeed();
    auto *socket = feed->findChild<QWebSocket *>();
    if (!socket) {
        QTextStream(stderr) << "no socket\n";
        return 1;
    }
    // What a connect does for the worker: its batch timer runs from here on.
    emit feed->internalStartWorker(true);

    const QVector<QString> frames = tickerFrames();
    std::atomic<qint64> written{0};
    std::atomic<bool> stop{false};
    QThread *producer = QThread::create([&] {
        int next = 0;
        while (!stop.load()) {
            // Two price updates per ticker.
            if (written.load() - updates.load() / 2 > kInFlight) {
                QThread::usleep(200);
                continue;
            }
            for (int i = 0; i < 500; ++i) {
                emit socket->textMessageReceived(frames.at(next));
                next = (next + 1) % kFrames;
            }
            written.fetch_add(500);
        }
    });
    producer->start();

    auto runFor = [&app](double s) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
        while (std::chrono::steady_clock::now() < end)
            app.processEvents(QEventLoop::AllEvents, 20);
    };
    runFor(1.0); // warm-up
    const qint64 startUpdates = updates.load();
    const double startCpu = threadCpuSeconds();
    const auto startWall = std::chrono::steady_clock::now();
    runFor(seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    const double cpu = threadCpuSeconds() - startCpu;
    const qint64 frameCount = (updates.load() - startUpdates) / 2;
    stop = true;
    producer->wait();
    delete producer;

    QTextStream(stdout) << "GDAX ticker frames to price updates: " << qRound64(frameCount / wall)
                        << " frames/s over " << wall << " s; GUI thread CPU " << qRound(100.0 * cpu / wall)
                        << " % (" << (frameCount ? cpu / frameCount * 1e6 : 0.0) << " us per frame)\n";
    delete owner;
    return 0;
}
