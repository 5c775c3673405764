// The crypto session against a loopback HTTP server serving the catalogue's two paths, with
// test feeds registered at a real mediator: login through the primary and the fallback source,
// what a failed or broken catalogue leaves in place, the folding of the feeds' states into the
// session state, the subscription link to the feeds' internal watch lists both ways, and what
// a session destroyed after the event loop has ended leaves behind.

#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "core/log.h"
#include "exchanges/clients/common/iexjsondocumentparser.h"
#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakefeedhandler.h"
#include "support/loopbackhttpserver.h"

using cxdata::session::SessionState;
using Response = LoopbackHttpServer::Response;

namespace {

// The two sources have separate paths so that the requests to each can be counted on the one
// server.
const QString kPrimaryPath = QStringLiteral("/reverseproxy/1/symbol_attributes.json");
const QString kFallbackPath = QStringLiteral("/mirror/symbolattrs/1/symbol_attributes.json");

// The rows are deliberately not in the order of the symbol table, which the tests expect as
// BTC-USD, BTCUSDT, ETH-EUR, so a table that merely kept the order of the file would be noticed.
const QByteArray kCatalogue = R"([
  {"data_feed": "GDAX", "symbol": "ETH-EUR", "exchange": "GDAX"},
  {"data_feed": "GDAX", "symbol": "BTC-USD", "exchange": "GDAX",
   "history": [{"data_feed": "GDAX", "symbol": "BTC-USD"}]},
  {"data_feed": "BINANCE", "symbol": "BTCUSDT", "exchange": "Binance"}
])";
// Valid, but without the symbols subscribed in the tests. Loading it after kCatalogue shows what
// happens to subscriptions whose symbols have disappeared.
const QByteArray kOtherCatalogue = R"([{"data_feed": "GDAX", "symbol": "LTC-USD"}])";

// Keeps every message in memory in the order of arrival, so a test can check the level, the
// wording and the order of lines. The two longer overloads drop their additional arguments and end
// in the first one, so a message is recorded once whichever is called.
class RecordingLogHandler : public kestal::ILogHandler
{
public:
    void log(kestal::LogLevel level, const QString &message) override { records.append({level, message}); }
    void log(kestal::LogLevel level, const QString &, const QString &message) override { log(level, message); }
    void log(kestal::LogLevel level, kestal::RequestStatus, const QString &, const QString &message) override
    {
        log(level, message);
    }

    // Gives the texts without their levels, for filtering and for comparing positions. Where the
    // level matters, a test looks into records directly.
    QStringList messages() const
    {
        QStringList result;
        for (const auto &record : records)
            result.append(record.second);
        return result;
    }

    QList<QPair<kestal::LogLevel, QString>> records;
};

// What a catalogue source does when asked.
enum class Source { Refused, NotFound, Catalogue, Garbage, JsonObject, None };

// How far a login got when its event loop ended.
enum class Stage { ReplyPending, DecodeQueued, Released };

// Keeps every thread of the global pool busy until released, so that a decode handed to the
// pool waits.
class PoolBlocker
{
public:
    // Does nothing when not active, so a test can declare it in any case and choose by its row;
    // m_held then stays 0 and release() has no effect.
    explicit PoolBlocker(bool active)
    {
        if (!active)
            return;
        QThreadPool *pool = QThreadPool::globalInstance();
        // One task per thread of the pool. With 4 threads, 4 tasks start, and a fifth has to wait
        // in the queue until release().
        m_held = pool->maxThreadCount();
        for (int i = 0; i < m_held; ++i) {
            // The task first reports that it runs and then waits at the gate. Both semaphores are
            // members, so the blocker must outlive its tasks.
            pool->start([this] {
                m_running.release();
                m_gate.acquire();
            });
        }
        // Returns once every task holds its thread. Without this wait, a decode started soon
        // afterwards could still find a free thread.
        m_running.acquire(m_held);
    }
    // Frees the threads even when a failed check leaves the test early. The wait is needed because
    // the tasks use the semaphores, which are destroyed right after it.
    ~PoolBlocker()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
    void release()
    {
        m_gate.release(m_held);
        // Setting the count to 0 makes a second call harmless: a release by hand followed by the
        // one in the destructor opens the gate once for each task.
        m_held = 0;
    }

private:
    // Counted up by the tasks as they start, and taken by the constructor.
    QSemaphore m_running;
    // Starts empty, so a task stops here until release() adds one permit for it.
    QSemaphore m_gate;
    int m_held = 0;
};

// Returns "feed:symbol" in the order of the table, so one comparison checks both the content and
// the sorting.
QStringList symbolsOf(const rp::RpSymbolSubscriptionManager *manager)
{
    QStringList symbols;
    for (const rp::RpCatalogueRow &row : manager->rows())
        symbols.append(row.dataFeed + QLatin1Char(':') + row.symbol);
    return symbols;
}

// Turns the recorded session states into their numbers, so a whole course of states compares as
// one short list: 0 is Disconnected, 1 Connecting, 3 Connected and 7 PriceSessionReconnecting.
QList<int> statuses(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy)
        result.append(int(arguments.at(0).value<SessionState>()));
    return result;
}

} // namespace

// Needed to use the enums as test columns, since QFETCH reads them back out of a QVariant. It has
// to stand at global scope, after the unnamed namespace.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Stage)

class tst_rpclient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every test and every data row, with cleanup() after each, so no catalogue,
    // subscription or log line reaches the next row.
    void init();
    void cleanup();
    void loginThroughSources_data();
    void loginThroughSources();
    void failedLoginKeepsEarlierCatalogue_data();
    void failedLoginKeepsEarlierCatalogue();
    void emptyArrayIsAnEmptyCatalogue();
    void loginTwiceLoadsTwiceConnectsOnce();
    void logout();
    void remoteTextsInTheLogAreCut();
    void settingsChooseTheSources_data();
    void settingsChooseTheSources();
    void feedStatesFold();
    void feedWithoutSubscriptionsDoesNotHoldBack();
    void subscriptionsFollowWatchListsBothWays();
    void requestObjectsGoWithTheSession_data();
    void requestObjectsGoWithTheSession();

private:
    // Sets the answer up on the server as well as returning the address, so calling it changes
    // what the given path serves from then on.
    QUrl sourceUrl(Source source, const QString &path);
    // The arguments are the numbers of further signals expected. The defaults mean one successful
    // load and no failure; a login that should fail is written (0, 1).
    bool loginAndWait(int tablesLoaded = 1, int loginFailed = 0);

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<LoopbackHttpServer> m_deadServer;
    std::unique_ptr<cxdata::marketdata::PriceHistoryMediator> m_mediator;
    // Plain pointers to the handlers built with the mediator. cleanup() does not delete them, and
    // no test touches them after the mediator has been reset.
    FakeFeedHandler *m_gdax = nullptr;
    FakeFeedHandler *m_binance = nullptr;
    QSharedPointer<RecordingLogHandler> m_logRecords;
    QSharedPointer<rp::RpSymbolRecordProvider> m_provider;
    std::unique_ptr<rp::RpClient> m_client;
    // Filled from the moment init() ends, so a test that logs in several times has to compare
    // counts with those before, as loginAndWait() does.
    std::unique_ptr<QSignalSpy> m_tablesLoaded;
    std::unique_ptr<QSignalSpy> m_loginFailed;
    std::unique_ptr<QSignalSpy> m_statusChanged;
};

void tst_rpclient::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_rpclient::init()
{
    m_server.reset(new LoopbackHttpServer);
    QVERIFY(m_server->isListening());
    // Listens first and stops afterwards: that yields a real address with nobody behind it, so a
    // connection to it is refused.
    m_deadServer.reset(new LoopbackHttpServer);
    m_deadServer->stopListening();

    m_mediator.reset(new cxdata::marketdata::PriceHistoryMediator);
    m_gdax = new FakeFeedHandler(fx::DataFeed("GDAX"), m_mediator.get());
    m_binance = new FakeFeedHandler(fx::DataFeed("BINANCE"), m_mediator.get());
    m_mediator->registerHandler(m_gdax, fx::DataFeed("GDAX"));
    m_mediator->registerHandler(m_binance, fx::DataFeed("BINANCE"));

    m_logRecords.reset(new RecordingLogHandler);
    auto log = QSharedPointer<kestal::Log>::create();
    log->setHandler(m_logRecords);
    // The deleter hands the provider to the event loop, so its deletion waits for a loop to run
    // instead of happening where the last reference goes.
    m_provider.reset(new rp::RpSymbolRecordProvider, &QObject::deleteLater);
    m_client.reset(new rp::RpClient(log, m_mediator.get(), m_provider));
    // The session follows the feeds added here. A feed not added, such as "FXCM" in
    // feedStatesFold(), must not influence its state.
    m_client->addDataFeed(fx::DataFeed("GDAX"));
    m_client->addDataFeed(fx::DataFeed("BINANCE"));
    // The default for the tests is a working primary and an empty fallback. Tests of other sources
    // replace both.
    m_client->setCatalogueUrls(sourceUrl(Source::Catalogue, kPrimaryPath), QUrl());

    m_tablesLoaded.reset(new QSignalSpy(m_client.get(), &rp::RpClient::tablesLoaded));
    m_loginFailed.reset(new QSignalSpy(m_client.get(), &rp::RpClient::loginFailed));
    m_statusChanged.reset(new QSignalSpy(m_client.get(), &rp::RpClient::updateSessionStatusChanged));
}

// Goes backwards through init(): the spies before the client they watch, the client before the
// provider and the mediator it was given, the servers last. Resetting a pointer that a test has
// already emptied does nothing.
void tst_rpclient::cleanup()
{
    m_statusChanged.reset();
    m_loginFailed.reset();
    m_tablesLoaded.reset();
    m_client.reset();
    m_provider.reset();
    m_mediator.reset();
    m_deadServer.reset();
    m_server.reset();
}

QUrl tst_rpclient::sourceUrl(Source source, const QString &path)
{
    switch (source) {
    case Source::Refused:
        // No route is set here: the request goes to the server that has stopped listening, so the
        // working one does not count it.
        return m_deadServer->url(path);
    case Source::NotFound:
        m_server->setRoute(path, Response::withStatus(404));
        break;
    case Source::Catalogue:
        m_server->setRoute(path, Response::json(kCatalogue));
        break;
    case Source::Garbage:
        m_server->setRoute(path, Response::text("<html>maintenance</html>"));
        break;
    case Source::JsonObject:
        m_server->setRoute(path, Response::json(R"({"symbols": []})"));
        break;
    case Source::None:
        // An empty address means that there is no such source, which is different from one that
        // fails.
        return QUrl();
    }
    return m_server->url(path);
}

// Compares with the counts at the start, so it can be called again in the same test. The first
// condition accepts "at least", because with (0, 1) the part about tables is true from the
// beginning and the wait ends with the failure.
bool tst_rpclient::loginAndWait(int tablesLoaded, int loginFailed)
{
    const int tablesBefore = m_tablesLoaded->count();
    const int failedBefore = m_loginFailed->count();
    m_client->login();
    const auto done = [&] {
        return m_tablesLoaded->count() - tablesBefore >= tablesLoaded && m_loginFailed->count() - failedBefore >= loginFailed;
    };
    if (!QTest::qWaitFor(done, 10000))
        return false;
    // Nothing else may follow.
    QTest::qWait(50);
    // After the pause the numbers have to match exactly, so a second load, or a failure following
    // a success, is an error.
    return m_tablesLoaded->count() - tablesBefore == tablesLoaded && m_loginFailed->count() - failedBefore == loginFailed;
}

// The requests column counts the sources tried, including one that refuses the connection and so
// leaves no trace on the server. A body that is no JSON, or JSON without an array on top, counts
// as a failed source just like a 404.
void tst_rpclient::loginThroughSources_data()
{
    QTest::addColumn<Source>("primary");
    QTest::addColumn<Source>("fallback");
    QTest::addColumn<int>("requests"); // "RPX: Updating symbol list" lines
    QTest::addColumn<bool>("loaded");

    QTest::newRow("primary served") << Source::Catalogue << Source::Catalogue << 1 << true;
    QTest::newRow("primary refused, fallback served") << Source::Refused << Source::Catalogue << 2 << true;
    QTest::newRow("primary not found, fallback served") << Source::NotFound << Source::Catalogue << 2 << true;
    QTest::newRow("primary garbage, fallback served") << Source::Garbage << Source::Catalogue << 2 << true;
    QTest::newRow("primary an object, fallback served") << Source::JsonObject << Source::Catalogue << 2 << true;
    QTest::newRow("both refused") << Source::Refused << Source::Refused << 2 << false;
    QTest::newRow("primary refused, fallback garbage") << Source::Refused << Source::Garbage << 2 << false;
    QTest::newRow("primary refused, no fallback") << Source::Refused << Source::None << 1 << false;
}

void tst_rpclient::loginThroughSources()
{
    QFETCH(Source, primary);
    QFETCH(Source, fallback);
    QFETCH(int, requests);
    QFETCH(bool, loaded);

    m_client->setCatalogueUrls(sourceUrl(primary, kPrimaryPath), sourceUrl(fallback, kFallbackPath));
    // Watches the provider itself, since a failed login must not tell it of new data even when a
    // body was received.
    QSignalSpy dataLoaded(m_provider.data(), &rp::RpSymbolRecordProvider::dataLoaded);
    QVERIFY(loginAndWait(loaded ? 1 : 0, loaded ? 0 : 1));

    QCOMPARE(m_logRecords->messages().filter(QStringLiteral("RPX: Updating symbol list")).size(), requests);
    QCOMPARE(m_client->isSymbolListLoaded(), loaded);
    if (loaded) {
        // One pass through Connecting to Connected. A failed primary adds no state in between, so
        // a user does not see the change to the fallback.
        QCOMPARE(statuses(*m_statusChanged), (QList<int>{1, 3}));
        QCOMPARE(m_client->sessionStatus(), SessionState::Connected);
        // Every request is announced before the list is taken.
        const QStringList messages = m_logRecords->messages();
        QVERIFY(messages.lastIndexOf(QStringLiteral("RPX: Updating symbol list"))
                < messages.indexOf(QStringLiteral("RPX: Updated symbol list")));
        QVERIFY(m_logRecords->messages().contains(QStringLiteral("RPX: Connected")));
        // The order follows the symbol and not the feed: BINANCE stands between two GDAX rows, as
        // "BTC-USD" sorts before "BTCUSDT".
        QCOMPARE(symbolsOf(m_client->subscriptionManager()),
                 (QStringList{"GDAX:BTC-USD", "BINANCE:BTCUSDT", "GDAX:ETH-EUR"}));
        QCOMPARE(dataLoaded.count(), 1);
        QVERIFY(m_provider->symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD")));
    } else {
        QCOMPARE(statuses(*m_statusChanged), (QList<int>{1, 0}));
        QCOMPARE(m_loginFailed->at(0).at(0).toString(), QStringLiteral("Failed to update symbol list"));
        QVERIFY(m_logRecords->records.contains(
            qMakePair(kestal::LogLevel::Error, QStringLiteral("RPX: Failed to update symbol list"))));
        QCOMPARE(dataLoaded.count(), 0);
    }
    // The fallback is asked only when the primary failed, and only once.
    QCOMPARE(m_server->requestCount(kFallbackPath), primary == Source::Catalogue || fallback == Source::Refused
                                                           || fallback == Source::None
                                                       ? 0
                                                       : 1);
}

void tst_rpclient::failedLoginKeepsEarlierCatalogue_data()
{
    QTest::addColumn<Source>("broken");
    QTest::newRow("refused") << Source::Refused;
    QTest::newRow("not JSON") << Source::Garbage;
    QTest::newRow("JSON object") << Source::JsonObject;
}

// A successful login and a subscription come first, then a login against a broken source. The
// session goes down, but the table, the records and the feed's watch list have to stay as they
// were, so charts keep working with the earlier catalogue.
void tst_rpclient::failedLoginKeepsEarlierCatalogue()
{
    QFETCH(Source, broken);
    QVERIFY(loginAndWait());
    m_client->subscriptionManager()->subscribe({fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX"))});
    const QStringList rowsBefore = symbolsOf(m_client->subscriptionManager());
    const cxdata::SymbolRecordPtr record = m_provider->symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD"));
    QVERIFY(record);

    m_client->setCatalogueUrls(sourceUrl(broken, QStringLiteral("/broken.json")), QUrl());
    QVERIFY(loginAndWait(0, 1));

    QCOMPARE(m_client->sessionStatus(), SessionState::Disconnected);
    // Tells about the latest login and not about the table: it is false here although the rows of
    // the first load are still present.
    QVERIFY(!m_client->isSymbolListLoaded());
    QCOMPARE(symbolsOf(m_client->subscriptionManager()), rowsBefore);
    QCOMPARE(m_provider->symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD")), record);
    QCOMPARE(m_client->subscriptionManager()->currentSubscriptions(),
             (QVector<fx::ChartSymbol>{fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX"))}));
    QCOMPARE(m_gdax->internalWatchlist(), QStringList{"BTC-USD"});
}

// An empty array is a valid answer, unlike the empty body of a failure: it replaces the earlier
// catalogue with nothing and the session connects. Together with the test above it marks the
// border between "no symbols" and "no answer".
void tst_rpclient::emptyArrayIsAnEmptyCatalogue()
{
    QVERIFY(loginAndWait());
    m_server->setRoute(kPrimaryPath, Response::json("[]"));
    QSignalSpy dataLoaded(m_provider.data(), &rp::RpSymbolRecordProvider::dataLoaded);
    QVERIFY(loginAndWait());

    QCOMPARE(m_client->sessionStatus(), SessionState::Connected);
    QCOMPARE(m_client->subscriptionManager()->rowCount(), 0);
    QCOMPARE(dataLoaded.count(), 1);
    // The list names the feeds with data, so for an empty catalogue the signal comes once and with
    // an empty list.
    QVERIFY(dataLoaded.at(0).at(0).value<QVector<fx::DataFeed>>().isEmpty());
    QVERIFY(!m_provider->symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD")));
}

void tst_rpclient::loginTwiceLoadsTwiceConnectsOnce()
{
    m_client->login();
    m_client->login();
    // Both logins wait for the event loop.
    QCOMPARE(m_client->sessionStatus(), SessionState::Disconnected);
    QTRY_COMPARE_WITH_TIMEOUT(m_tablesLoaded->count(), 2, 10000);
    QTest::qWait(50);
    QCOMPARE(m_tablesLoaded->count(), 2);
    // The second load starts and ends without a change of state, so listeners see one connection
    // although two downloads took place.
    QCOMPARE(statuses(*m_statusChanged), (QList<int>{1, 3}));
    QCOMPARE(m_server->requestCount(kPrimaryPath), 2);
}

void tst_rpclient::logout()
{
    // Logging out of a session that is not logged in is no change and must not be announced.
    m_client->logout();
    QCOMPARE(m_statusChanged->count(), 0);

    // A logout while connecting does not stop the download, which still connects.
    m_client->login();
    // The wait is needed because login() only takes effect in the event loop; a logout before that
    // would find nothing to end.
    QTRY_COMPARE(m_client->sessionStatus(), SessionState::Connecting);
    m_client->logout();
    QCOMPARE(m_client->sessionStatus(), SessionState::Disconnected);
    QTRY_COMPARE_WITH_TIMEOUT(m_tablesLoaded->count(), 1, 10000);
    // Connecting, Disconnected by the logout, then Connected when the download arrives. There is
    // no second 1 in between.
    QCOMPARE(statuses(*m_statusChanged), (QList<int>{1, 0, 3}));
    QVERIFY(m_logRecords->messages().contains(QStringLiteral("RPX: Disconnected")));

    // Logged out, the catalogue stays.
    m_client->logout();
    QVERIFY(!m_client->isSymbolListLoaded());
    QCOMPARE(m_client->subscriptionManager()->rowCount(), 3);
    QVERIFY(m_provider->symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD")));
}

// The requested path, 2001 characters long, can come back in the error text of the network layer.
// It must not fill the log, so a line may have at most 600 characters.
void tst_rpclient::remoteTextsInTheLogAreCut()
{
    const QString longPath = QStringLiteral("/") + QString(2000, QLatin1Char('x'));
    m_server->setRoute(longPath, Response::withStatus(404));
    m_client->setCatalogueUrls(m_server->url(longPath), QUrl());
    QVERIFY(loginAndWait(0, 1));
    for (const QString &message : m_logRecords->messages())
        QVERIFY2(message.size() <= 600, qPrintable(message.left(80)));
    // Proves that the failure was logged at all; without this line the loop above would also pass
    // on an empty log.
    QVERIFY(!m_logRecords->messages().filter(QStringLiteral("RPX: Symbol list request failed")).isEmpty());
}

// A null text means that the key is not written. Unusable values fall back to different things:
// the primary to the shipped address, the fallback to none at all.
void tst_rpclient::settingsChooseTheSources_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QUrl>("expectedPrimary");
    QTest::addColumn<QUrl>("expectedFallback");

    const QUrl shipped = rp::RpClient::shippedCatalogueUrl();
    const QUrl host(QStringLiteral("https://catalogue.example/reverseproxy/1/symbol_attributes.json"));
    QTest::newRow("unset") << QString() << QString() << shipped << QUrl();
    QTest::newRow("both https") << host.toString() << host.toString() << host << host;
    // Both values are well-formed addresses, so it is their scheme that has to rule them out. The
    // row after it covers a missing host and a text that is no address.
    QTest::newRow("not http") << QStringLiteral("file:///etc/passwd") << QStringLiteral("ftp://x.example/a")
                              << shipped << QUrl();
    QTest::newRow("no host") << QStringLiteral("https://") << QStringLiteral("just words") << shipped << QUrl();
}

void tst_rpclient::settingsChooseTheSources()
{
    QFETCH(QString, primary);
    QFETCH(QString, fallback);
    QFETCH(QUrl, expectedPrimary);
    QFETCH(QUrl, expectedFallback);

    // A settings file in a temporary directory keeps the test away from the real configuration of
    // the user who runs it.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    // Asks for null and not for empty, so that "unset" really leaves the key out of the file.
    if (!primary.isNull())
        settings.setValue(QStringLiteral("symbolCatalogue/primaryUrl"), primary);
    if (!fallback.isNull())
        settings.setValue(QStringLiteral("symbolCatalogue/fallbackUrl"), fallback);
    m_client->readCatalogueSettings(settings);
    QCOMPARE(m_client->primaryCatalogueUrl(), expectedPrimary);
    QCOMPARE(m_client->fallbackCatalogueUrl(), expectedFallback);
    // Looks at the expected value itself, and so also at the shipped address, which has to be a
    // local file or use https.
    QVERIFY(expectedPrimary.isLocalFile() || expectedPrimary.scheme() == QLatin1String("https"));
}

// Follows the session state as two feeds change. One reconnecting feed is enough to lower the
// session to 7, while the way back to 3 needs both of them, since both have a subscribed symbol.
void tst_rpclient::feedStatesFold()
{
    m_gdax->setChartSessionState(SessionState::Disconnected);
    m_binance->setChartSessionState(SessionState::Disconnected);
    QVERIFY(loginAndWait());
    // Without a symbol on its watch list a feed would not count on the way back, so both get one
    // before the states are played through.
    m_gdax->addToInternalWatchlist(QStringLiteral("BTC-USD"));
    m_binance->addToInternalWatchlist(QStringLiteral("BTCUSDT"));
    // Drops the 1 and 3 of the login, so the lists below hold the effect of the feeds alone.
    m_statusChanged->clear();

    m_gdax->setChartSessionState(SessionState::Reconnecting);
    QCOMPARE(m_client->sessionStatus(), SessionState::PriceSessionReconnecting);
    QCOMPARE(m_logRecords->messages().last(), QStringLiteral("RPX: Price session reconnecting"));
    m_binance->setChartSessionState(SessionState::Reconnecting);
    // One 7 for two reconnecting feeds: the second finds the session already in that state and
    // causes no further signal.
    QCOMPARE(statuses(*m_statusChanged), QList<int>{7});

    // Back to 3 only when every feed with subscribed symbols is active.
    m_gdax->setChartSessionState(SessionState::Connected);
    m_binance->setChartSessionState(SessionState::Connecting);
    QCOMPARE(m_client->sessionStatus(), SessionState::PriceSessionReconnecting);
    m_binance->setChartSessionState(SessionState::Connected);
    QCOMPARE(m_client->sessionStatus(), SessionState::Connected);
    QCOMPARE(statuses(*m_statusChanged), (QList<int>{7, 3}));

    // A feed the session does not follow changes nothing.
    emit m_mediator->chartSessionStateChanged(fx::DataFeed("FXCM"), SessionState::Reconnecting);
    QCOMPARE(m_client->sessionStatus(), SessionState::Connected);
    // States other than active and reconnecting change nothing either.
    m_gdax->setChartSessionState(SessionState::Disconnecting);
    m_gdax->setChartSessionState(SessionState::Disconnected);
    QCOMPARE(statuses(*m_statusChanged), (QList<int>{7, 3}));

    // A feed becoming active connects a disconnected session.
    m_client->logout();
    // The feed was set to Disconnected above, so this is a real change, and the logged-out session
    // takes it as a sign to connect without a new login.
    m_gdax->setChartSessionState(SessionState::Connected);
    QCOMPARE(statuses(*m_statusChanged), (QList<int>{7, 3, 0, 3}));
}

// Binance is down but has no subscribed symbol, so GDAX alone decides and its return brings the
// session back. No login takes place here: the feeds' states move the session by themselves.
void tst_rpclient::feedWithoutSubscriptionsDoesNotHoldBack()
{
    m_binance->setChartSessionState(SessionState::Disconnected);
    m_gdax->setChartSessionState(SessionState::Reconnecting);
    QCOMPARE(m_client->sessionStatus(), SessionState::PriceSessionReconnecting);
    m_gdax->setChartSessionState(SessionState::Connected);
    QCOMPARE(m_client->sessionStatus(), SessionState::Connected);
}

// The subscription table and the feeds' watch lists have to stay equal whichever side changes. The
// danger is a loop, where a feed's report of a change is taken for a new one, so the test also
// counts the calls.
void tst_rpclient::subscriptionsFollowWatchListsBothWays()
{
    rp::RpSymbolSubscriptionManager *manager = m_client->subscriptionManager();
    const fx::ChartSymbol btc(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX"));
    const fx::ChartSymbol eth(QStringLiteral("ETH-EUR"), fx::DataFeed("GDAX"));

    // Saved subscriptions arrive before the catalogue and reach the feeds at once.
    manager->subscribe({btc, eth});
    QCOMPARE(m_gdax->internalWatchlist(), (QStringList{"BTC-USD", "ETH-EUR"}));

    // A catalogue that still lists them keeps them and announces them again; the feed's
    // echo stops at the table.
    m_gdax->clearCalls();
    QVERIFY(loginAndWait());
    QCOMPARE(manager->currentSubscriptions(), (QVector<fx::ChartSymbol>{btc, eth}));
    // Two calls for two subscriptions. If the echo were passed on again, the number would be
    // higher.
    QCOMPARE(m_gdax->calls().filter(QStringLiteral("addToInternalWatchlist")).size(), 2);

    // From the feed side.
    m_mediator->addToInternalWatchlist(fx::DataFeed("BINANCE"), QStringLiteral("BTCUSDT"));
    QCOMPARE(manager->currentSubscriptions().size(), 3);
    // ETH-EUR goes through the mediator and leaves the table, although it was subscribed from the
    // table's side, so it does not matter who added a symbol.
    m_mediator->removeFromInternalWatchlist(fx::DataFeed("GDAX"), QStringLiteral("ETH-EUR"));
    QCOMPARE(manager->currentSubscriptions(),
             (QVector<fx::ChartSymbol>{btc, fx::ChartSymbol(QStringLiteral("BTCUSDT"), fx::DataFeed("BINANCE"))}));

    // A reload without BTC-USD drops it from the feed too.
    m_server->setRoute(kPrimaryPath, Response::json(kOtherCatalogue));
    QVERIFY(loginAndWait());
    QVERIFY(manager->currentSubscriptions().isEmpty());
    QVERIFY(m_gdax->internalWatchlist().isEmpty());
    QVERIFY(m_binance->internalWatchlist().isEmpty());

    // Without the mediator the link does nothing, and nothing breaks.
    m_mediator.reset();
    manager->subscribe({btc});
    QCOMPARE(manager->currentSubscriptions(), QVector<fx::ChartSymbol>{btc});
}

// The rows stop the login at three points, because different objects are alive at each: the reply
// and the worker while waiting or decoding, and the worker alone after the load.
void tst_rpclient::requestObjectsGoWithTheSession_data()
{
    QTest::addColumn<Stage>("stage");
    QTest::newRow("reply pending") << Stage::ReplyPending;
    QTest::newRow("decode waiting for the pool") << Stage::DecodeQueued;
    QTest::newRow("released after the load") << Stage::Released;
}

// The program's shut-down: the event loop ends, then the session is destroyed and no loop runs
// again, so nothing released with deleteLater from then on is ever deleted.
void tst_rpclient::requestObjectsGoWithTheSession()
{
    QFETCH(Stage, stage);
    PoolBlocker pool(stage == Stage::DecodeQueued);
    // A minute is far beyond the 10 seconds this test allows, so the reply is certain to be open
    // when the session is destroyed.
    if (stage == Stage::ReplyPending)
        m_server->setRoute(kPrimaryPath, Response::json(kCatalogue).delayedBy(60000));

    QEventLoop loop;
    // Exit code 1 separates the time limit from quit(), which gives 0, so comparing exec() with 0
    // tells whether the awaited event came.
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    // Connected before login(), so the signal that ends the loop cannot be missed. The two
    // unfinished stages both stop as soon as the server has the request.
    if (stage == Stage::Released)
        connect(m_client.get(), &rp::RpClient::tablesLoaded, &loop, &QEventLoop::quit);
    else
        connect(m_server.get(), &LoopbackHttpServer::requestReceived, &loop, &QEventLoop::quit);
    m_client->login();
    QCOMPARE(loop.exec(), 0);
    if (stage == Stage::DecodeQueued) {
        // Found as a child of the client. This ownership is what lets the destructor take the
        // reply along.
        QNetworkReply *reply = m_client->findChild<QNetworkReply *>();
        QVERIFY(reply);
        // Connected after the session, so the decode has been handed to the pool on return.
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QCOMPARE(loop.exec(), 0);
    }

    // A QPointer turns null when its object is deleted, so it can be asked after the session is
    // gone without touching freed memory.
    QList<QPointer<QObject>> live;
    const QList<IexJsonDocumentParser *> workers = m_client->findChildren<IexJsonDocumentParser *>();
    QCOMPARE(workers.size(), 1);
    live.append(workers.first());
    // After a finished load the reply has already been released, so there is no point in counting
    // replies in that row.
    if (stage != Stage::Released) {
        const QList<QNetworkReply *> replies = m_client->findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), 1);
        live.append(replies.first());
    }
    // No event loop runs between this line and the checks, so the worker and the reply must be
    // deleted directly by the destructor; a deleteLater() would leave them alive here.
    m_client.reset();
    for (const QPointer<QObject> &object : qAsConst(live))
        QVERIFY2(object.isNull(), object ? object->metaObject()->className() : "");

    // A decode that runs only now has nobody left to tell.
    pool.release();
    QThreadPool::globalInstance()->waitForDone();
    // Runs the event loop for a moment, so a result sent by the late decode would be delivered and
    // seen in the counts below.
    QTest::qWait(20);
    // The spy still holds what it recorded before the client was destroyed: one load in the
    // Released row and none where the login was cut off.
    QCOMPARE(m_tablesLoaded->count(), stage == Stage::Released ? 1 : 0);
    QCOMPARE(m_loginFailed->count(), 0);
}

QTEST_GUILESS_MAIN(tst_rpclient)
#include "tst_rpclient.moc"
