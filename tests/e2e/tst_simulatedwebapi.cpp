// The real program against the exchange simulator with its local web API turned on, asked
// from outside as another program would: instruments, GDAX BTC-USD candles and the price
// stream, answered with the simulator's prices.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "e2e/programprocess.h"
#include "e2e/simulator/exchangesimulator.h"
#include "support/loopbackwebsocketserver.h"
#include "support/rawhttpclient.h"

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool near(double a, double b, double relative)
{
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

class tst_simulatedwebapi : public QObject
{
    Q_OBJECT

private slots:
    void programAnswersWebApi();
};

void tst_simulatedwebapi::programAnswersWebApi()
{
    const QString programPath = QString::fromLocal8Bit(qgetenv("ORVANE_PROGRAM"));
    const QString catalogue = QString::fromLocal8Bit(qgetenv("ORVANE_SYMBOL_CATALOGUE"));
    QVERIFY2(QFileInfo(programPath).isExecutable(), qPrintable(programPath));

    simulator::Options options;
    options.catalogueFile = catalogue;
    options.tickMs = 200;
    simulator::ExchangeSimulator exchange(options);
    QVERIFY(exchange.isListening());

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = e2e::configFile(home.path());
    QVERIFY(QDir().mkpath(QFileInfo(config).absolutePath()));
    QVERIFY(exchange.writeSettings(config));
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(QStringLiteral("StreamingAPI/Server/Enable"), true);
    }
    const quint16 port = freePort();
    QProcessEnvironment environment = e2e::freshHome(home.path());
    environment.insert(QStringLiteral("ORVANE_WEBQUERY_PORT"), QString::number(port));

    e2e::Child program;
    program.process->setProcessEnvironment(environment);
    program.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process->setStandardOutputFile(QProcess::nullDevice());
    program.process->start(programPath, {});
    QVERIFY2(program.process->waitForStarted(testsupport::scaledMs(10000)), qPrintable(program.process->errorString()));
    QVERIFY(QTest::qWaitFor([&] { return exchange.gdaxTickerSubscribed(QStringLiteral("BTC-USD")); },
                            testsupport::scaledMs(60000)));

    // Instruments: the crypto feeds list none, so an empty list, as JSON.
    RawHttpClient instruments;
    QVERIFY(QTest::qWaitFor([&] { return instruments.connectTo(port, 1000); }, testsupport::scaledMs(20000)));
    instruments.get("/v1/instruments");
    QVERIFY(instruments.waitForReplies(1, testsupport::scaledMs(10000)));
    QCOMPARE(instruments.replies().at(0).status, 200);
    QVERIFY(QJsonDocument::fromJson(instruments.replies().at(0).body).object().value("instruments").isArray());

    // Candles of GDAX BTC-USD, newest first, priced as the simulator's walk. The exchange
    // keeps traded prices only: the bid side is refused with the reason, and a request
    // without a field gets the traded prices, as many candles as asked for.
    RawHttpClient bids;
    QVERIFY(bids.connectTo(port));
    bids.get("/v1/candles?instrument=BTC-USD&interval=60&count=20&field=bid");
    QVERIFY(bids.waitForReplies(1, testsupport::scaledMs(30000)));
    QCOMPARE(bids.replies().at(0).status, 400);
    QCOMPARE(QJsonDocument::fromJson(bids.replies().at(0).body).object().value("message").toString(),
             QStringLiteral("Invalid or malformed argument: field (GDAX serves last only for BTC-USD)"));
    // GDAX keeps no ticks: said at once, in a client error, not as the feed's failure.
    RawHttpClient tickHistory;
    QVERIFY(tickHistory.connectTo(port));
    tickHistory.get("/v1/ticks?instrument=BTC-USD&count=3&field=last");
    QVERIFY(tickHistory.waitForReplies(1, 30000));
    QCOMPARE(tickHistory.replies().at(0).status, 404);
    QCOMPARE(QJsonDocument::fromJson(tickHistory.replies().at(0).body).object().value("code").toInt(), 8);
    RawHttpClient candles;
    QVERIFY(candles.connectTo(port));
    candles.get("/v1/candles?instrument=BTC-USD&interval=60&count=20", "X-Accept-Datetime-Format: UNIX\r\n");
    QVERIFY(candles.waitForReplies(1, testsupport::scaledMs(30000)));
    const RawHttpReply answer = candles.replies().at(0);
    QVERIFY2(answer.status == 200, answer.body.constData());
    QCOMPARE(answer.chunks.size(), 20);
    qint64 previous = std::numeric_limits<qint64>::max();
    for (int i = 1; i < answer.chunks.size(); ++i) { // the newest bar may still be forming
        const QJsonObject bar = QJsonDocument::fromJson(answer.chunks.at(i)).object();
        const qint64 time = bar.value("time").toString().toLongLong();
        QVERIFY(time < previous);
        previous = time;
        const simulator::Candle expected = exchange.walk().candle(QStringLiteral("BTC-USD"), time / 1000, 60, time + 120000);
        QVERIFY2(near(bar.value("close").toDouble(), expected.close, 1e-6), answer.chunks.at(i).constData());
        QVERIFY(near(bar.value("open").toDouble(), expected.open, 1e-6));
    }

    // The price stream: ticks of BTC-USD at the walk's price of their moment.
    RawHttpClient stream;
    QVERIFY(stream.connectTo(port));
    stream.get("/v1/stream/prices?instruments=BTC-USD&includeSnapshot=false", "X-Accept-Datetime-Format: unix\r\n");
    QVERIFY(stream.waitFor([&] { return stream.replies().value(0).chunks.size() >= 3; }, testsupport::scaledMs(30000)));
    int ticks = 0;
    const QList<QByteArray> chunks = stream.replies().at(0).chunks;
    for (const QByteArray &chunk : chunks) {
        const QJsonObject tick = QJsonDocument::fromJson(chunk).object().value("tick").toObject();
        if (tick.isEmpty())
            continue;
        QCOMPARE(tick.value("instrument").toString(), QStringLiteral("BTC-USD"));
        const qint64 time = tick.value("time").toString().toLongLong();
        const double price = tick.contains("last") ? tick.value("last").toDouble() : tick.value("bid").toDouble();
        QVERIFY2(near(price, exchange.walk().priceAt(QStringLiteral("BTC-USD"), time), 0.01), chunk.constData());
        ++ticks;
    }
    QVERIFY2(ticks > 0, stream.received().constData());

    // Closing the program ends the stream with its disconnect object.
    QVERIFY(program.terminate(30000));
    QCOMPARE(program.process->exitCode(), 0);
    QVERIFY(stream.waitForDisconnected(testsupport::scaledMs(10000)));
    QVERIFY(stream.replies().at(0).chunks.last().startsWith("{\"disconnect\":"));
}

QTEST_GUILESS_MAIN(tst_simulatedwebapi)
#include "tst_simulatedwebapi.moc"
