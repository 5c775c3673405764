// The local web API under load, through the real server on a loopback port and the tests'
// fake feed behind the mediator. Two measurements, one run each (a plain program):
// - candles: from writing a request for 5,000 one-minute bars to reading the last chunk, the
//   feed answering on the next event-loop turn; 30 requests, median and worst;
// - price stream: 100 clients (reading on a thread of their own) on "/v1/stream/prices", 1,000
//   live prices a second pushed through the feed for ten seconds; the GUI thread's CPU time
//   over wall time, how many streams the server serves and how many ticks reached the
//   clients; then more clients open streams until 256 are asked for, and the streams served
//   are counted again.
//
// The server keeps the connection limit the product ships with: clients it does not admit are
// counted as not served, never hidden by a larger limit.
//
//   bench_webapi [seconds of the stream run, default 10]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

#include "marketdata/pricehistorymediator.h"
#include "platform/httpserver/qhttpserver.h"
#include "support/fakefeedhandler.h"
#include "webapi/pricestreamserver.h"
#include "webapi/webqueryrequesthandlerfactory.h"

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

TACandles minuteBars(int count)
{
    TACandles bars;
    bars.reserve(count);
    const double start = 1516000000000.0;
    double price = 43215.37;
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.timestamp = start + i * 60000.0;
        bar.open = price;
        bar.high = price + 12.25;
        bar.low = price - 7.5;
        price += (i % 7 - 3) * 1.37;
        bar.close = price;
        bar.volume = 1.5 + i % 13;
        bars.append(bar);
    }
    return bars;
}

// Reads one chunked answer on the calling thread's event loop until its last chunk.
qint64 timeCandles(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return -1;
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    socket.write("GET /v1/candles?instrument=BTC-USD&count=5000 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                 + "\r\n\r\n");
    while (!received.endsWith("\r\n0\r\n\r\n") && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        received += socket.readAll();
    }
    return received.endsWith("\r\n0\r\n\r\n") ? timer.nsecsElapsed() : -1;
}

// Stream clients that only count what they read; they live on their own thread so that their
// reading is not counted against the GUI thread.
class StreamClients : public QObject
{
    Q_OBJECT

public:
    std::atomic<qint64> lines{0};
    std::atomic<int> connected{0};

public slots:
    void open(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                ++connected;
                socket->write("GET /v1/stream/prices?instruments=BTC-USD&includeSnapshot=false HTTP/1.1\r\n\r\n");
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                lines += std::count(data.begin(), data.end(), '\n');
            });
            socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    cxdata::marketdata::PriceHistoryMediator mediator;
    FakeFeedHandler feed(fx::DataFeed("GDAX"));
    mediator.registerHandler(&feed, feed.feed());
    mediator.setDefaultDataFeed(feed.feed());
    const TACandles bars = minuteBars(5000);
    feed.setResponder([&bars](const cxdata::PriceHistoryRequest &) {
        cxdata::PriceHistoryResponse answer;
        answer.samples = bars;
        return answer;
    });
    cxapi::web::WebQueryRequestHandlerFactory factory;
    factory.setDataSource(&mediator);
    cxapi::web::PriceStreamServer server;
    server.setRequestHandlerFactory(&factory);
    server.setPort(0);
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const quint16 port = server.serverPort();
    constexpr int kClients = 100;
    constexpr int kManyStreams = 256;

    std::vector<qint64> times;
    for (int i = 0; i < 30; ++i) {
        const qint64 ns = timeCandles(port);
        if (ns < 0) {
            std::fprintf(stderr, "a candle answer did not arrive\n");
            return 1;
        }
        times.push_back(ns);
    }
    std::sort(times.begin(), times.end());
    std::printf("candles, 5000 bars: median %.2f ms, worst %.2f ms (goal under 50 ms)\n", times[times.size() / 2] / 1e6,
                times.back() / 1e6);

    QThread clientThread;
    StreamClients clients;
    clients.moveToThread(&clientThread);
    clientThread.start();
    QMetaObject::invokeMethod(&clients, "open", Qt::QueuedConnection, Q_ARG(quint16, port), Q_ARG(int, kClients));
    QElapsedTimer wait;
    wait.start();
    while (feed.priceSubscriptions(QStringLiteral("BTC-USD")) < kClients && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 linesBefore = clients.lines;

    // 1,000 updates a second: ten every 10 ms.
    qint64 pushed = 0;
    QTimer pusher;
    pusher.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pusher, &QTimer::timeout, [&] {
        for (int i = 0; i < 10; ++i, ++pushed) {
            feed.pushPrice(cxdata::marketdata::PriceUpdate(QStringLiteral("BTC-USD"), 43215.37 + (pushed % 100) * 0.01,
                                                           43216.5, 0, 1516000000000 + pushed,
                                                           cxdata::marketdata::QuoteDelayStatus::RealTime));
        }
    });
    const double cpuStart = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    pusher.start(10);
    // A real event loop, which sleeps while nothing is due, as the program's does.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    pusher.stop();
    const double busy = (threadCpuMs() - cpuStart) / double(wall.elapsed());
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 ticks = (clients.lines - linesBefore) / 3; // three line ends per chunk
    std::printf("price stream, %d clients (%d served, connection limit %d), %lld updates in %.1f s: GUI thread "
                "busy %.1f %% (goal under 25 %%), %lld of %lld ticks delivered\n",
                kClients, feed.priceSubscriptions(QStringLiteral("BTC-USD")), server.httpServer()->maxConnections(),
                static_cast<long long>(pushed), wall.elapsed() / 1000.0, busy * 100.0, static_cast<long long>(ticks),
                static_cast<long long>(pushed) * kClients);

    // More clients until 256 streams are asked for at once.
    QMetaObject::invokeMethod(&clients, "open", Qt::QueuedConnection, Q_ARG(quint16, port),
                              Q_ARG(int, kManyStreams - kClients));
    wait.restart();
    while (feed.priceSubscriptions(QStringLiteral("BTC-USD")) < kManyStreams && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("open streams: %d of %d asked for served (goal at least %d)\n",
                feed.priceSubscriptions(QStringLiteral("BTC-USD")), kManyStreams, kManyStreams);

    QMetaObject::invokeMethod(&clients, [&clients] {
        qDeleteAll(clients.findChildren<QTcpSocket *>());
    }, Qt::BlockingQueuedConnection);
    clientThread.quit();
    clientThread.wait();
    return 0;
}

#include "bench_webapi.moc"
