// The local web API under load, through the real server on a loopback port and the tests'
// fake feed behind the mediator. Two measurements, one run each (a plain program):
// - candles: from writing a request for 5,000 one-minute bars to reading the last chunk, the
//   feed answering on the next event-loop turn; 30 requests, median and worst;
// - price stream: 100 clients (reading on a thread of their own) on "/v1/stream/prices", 1,000
//   live prices a second pushed through the feed for ten seconds; the GUI thread's CPU time
//   over wall time, how many streams the server serves and how many ticks reached the
//   clients (tick chunks read off the chunked bodies up to a second after the last push, out
//   of the prices pushed times the clients; heads and heartbeats are not ticks); then more
//   clients open streams until 256 are asked for, and the streams served are counted again.
//
// The server keeps the connection limit the product ships with: clients it does not admit are
// counted as not served, never hidden by a larger limit.
//
//   bench_webapi [seconds of the stream run, default 10]
//
// A third measurement, on its own (bench_webapi --held [bars]): a client that holds the server.
// The server runs under a soft limit of 1,024 open descriptors, as a desktop session often
// starts programs, and a feed paced as the GDAX client's request queue is (the exchange's
// limit of three requests in any one second; when the window is full the queue sleeps until
// the oldest send leaves it, plus 500 ms, so about two requests a second): one page per
// history request, sent in the order the requests reached the feed, each answered when it is
// sent (at most 199 bars, a GDAX page less the dropped oldest), and a request cancelled before
// its turn never sent. A client process of its own (its sockets must not count against the
// server's descriptors) opens 1,100 connections, each asking [bars] one-minute candles (5,000
// unless given) of another range, and reads whatever comes; once they are all answered or
// held (or after 30 s), another client asks "/v1/instruments" and five candles, five times
// each, every request on a new connection, and its times to the whole answer are reported in
// order (the goal: each within a second), with the most descriptors the server process held,
// the most requests at the feed at once, how many it answered a second and how the held
// client's requests were answered.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/resource.h>

#include "core/descriptorlimit.h"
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

// Stream clients that count the ticks they read; they live on their own thread so that their
// reading is not counted against the GUI thread. Each stream is read as HTTP: the response
// head, then the chunks of its body, one JSON object each. Only chunks that are ticks count;
// the head, the heartbeats (one per stream every ten seconds) and a chunk cut off at the end
// of the run do not, nor does anything of a stream that was not answered 200.
class StreamClients : public QObject
{
    Q_OBJECT

public:
    std::atomic<qint64> ticks{0};
    std::atomic<qint64> heartbeats{0};
    std::atomic<qint64> otherChunks{0};
    std::atomic<int> connected{0};

public slots:
    void open(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *socket = new QTcpSocket(this);
            auto *stream = new Stream;
            connect(socket, &QObject::destroyed, this, [stream] { delete stream; });
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                ++connected;
                socket->write("GET /v1/stream/prices?instruments=BTC-USD&includeSnapshot=false HTTP/1.1\r\n\r\n");
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, stream] {
                stream->buffer += socket->readAll();
                take(stream);
            });
            socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }

private:
    struct Stream
    {
        QByteArray buffer;
        bool headRead = false;
        bool served = false;
    };

    // Counts the whole chunks in the stream's buffer and keeps what is not whole yet.
    void take(Stream *stream)
    {
        QByteArray &buffer = stream->buffer;
        if (!stream->headRead) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            stream->served = buffer.startsWith("HTTP/1.1 200");
            stream->headRead = true;
            buffer.remove(0, headEnd + 4);
        }
        int at = 0;
        while (stream->served) {
            const int sizeEnd = buffer.indexOf("\r\n", at);
            if (sizeEnd < 0)
                break;
            bool ok = false;
            const int size = buffer.mid(at, sizeEnd - at).toInt(&ok, 16);
            if (!ok || size == 0) {
                stream->served = false; // the last chunk, or no chunked body
                break;
            }
            // A chunk's size counts the data and its own line end; a CRLF follows.
            if (buffer.size() < sizeEnd + 2 + size + 2)
                break;
            const QByteArray data = buffer.mid(sizeEnd + 2, size);
            if (data.startsWith("{\"tick\":"))
                ++ticks;
            else if (data.startsWith("{\"heartbeat\":"))
                ++heartbeats;
            else
                ++otherChunks;
            at = sizeEnd + 2 + size + 2;
        }
        buffer.remove(0, at);
    }
};


// --- the held server (--held)

constexpr int kHeldRequests = 1100;
constexpr int kHeldDescriptorLimit = 1024;
constexpr int kRounds = 5;
constexpr qint64 kAnswerTimeoutMs = 300000;

struct Timed
{
    qint64 ns = -1; // -1: no whole answer in time
    int status = 0;
};

// One request on a new connection, timed from the connection's start to the whole answer (a
// length's worth of body, or the last chunk).
Timed timeRequest(quint16 port, const QByteArray &target)
{
    Timed result;
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    bool sent = false;
    QByteArray received;
    while (timer.elapsed() < kAnswerTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
            sent = true;
        }
        received += socket.readAll();
        const int headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            continue;
        result.status = received.mid(9, 3).toInt();
        const QByteArray head = received.left(headEnd).toLower();
        const int length = head.indexOf("content-length:");
        const bool whole = length >= 0
            ? received.size() - headEnd - 4 >= head.mid(length + 15, head.indexOf('\r', length) - length - 15).trimmed().toInt()
            : received.endsWith("\r\n0\r\n\r\n");
        if (whole) {
            result.ns = timer.nsecsElapsed();
            return result;
        }
    }
    return result;
}

QByteArray describe(const std::vector<Timed> &asAsked)
{
    std::vector<Timed> times = asAsked;
    std::sort(times.begin(), times.end(), [](const Timed &a, const Timed &b) {
        return (a.ns < 0 ? INT64_MAX : a.ns) < (b.ns < 0 ? INT64_MAX : b.ns);
    });
    QByteArray statuses;
    int late = 0;
    for (const Timed &t : times) {
        statuses += (statuses.isEmpty() ? "" : " ") + QByteArray::number(t.status);
        late += t.ns < 0 ? 1 : 0;
    }
    const auto ms = [](const Timed &t) {
        return t.ns < 0 ? "no answer in " + QByteArray::number(kAnswerTimeoutMs / 1000) + " s"
                        : QByteArray::number(t.ns / 1e6, 'f', 1) + " ms";
    };
    QByteArray inOrder;
    for (const Timed &t : asAsked)
        inOrder += (inOrder.isEmpty() ? "" : ", ") + ms(t);
    return "median " + ms(times[times.size() / 2]) + ", worst " + ms(times.back()) + " (in the order asked: " + inOrder
        + "; statuses " + statuses + "; " + QByteArray::number(late) + " without an answer)";
}

// The client side, in a process of its own: 1,100 held requests, then the other client.
int runHeldClient(quint16 port, int heldBars)
{
    cxdata::raiseOpenFileLimit();
    struct Held
    {
        QTcpSocket *socket = nullptr;
        bool everConnected = false;
        int status = 0;
    };
    std::vector<Held> held(kHeldRequests);
    QObject owner;
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
    for (int i = 0; i < kHeldRequests; ++i) {
        Held &h = held[size_t(i)];
        h.socket = new QTcpSocket(&owner);
        // Every request another range: [heldBars] minutes ending a day apart.
        const QByteArray end = QDateTime::fromMSecsSinceEpoch(1516000000000LL - qint64(i) * 86400000LL, Qt::UTC)
                                   .toString(Qt::ISODate).toLatin1();
        const QByteArray request = "GET /v1/candles?instrument=BTC-USD&interval=60&count="
            + QByteArray::number(heldBars) + "&end=" + end
            + " HTTP/1.1\r\n" + host;
        QObject::connect(h.socket, &QTcpSocket::connected, h.socket, [&h, request] {
            h.everConnected = true;
            h.socket->write(request);
        });
        QObject::connect(h.socket, &QTcpSocket::readyRead, h.socket, [&h] {
            const QByteArray data = h.socket->readAll();
            if (h.status == 0 && data.startsWith("HTTP/1.1 "))
                h.status = data.mid(9, 3).toInt();
        });
        h.socket->connectToHost(QHostAddress::LocalHost, port);
    }
    // Settled: nothing changed for a second.
    const auto tally = [&held] {
        QByteArray t;
        int connected = 0, ok = 0, refused = 0, other = 0, open = 0, closed = 0;
        for (const Held &h : held) {
            closed += h.everConnected && h.status == 0 && h.socket->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
            connected += h.everConnected ? 1 : 0;
            ok += h.status == 200 ? 1 : 0;
            refused += h.status == 503 ? 1 : 0;
            other += h.status != 0 && h.status != 200 && h.status != 503 ? 1 : 0;
            open += h.socket->state() == QAbstractSocket::ConnectedState && h.status == 0 ? 1 : 0;
        }
        return QVector<int>{connected, ok, refused, other, open, closed};
    };
    QElapsedTimer since;
    since.start();
    QElapsedTimer total;
    total.start();
    QVector<int> last = tally();
    while (since.elapsed() < 1000 && total.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QVector<int> now = tally();
        if (now != last) {
            last = now;
            since.restart();
        }
    }
    std::printf("held client (%d requests of %d bars) after %.1f s: %d connected; answered 200 %d, 503 %d, "
                "other %d; %d open without an answer (held), %d closed without one\n",
                kHeldRequests, heldBars, total.elapsed() / 1000.0, last[0], last[1], last[2], last[3], last[4],
                last[5]);

    std::vector<Timed> instruments;
    std::vector<Timed> candles;
    for (int round = 0; round < kRounds; ++round) {
        instruments.push_back(timeRequest(port, "/v1/instruments"));
        candles.push_back(timeRequest(port, "/v1/candles?instrument=ETH-USD&interval=60&count=5"));
    }
    std::printf("another client, %d requests each, connection to whole answer (goal within 1 s):\n"
                "  /v1/instruments: %s\n  /v1/candles count=5 (the feed's pace included): %s\n",
                kRounds, describe(instruments).constData(), describe(candles).constData());
    std::fflush(stdout);
    return 0;
}

// The mediator over a fake GDAX feed, and the web API serving it on a free port once the
// feed is set up.
struct ServedFeed
{
    cxdata::marketdata::PriceHistoryMediator mediator;
    FakeFeedHandler feed{fx::DataFeed("GDAX")};
    cxapi::web::WebQueryRequestHandlerFactory factory;
    cxapi::web::PriceStreamServer server;

    ServedFeed()
    {
        mediator.registerHandler(&feed, feed.feed());
        mediator.setDefaultDataFeed(feed.feed());
        factory.setDataSource(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setPort(0);
    }
    bool start()
    {
        if (server.start())
            return true;
        std::fprintf(stderr, "the server did not start\n");
        return false;
    }
};

int s_descriptorWarnings = 0;
QtMessageHandler s_previousHandler = nullptr;

void countDescriptorWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Too many open files")))
        ++s_descriptorWarnings;
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

int openDescriptors()
{
    // Listing the folder takes a descriptor itself: none free reads as zero.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The server side: the soft limit lowered, the paced feed, the client started as a process.
int runHeld(const QString &self, int heldBars)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(kHeldDescriptorLimit, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::fprintf(stderr, "could not lower the descriptor limit\n");
        return 1;
    }
    s_previousHandler = qInstallMessageHandler(countDescriptorWarnings);

    ServedFeed served;
    FakeFeedHandler &feed = served.feed;
    cxapi::web::PriceStreamServer &server = served.server;
    feed.setResponder([](const cxdata::PriceHistoryRequest &) { return cxdata::PriceHistoryResponse(); },
                      FakeFeedHandler::AnswerMode::OnDemand);
    QVector<cxdata::InstrumentInfo> instruments;
    for (const char *name : {"BTC-USD", "ETH-USD", "LTC-USD", "BTC-EUR"}) {
        cxdata::InstrumentInfo info;
        info.symbol = QLatin1String(name);
        info.displayName = info.symbol;
        info.pip = 0.01;
        info.precision = 0.01;
        instruments.append(info);
    }
    feed.setInstruments(instruments);
    if (!served.start())
        return 1;

    // The feed, paced as the GDAX client's request queue is (see the top of this file): the
    // requests at the feed wait in the order they came; a cancelled one leaves unsent.
    constexpr int kWindowLimit = 3;
    constexpr qint64 kWindowMs = 1000;
    constexpr qint64 kMarginMs = 500;
    constexpr int kPageBars = 199;
    const TACandles page = minuteBars(kPageBars);
    const TACandles few = minuteBars(5);
    QElapsedTimer clock;
    clock.start();
    QVector<qint64> sendTimes;
    qint64 wakeAt = -1; // the queue's timer: -1 when it is not running
    int mostAtFeed = 0;
    int mostDescriptors = 0;
    bool descriptorsRanOut = false;
    int answeredByFeed = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        QStringList queue = feed.pendingRequestIds();
        mostAtFeed = std::max(mostAtFeed, int(queue.size()));
        const int descriptors = openDescriptors();
        descriptorsRanOut = descriptorsRanOut || descriptors == 0;
        mostDescriptors = std::max(mostDescriptors, descriptors);
        const qint64 now = clock.elapsed();
        // A request that reaches an idle queue starts its timer at once.
        if (wakeAt < 0 && !queue.isEmpty())
            wakeAt = now;
        if (wakeAt < 0 || now < wakeAt)
            return;
        while (!sendTimes.isEmpty() && sendTimes.first() < now - kWindowMs)
            sendTimes.removeFirst();
        while (!queue.isEmpty() && sendTimes.size() < kWindowLimit) {
            const QString id = queue.takeFirst();
            int count = kPageBars; // a page, unless the request asked for five bars or fewer
            for (auto it = feed.requests().crbegin(); it != feed.requests().crend(); ++it) {
                if (it->id == id) {
                    count = std::max(1, it->request.count);
                    break;
                }
            }
            sendTimes.append(now);
            ++answeredByFeed;
            feed.finishRequest(id, count <= few.size() ? few : page);
            // Answering may have cancelled others (a client gone); they leave the queue unsent.
            const QStringList pending = feed.pendingRequestIds();
            queue.erase(std::remove_if(queue.begin(), queue.end(),
                                       [&pending](const QString &q) { return !pending.contains(q); }),
                        queue.end());
        }
        wakeAt = queue.isEmpty() ? -1 : now + std::max<qint64>(0, sendTimes.first() + kWindowMs - now) + kMarginMs;
    });
    pace.start(10);

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&client, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&client, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    client.start(self, {QStringLiteral("--held-client"), QString::number(server.serverPort()),
                        QString::number(heldBars)});
    QTimer::singleShot(900000, &loop, &QEventLoop::quit);
    loop.exec();
    pace.stop();
    std::printf("server under a soft limit of %d descriptors: at most %d open%s; at most %d requests at the feed at "
                "once, %d answered by it in %.1f s (%.2f a second); \"Too many open files\" logged %d times\n",
                kHeldDescriptorLimit, mostDescriptors, descriptorsRanOut ? " (and at times none left to count them)" : "",
                mostAtFeed, answeredByFeed, clock.elapsed() / 1000.0,
                answeredByFeed * 1000.0 / std::max<qint64>(1, clock.elapsed()),
                s_descriptorWarnings);
    client.kill();
    client.waitForFinished(5000);
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--held-client") == 0)
        return runHeldClient(quint16(atoi(argv[2])), std::max(1, atoi(argv[3])));
    if (argc > 1 && qstrcmp(argv[1], "--held") == 0)
        return runHeld(QCoreApplication::applicationFilePath(), argc > 2 ? std::max(1, atoi(argv[2])) : 5000);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    ServedFeed served;
    FakeFeedHandler &feed = served.feed;
    cxapi::web::PriceStreamServer &server = served.server;
    const TACandles bars = minuteBars(5000);
    feed.setResponder([&bars](const cxdata::PriceHistoryRequest &) {
        cxdata::PriceHistoryResponse answer;
        answer.samples = bars;
        return answer;
    });
    if (!served.start())
        return 1;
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
    // The streams were asked without a snapshot: every tick counted from here on is one that
    // was pushed below.
    const qint64 ticksBefore = clients.ticks;
    const qint64 heartbeatsBefore = clients.heartbeats;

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
    const qint64 ticks = clients.ticks - ticksBefore;
    std::printf("price stream, %d clients (%d served, connection limit %d), %lld updates in %.1f s: GUI thread "
                "busy %.1f %% (goal under 25 %%), %lld of %lld ticks delivered (tick chunks read within a second "
                "of the last push; besides them %lld heartbeats and %lld other chunks)\n",
                kClients, feed.priceSubscriptions(QStringLiteral("BTC-USD")), server.httpServer()->maxConnections(),
                static_cast<long long>(pushed), wall.elapsed() / 1000.0, busy * 100.0, static_cast<long long>(ticks),
                static_cast<long long>(pushed) * kClients,
                static_cast<long long>(clients.heartbeats - heartbeatsBefore),
                static_cast<long long>(clients.otherChunks));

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
