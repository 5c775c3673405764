// The real program, started as a user would with a fresh home folder whose settings point
// every endpoint at the exchange simulator, watched from outside: it logs in from the
// simulator's catalogue, its GDAX feed connects and subscribes, and SIGTERM ends it with
// exit status 0. Also the simulator's own program: it prints where it listens and writes a
// configuration a person can start the program with.

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "e2e/programprocess.h"
#include "e2e/simulator/exchangesimulator.h"
#include "support/loopbackwebsocketserver.h"

namespace {

using e2e::Child;
using e2e::configFile;
using e2e::freshHome;

QString fromEnvironment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QJsonObject getJson(const QUrl &url)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, testsupport::scaledMs(5000)))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

} // namespace

class tst_simulatedprogram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programRunsAgainstTheSimulator();
    void simulatorProgramPrintsItsSettings();

private:
    QString m_program;
    QString m_simulator;
    QString m_catalogue;
};

void tst_simulatedprogram::initTestCase()
{
    m_program = fromEnvironment("ORVANE_PROGRAM");
    m_simulator = fromEnvironment("ORVANE_SIMULATOR");
    m_catalogue = fromEnvironment("ORVANE_SYMBOL_CATALOGUE");
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    QVERIFY2(QFileInfo(m_simulator).isExecutable(), qPrintable(m_simulator));
    QVERIFY(QFileInfo::exists(m_catalogue));
}

void tst_simulatedprogram::programRunsAgainstTheSimulator()
{
    simulator::Options options;
    options.catalogueFile = m_catalogue;
    options.tickMs = 200;
    simulator::ExchangeSimulator exchange(options);
    QVERIFY(exchange.isListening());

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(QFileInfo(configFile(home.path())).absolutePath()));
    QVERIFY(exchange.writeSettings(configFile(home.path())));

    Child program;
    program.process->setProcessEnvironment(freshHome(home.path()));
    program.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process->setStandardOutputFile(QProcess::nullDevice());
    program.process->start(m_program, {});
    QVERIFY2(program.process->waitForStarted(testsupport::scaledMs(10000)), qPrintable(program.process->errorString()));

    // The session logs in from the simulator's catalogue, and the default subscriptions
    // reach the GDAX feed, which subscribes its tickers there.
    LoopbackWebSocketServer *gdax = exchange.webSocket(QStringLiteral("gdax"));
    QVERIFY(QTest::qWaitFor([&] {
        return gdax->openConnectionCount() > 0 && exchange.gdaxTickerSubscribed(QStringLiteral("BTC-USD"));
    }, testsupport::scaledMs(60000)));
    QVERIFY(program.process->state() == QProcess::Running);
    QCOMPARE(exchange.http()->requestCount(QStringLiteral("/symbol_attributes.json")), 1);
    QCOMPARE(gdax->connection().requestUrl.host(), QStringLiteral("127.0.0.1"));

    // The feed lives through live tickers, frames it cannot read, and a dropped socket it
    // connects again and subscribes anew.
    QTest::qWait(1000);
    QVERIFY(exchange.sendMalformed(QStringLiteral("gdax")));
    QTest::qWait(500);
    QVERIFY(program.process->state() == QProcess::Running);
    const int connections = gdax->connectionCount();
    QVERIFY(exchange.dropSockets(QStringLiteral("gdax")));
    QVERIFY(QTest::qWaitFor([&] {
        return gdax->connectionCount() > connections && exchange.gdaxTickerSubscribed(QStringLiteral("BTC-USD"));
    }, testsupport::scaledMs(60000)));

    QVERIFY(program.terminate(30000));
    QCOMPARE(program.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process->exitCode(), 0);
}

void tst_simulatedprogram::simulatorProgramPrintsItsSettings()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("config.ini"));

    Child simulator;
    simulator.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.process->start(m_simulator, {"--seed", "7", "--catalogue", m_catalogue, "--write-config", config});
    QVERIFY(simulator.process->waitForStarted(testsupport::scaledMs(10000)));
    QHash<QString, QString> printed;
    QVERIFY(QTest::qWaitFor([&] {
        while (simulator.process->canReadLine()) {
            const QString line = QString::fromUtf8(simulator.process->readLine()).trimmed();
            printed.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        }
        return printed.contains(QStringLiteral("ready"));
    }, testsupport::scaledMs(10000)));

    QSettings written(config, QSettings::IniFormat);
    for (const char *key : {"exchanges/gdaxRestUrl", "exchanges/gdaxWebSocketUrl", "exchanges/cryptowatchUrl",
                               "exchanges/bitfinexRestUrl", "exchanges/binanceWebSocketUrl", "exchanges/huobiWebSocketUrl",
                               "exchanges/bitstampPusherUrl", "exchanges/wexPusherUrl", "symbolCatalogue/primaryUrl"}) {
        QVERIFY2(printed.contains(key), qPrintable(key));
        QCOMPARE(written.value(key).toString(), printed.value(key));
        QCOMPARE(QUrl(printed.value(key)).host(), QStringLiteral("127.0.0.1"));
    }

    // The control endpoint answers, and what it was told shows in the next answer.
    const QUrl control(printed.value(QStringLiteral("control")));
    QCOMPARE(getJson(control.resolved(QUrl(QStringLiteral("/control/silent?feed=gdax&on=1")))).value("ok").toBool(), true);
    const QJsonObject state = getJson(control);
    QCOMPARE(state.value("feeds").toObject().value("gdax").toObject().value("silent").toBool(), true);
    QCOMPARE(getJson(control.resolved(QUrl(QStringLiteral("/control/close?feed=nowhere&code=4000")))).value("ok").toBool(), false);

    QVERIFY(simulator.terminate(10000));
    QCOMPARE(simulator.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.process->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_simulatedprogram)
#include "tst_simulatedprogram.moc"
