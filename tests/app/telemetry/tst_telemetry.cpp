/*
 * Runs the telemetry engine against an HTTP server on the loopback interface, with a clock the
 * tests set by hand, so nothing depends on real time or an outside collector. A hit is queued with
 * the time of the call, and sendNext() later takes the oldest one and posts it with the time it
 * spent waiting. Success leads straight on to the next hit, while a failure ends the round and
 * either drops the hit or puts it back. The tests inspect the queue on one side and the requests
 * received on the other, waiting on both counters because a post finishes asynchronously. The last
 * test repeats the main steps through the shared facade object.
 */
#include "app/telemetry/googleanalytics.h"
#include "app/telemetry/googleanalyticsprivate.h"
#include "support/loopbackhttpserver.h"

#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QScreen>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using tlm::GoogleAnalyticsPrivate;
using Server = LoopbackHttpServer;

namespace {

const QString kCollect = QStringLiteral("/collect");
// A fixed UTC time makes queue times and the values derived from them exact, whatever the time
// zone of the machine.
const QDateTime kStart = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// The body as the collector's form decoder reads it: pairs in order, "+" meaning a blank.
QList<QPair<QString, QString>> formFields(const QByteArray &body)
{
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    // The blanks must be restored before percent decoding. In the other order a "+" sent as %2B
    // would first turn into "+" and then wrongly into a blank. The argument is taken by value
    // because replace() edits it.
    const auto decode = [](QByteArray part) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
    };
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        fields.append({decode(pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
    return fields;
}

// Keeps the order of the body and any repeated names, both of which fieldMap() loses. Tests of the
// exact parameter list therefore use this one.
QStringList fieldNames(const QByteArray &body)
{
    QStringList names;
    for (const auto &field : formFields(body))
        names << field.first;
    return names;
}

// Sorted by name, and of a repeated name the last value wins, so this suits looking up single
// values.
QMap<QString, QString> fieldMap(const QByteArray &body)
{
    QMap<QString, QString> map;
    for (const auto &field : formFields(body))
        map.insert(field.first, field.second);
    return map;
}

} // namespace

class tst_telemetry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hitParameters_data();
    void hitParameters();
    void postedBodyAndRequest_data();
    void postedBodyAndRequest();
    void valuesSurviveFormDecoding();
    void userAgentFollowsNameAndVersion();
    void successfulPostsDrainQueueInOneTick();
    void postFailure_data();
    void postFailure();
    void nothingLeavesWithoutPosting_data();
    void nothingLeavesWithoutPosting();
    void hitWaitsForNetworkManager();
    void localRequestPathsStayLocal_data();
    void localRequestPathsStayLocal();
    void queueIsBounded();
    void facade();

private:
    // An engine posting to the loopback collector, reading the time from m_now.
    void configure(GoogleAnalyticsPrivate &engine);
    // Queues through the given function, sends, and returns the decoded fields of the one request
    // that results. If request is not null it also receives the whole request.
    QMap<QString, QString> postOne(const std::function<void(GoogleAnalyticsPrivate &)> &queue,
                                   Server::Request *request = nullptr);

    std::unique_ptr<Server> m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    // Read by the engine each time it asks for the time. A test moves time forward by assigning to
    // it.
    QDateTime m_now;
};

// Runs before every test function and every data row, so request counts start at zero and a route
// changed by one row does not reach the next.
void tst_telemetry::init()
{
    m_server.reset(new Server);
    QVERIFY(m_server->isListening());
    m_server->setRoute(kCollect, Server::Response::text(QByteArray()));
    m_manager.reset(new QNetworkAccessManager);
    // Keeps requests to the loopback address from being sent through a proxy configured on the
    // machine.
    m_manager->setProxy(QNetworkProxy::NoProxy);
    m_now = kStart;
}

void tst_telemetry::cleanup()
{
    // The manager goes first, so its connections are closed while the server they lead to still
    // exists.
    m_manager.reset();
    m_server.reset();
}

// Leaves the engine enabled but not started, so a post happens only when a test calls sendNext().
// Tests that need a different setting change it after this call.
void tst_telemetry::configure(GoogleAnalyticsPrivate &engine)
{
    // The lambda reads the member anew at each call, so a later change of m_now reaches an engine
    // that is already configured.
    engine.setClock([this] { return m_now; });
    engine.setEndpoint(m_server->url(kCollect));
    engine.setNetworkAccessManager(m_manager.get());
    engine.setTrackingId(QStringLiteral("UA-0000-1"));
    engine.setApplicationName(QStringLiteral("Orvane Vexil"));
    engine.setApplicationVersion(QStringLiteral("6.0.16"));
    engine.setEnabled(true);
}

QMap<QString, QString> tst_telemetry::postOne(const std::function<void(GoogleAnalyticsPrivate &)> &queue,
                                              Server::Request *request)
{
    GoogleAnalyticsPrivate engine;
    configure(engine);
    queue(engine);
    engine.sendNext();
    // Waits for the server to have the request and for the engine to have handled the answer, as
    // the first can be true well before the second. On a time-out the map is empty and request is
    // left untouched, so a caller expecting a non-empty value fails.
    if (!QTest::qWaitFor([&] { return m_server->requestCount() == 1 && engine.pendingCount() == 0; }))
        return {};
    if (request)
        *request = m_server->lastRequest();
    return fieldMap(m_server->lastRequest().body);
}

void tst_telemetry::hitParameters_data()
{
    QTest::addColumn<QString>("kind"); // "event" or "screen"
    QTest::addColumn<QString>("trackingId");
    QTest::addColumn<QString>("applicationId");
    // An event row needs all four entries because the test reads them by index, and the value is
    // given as text. A screen row has just the name.
    QTest::addColumn<QStringList>("arguments"); // category, action, label, value, or the screen name
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString tid = QStringLiteral("UA-0000-1");
    // The parameters common to every complete hit. For incomplete hits the same list serves as the
    // set that must be absent. The screen size and depth are left out, and posting adds the queue
    // time later, which is why "qt" is listed as absent in the first row.
    const QStringList always{"v", "tid", "aip", "ds", "cid", "an", "av", "ul", "z", "t"};
    // Value 5 is sent, and the empty label leaves "el" out altogether instead of sending it empty.
    QTest::newRow("event value 5") << "event" << tid << QString() << QStringList{"App", "Opened", "", "5"}
                                   << (always + QStringList{"ec", "ea", "ev"}) << QStringList{"el", "aid", "qt"};
    QTest::newRow("event value 0") << "event" << tid << QString() << QStringList{"App", "Opened", "", "0"}
                                   << always << QStringList{"ev", "el"};
    // Both 0 and -1 suppress the value, so an event cannot report a value of zero.
    QTest::newRow("event value -1") << "event" << tid << QString() << QStringList{"App", "Heartbeat", "", "-1"}
                                    << always << QStringList{"ev", "el"};
    QTest::newRow("event with label and app id")
        << "event" << tid << "org.orvane.vexil" << QStringList{"Broker", "Connected", "OandaRest", "-1"}
        << (always + QStringList{"el", "aid"}) << QStringList{"ev"};
    QTest::newRow("screen view") << "screen" << tid << QString() << QStringList{"Main Window"}
                                 << (always + QStringList{"cd"}) << QStringList{"ec", "ea", "aid"};
    // A hit without a tracking id, category or action is still queued, but with no parameters at
    // all.
    QTest::newRow("event, no tracking id") << "event" << QString() << QString()
                                           << QStringList{"App", "Opened", "", "5"} << QStringList() << always;
    QTest::newRow("event, no category") << "event" << tid << QString() << QStringList{"", "Opened", "", "5"}
                                        << QStringList() << always;
    QTest::newRow("event, no action") << "event" << tid << QString() << QStringList{"App", "", "x", "5"}
                                      << QStringList() << always;
    QTest::newRow("screen view, no tracking id") << "screen" << QString() << QString()
                                                 << QStringList{"Main Window"} << QStringList() << always;
}

void tst_telemetry::hitParameters()
{
    QFETCH(QString, kind);
    QFETCH(QString, trackingId);
    QFETCH(QString, applicationId);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    GoogleAnalyticsPrivate engine;
    configure(engine);
    engine.setEnabled(false); // queueing does not depend on it
    engine.setTrackingId(trackingId);
    engine.setApplicationId(applicationId);
    if (kind == QLatin1String("event"))
        engine.sendEvent(arguments[0], arguments[1], arguments[2], arguments[3].toLongLong());
    else
        engine.sendScreenView(arguments[0]);

    // Holds for the incomplete rows too: the hit takes its place in the queue with a time but no
    // content.
    QCOMPARE(engine.queuedHits().size(), 1);
    const tlm::Hit hit = engine.queuedHits().first();
    QCOMPARE(hit.queueTime, kStart);
    for (const QString &name : present)
        QVERIFY2(hit.parameters.contains(name), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!hit.parameters.contains(name), qPrintable(name));
    // The loop above covers just the names in the list. For an incomplete hit nothing else may be
    // present either.
    if (present.isEmpty())
        QVERIFY(hit.parameters.isEmpty());
}

void tst_telemetry::postedBodyAndRequest_data()
{
    QTest::addColumn<bool>("event");
    QTest::addColumn<QString>("trackingId");
    // Listed alphabetically because the names are compared in the order of the body. The test thus
    // fixes the sorted order as well as the exact set, with "qt" in its sorted place and not added
    // at the end.
    QTest::addColumn<QStringList>("names");

    QTest::newRow("event with every optional parameter")
        << true << "UA-0000-1"
        << QStringList{"aid", "aip", "an", "av", "cid", "ds", "ea", "ec", "el", "ev", "qt", "sd", "sr", "t",
                       "tid", "ul", "v", "z"};
    QTest::newRow("screen view without app id")
        << false << "UA-0000-1"
        << QStringList{"aip", "an", "av", "cd", "cid", "ds", "qt", "sd", "sr", "t", "tid", "ul", "v", "z"};
    // An empty hit is not filtered out when it is sent. It becomes a request whose body holds just
    // the queue time.
    QTest::newRow("no tracking id: posted with its queue time only") << true << QString() << QStringList{"qt"};
}

void tst_telemetry::postedBodyAndRequest()
{
    QFETCH(bool, event);
    QFETCH(QString, trackingId);
    QFETCH(QStringList, names);
    QVERIFY2(QGuiApplication::primaryScreen(), "the screen parameters need a screen");

    GoogleAnalyticsPrivate engine;
    configure(engine);
    engine.setTrackingId(trackingId);
    if (event) {
        engine.setApplicationId(QStringLiteral("org.orvane.vexil"));
        engine.sendEvent(QStringLiteral("Chart_Drawing"), QStringLiteral("Insert"), QStringLiteral("7"), 5);
    } else {
        engine.sendScreenView(QStringLiteral("Main Window"));
    }
    // Moves the clock between queueing and sending. The 1500 ms must appear in "qt", while "z"
    // keeps the moment of queueing.
    m_now = kStart.addMSecs(1500);
    engine.sendNext();
    // The post has started but cannot be finished yet, since the answer is handled only when
    // events are processed.
    QCOMPARE(engine.pendingCount(), 1);
    QTRY_COMPARE(m_server->requestCount(), 1);
    // A separate wait is needed, because the server counts the request before the engine has seen
    // the answer.
    QTRY_COMPARE(engine.pendingCount(), 0);

    const Server::Request request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, kCollect);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.header("User-Agent"), engine.userAgent().toLatin1());
    QCOMPARE(fieldNames(request.body), names);

    const QMap<QString, QString> f = fieldMap(request.body);
    QCOMPARE(f.value("qt"), QStringLiteral("1500"));
    if (trackingId.isEmpty())
        return;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(f.value("v"), QStringLiteral("1"));
    QCOMPARE(f.value("tid"), trackingId);
    QCOMPARE(f.value("aip"), QStringLiteral("1"));
    QCOMPARE(f.value("ds"), QStringLiteral("app"));
    // The client id used while none has been set; facade() reads the same value through its
    // getter.
    QCOMPARE(f.value("cid"), QStringLiteral("555"));
    QCOMPARE(f.value("an"), QStringLiteral("Orvane Vexil"));
    QCOMPARE(f.value("av"), QStringLiteral("6.0.16"));
    QCOMPARE(f.value("ul"), QLocale::system().bcp47Name());
    QCOMPARE(f.value("sr"), QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    QCOMPARE(f.value("sd"), QString::number(QGuiApplication::primaryScreen()->depth()));
    // Milliseconds since the epoch at the moment of queueing, not of sending, so the 1500 ms added
    // later do not show here.
    QCOMPARE(f.value("z"), QString::number(kStart.toMSecsSinceEpoch()));
    if (event) {
        QCOMPARE(f.value("t"), QStringLiteral("event"));
        QCOMPARE(f.value("aid"), QStringLiteral("org.orvane.vexil"));
        QCOMPARE(f.value("ec"), QStringLiteral("Chart_Drawing"));
        QCOMPARE(f.value("ea"), QStringLiteral("Insert"));
        QCOMPARE(f.value("el"), QStringLiteral("7"));
        QCOMPARE(f.value("ev"), QStringLiteral("5"));
    } else {
        // The collector's name for a screen view is "appview", so the hit type on the wire differs
        // from the method's name.
        QCOMPARE(f.value("t"), QStringLiteral("appview"));
        QCOMPARE(f.value("cd"), QStringLiteral("Main Window"));
    }
}

void tst_telemetry::valuesSurviveFormDecoding()
{
    // "+", "&", "=" and non-ASCII text must reach the collector unchanged.
    const QString label = QStringLiteral("C++ & a=b / 100% ä€");
    // formFields() turns a bare "+" into a blank and splits at a bare "&", so the label comes back
    // intact only if the engine percent-encodes both. The value -1 keeps "ev" out of the body.
    const QMap<QString, QString> f = postOne([&](GoogleAnalyticsPrivate &e) {
        e.sendEvent(QStringLiteral("Broker"), QStringLiteral("Connected"), label, -1);
    });
    QCOMPARE(f.value("el"), label);
}

void tst_telemetry::userAgentFollowsNameAndVersion()
{
    GoogleAnalyticsPrivate engine;
    configure(engine);
    // The locale is inserted into a pattern, so any character with a special meaning in regular
    // expressions has to be taken literally.
    const QString locale = QRegularExpression::escape(QLocale::system().bcp47Name());
    // The Windows version and the WOW64 part vary with the machine and are matched loosely, while
    // the locale, name and version must fit exactly. The anchors rule out extra text on either
    // side.
    const QRegularExpression pattern(QStringLiteral("^Mozilla/5\\.0 \\(Windows NT \\d+\\.\\d+; (WOW64; )?%1\\) "
                                                    "Orvane Vexil/6\\.0\\.16$").arg(locale));
    QVERIFY2(pattern.match(engine.userAgent()).hasMatch(), qPrintable(engine.userAgent()));

    // The agent text must be rebuilt after each setter. The second change, to the name, also has
    // to keep the version set just before it.
    engine.setApplicationVersion(QStringLiteral("6.1.0"));
    QVERIFY2(engine.userAgent().endsWith(QLatin1String(") Orvane Vexil/6.1.0")), qPrintable(engine.userAgent()));
    engine.setApplicationName(QStringLiteral("Other"));
    QVERIFY2(engine.userAgent().endsWith(QLatin1String(") Other/6.1.0")), qPrintable(engine.userAgent()));

    engine.sendScreenView(QStringLiteral("Main Window"));
    engine.sendNext();
    QTRY_COMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->lastRequest().header("User-Agent"), engine.userAgent().toLatin1());
}

void tst_telemetry::successfulPostsDrainQueueInOneTick()
{
    GoogleAnalyticsPrivate engine;
    configure(engine);
    for (int i = 1; i <= 3; ++i)
        engine.sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"), QString::number(i), -1);

    // The only call to sendNext() in this test. The second and third posts must be started by the
    // success of the one before.
    engine.sendNext();
    QCOMPARE(engine.pendingCount(), 1); // one post at a time
    // A hit leaves the queue when its post starts, so of three hits one is pending and two are
    // queued.
    QCOMPARE(engine.queuedHits().size(), 2);
    QTRY_COMPARE(m_server->requestCount(), 3);
    QTRY_COMPARE(engine.pendingCount(), 0);
    QVERIFY(engine.queuedHits().isEmpty());

    QStringList labels;
    for (const Server::Request &request : m_server->requests())
        labels << fieldMap(request.body).value("el");
    // Oldest first: the labels arrive in the order in which the events were queued.
    QCOMPARE(labels, (QStringList{"1", "2", "3"}));
}

void tst_telemetry::postFailure_data()
{
    QTest::addColumn<QString>("failure");
    // Whether the hit goes back into the queue. Only the time-out row does; an error status or a
    // closed connection loses the hit.
    QTest::addColumn<bool>("retried");

    QTest::newRow("time-out: tried again") << "timeout" << true;
    QTest::newRow("404: dropped") << "404" << false;
    QTest::newRow("connection closed without answer: dropped") << "drop" << false;
}

void tst_telemetry::postFailure()
{
    QFETCH(QString, failure);
    QFETCH(bool, retried);

    // The answer is held back for 60 seconds, far beyond the 150 ms the engine is given below, so
    // the time-out decides the outcome.
    if (failure == QLatin1String("timeout"))
        m_server->setRoute(kCollect, Server::Response::text(QByteArray()).delayedBy(60000));
    else if (failure == QLatin1String("404"))
        m_server->setRoute(kCollect, Server::Response::withStatus(404));
    else
        m_server->setRoute(kCollect, Server::Response::drop());

    GoogleAnalyticsPrivate engine;
    configure(engine);
    // Only the time-out row waits for the time-out; in the others a short one would race the
    // failure the row is about on a loaded machine (and a timed-out post is tried again).
    engine.setRequestTimeout(failure == QLatin1String("timeout") ? 150 : 30000);
    engine.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"), QString(), -1);
    m_now = kStart.addSecs(2);
    // Queued two seconds after the first so the two hits differ in both action and queue time. It
    // must still be waiting after the first has failed.
    engine.sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"), QString(), -1);

    m_now = kStart.addSecs(3);
    // One second after the second event, so the first hit has waited 3000 ms, which is checked as
    // "qt" below.
    engine.sendNext();
    QTRY_VERIFY(m_server->requestCount() >= 1);
    QTRY_COMPARE(engine.pendingCount(), 0);
    // A failed post does not pull the next hit after it. (The network library itself may
    // have sent the same request twice when the connection closed unanswered.)
    const int failedRequests = m_server->requestCount();
    // Several requests are tolerated only if they are copies of one another. A different body
    // would mean that the second hit had been sent after the failure.
    for (const Server::Request &request : m_server->requests())
        QCOMPARE(request.body, m_server->requests().first().body);
    const QMap<QString, QString> first = fieldMap(m_server->lastRequest().body);
    QCOMPARE(first.value("ea"), QStringLiteral("Opened"));
    QCOMPARE(first.value("qt"), QStringLiteral("3000"));

    // A retried hit goes to the back, giving Heartbeat then Opened. A dropped one leaves Heartbeat
    // alone, so the first entry is the same in all rows.
    QCOMPARE(engine.queuedHits().size(), retried ? 2 : 1);
    QCOMPARE(engine.queuedHits().first().parameters.value("ea").toString(), QStringLiteral("Heartbeat"));
    if (!retried)
        return;
    QCOMPARE(engine.queuedHits().last().queueTime, kStart); // kept, so the queue time grows

    // The next tick: the collector answers again and both hits go out, the retried one last.
    m_server->setRoute(kCollect, Server::Response::text(QByteArray()));
    // Counted from kStart, when the retried hit was first queued, so its "qt" becomes 120000 and
    // not the time since the failed attempt.
    m_now = kStart.addSecs(120);
    engine.sendNext();
    // Counts from the failed requests onward. One sendNext() is enough for two posts, because the
    // first succeeds and brings on the second.
    QTRY_COMPARE(m_server->requestCount(), failedRequests + 2);
    QTRY_COMPARE(engine.pendingCount(), 0);
    QVERIFY(engine.queuedHits().isEmpty());
    const QMap<QString, QString> again = fieldMap(m_server->lastRequest().body);
    QCOMPARE(again.value("ea"), QStringLiteral("Opened"));
    QCOMPARE(again.value("z"), first.value("z")); // same cache buster
    QCOMPARE(again.value("qt"), QStringLiteral("120000"));
}

void tst_telemetry::nothingLeavesWithoutPosting_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("endpoint"); // "server": the loopback collector

    QTest::newRow("posting switched off") << false << "server";
    QTest::newRow("no endpoint (the default)") << true << QString();
    // The bracket of the IPv6 address is never closed, so QUrl cannot parse it and the engine is
    // left with an invalid address.
    QTest::newRow("unusable endpoint") << true << "http://[::1";
}

void tst_telemetry::nothingLeavesWithoutPosting()
{
    QFETCH(bool, enabled);
    QFETCH(QString, endpoint);

    GoogleAnalyticsPrivate engine;
    // Checked before configure() is called: a new engine has no endpoint and is switched off, so
    // it posts nothing until both are set.
    QVERIFY(engine.endpoint().isEmpty());
    QVERIFY(!engine.isEnabled());
    configure(engine);
    engine.setEnabled(enabled);
    engine.setEndpoint(endpoint == QLatin1String("server") ? m_server->url(kCollect) : QUrl(endpoint));

    engine.sendEvent(QStringLiteral("App"), QStringLiteral("Opened"), QString(), -1);
    engine.sendScreenView(QStringLiteral("Main Window"));
    QCOMPARE(engine.queuedHits().size(), 2); // queued all the same

    // Each step drops one hit and posts nothing.
    engine.sendNext();
    // A hit that cannot be posted is discarded, not kept for later. Otherwise the queue would stay
    // full for as long as posting is off.
    QCOMPARE(engine.queuedHits().size(), 1);
    QCOMPARE(engine.pendingCount(), 0);
    engine.sendNext();
    QVERIFY(engine.queuedHits().isEmpty());
    QCOMPARE(engine.pendingCount(), 0);
    engine.sendNext(); // an empty queue is no error

    // The queue outlives the switch: once posting is possible, what is queued then goes out.
    engine.sendScreenView(QStringLiteral("Main Window"));
    // Both are set again because the rows differ in which of the two was missing.
    engine.setEnabled(true);
    engine.setEndpoint(m_server->url(kCollect));
    engine.sendNext();
    QTRY_COMPARE(m_server->requestCount(), 1);
    QCOMPARE(fieldMap(m_server->lastRequest().body).value("t"), QStringLiteral("appview"));
}

void tst_telemetry::hitWaitsForNetworkManager()
{
    GoogleAnalyticsPrivate engine;
    configure(engine);
    {
        // Destroyed at the end of the block while the engine still refers to it. The engine must
        // notice this and report null instead of keeping a dangling pointer.
        QNetworkAccessManager gone;
        engine.setNetworkAccessManager(&gone);
    }
    QCOMPARE(engine.networkAccessManager(), nullptr);
    engine.sendScreenView(QStringLiteral("Main Window"));
    engine.sendNext();
    // With no manager the hit stays queued, unlike the cases of disabled posting or a missing
    // endpoint, where sendNext() drops it.
    QCOMPARE(engine.queuedHits().size(), 1);

    engine.setNetworkAccessManager(m_manager.get());
    // The same hit goes out on the next call, without being queued again.
    engine.sendNext();
    QTRY_COMPARE(m_server->requestCount(), 1);
}

void tst_telemetry::localRequestPathsStayLocal_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("sentAction");
    QTest::addColumn<QString>("sentLabel");

    const QString request = QStringLiteral("WebQuery_Request");
    // One slash and 299 letters make 300 characters, three times the length that may be sent.
    const QString longPath = QLatin1Char('/') + QString(299, QLatin1Char('a'));
    QTest::newRow("known path with query") << request << "/api/v1/candles?apiKey=SECRET&symbol=EUR/USD" << ""
                                           << "/api/v1/candles" << "";
    // For "UnknownPath" the path is carried in the label, so it is the label that has to lose its
    // query and fragment.
    QTest::newRow("unknown path with query and fragment") << request << "UnknownPath" << "/admin?token=SECRET#x"
                                                          << "UnknownPath" << "/admin";
    QTest::newRow("fragment only") << request << "/api/v1/quotes#SECRET" << "" << "/api/v1/quotes" << "";
    QTest::newRow("long path cut to 100") << request << longPath << "" << longPath.left(100) << "";
    // The query sits behind the 300-character path, and the result is the first 100 characters of
    // that path.
    QTest::newRow("long unknown path cut to 100") << request << "UnknownPath" << longPath + "?SECRET"
                                                  << "UnknownPath" << longPath.left(100);
    // The trimming applies to the request category alone. In another category "?" and "#" are
    // ordinary characters and must survive.
    QTest::newRow("other categories untouched") << "Chart_Drawing" << "Insert" << "a?b#c"
                                                 << "Insert" << "a?b#c";
}

void tst_telemetry::localRequestPathsStayLocal()
{
    QFETCH(QString, category);
    QFETCH(QString, action);
    QFETCH(QString, label);
    QFETCH(QString, sentAction);
    QFETCH(QString, sentLabel);

    Server::Request request;
    const QMap<QString, QString> f = postOne([&](GoogleAnalyticsPrivate &e) {
        e.sendEvent(category, action, label, -1);
    }, &request);
    QCOMPARE(f.value("ec"), category);
    QCOMPARE(f.value("ea"), sentAction);
    QCOMPARE(f.value("el"), sentLabel);
    // Searches the raw body, so the text would be found in any field and not just in the action
    // and label compared above.
    QVERIFY(!request.body.contains("SECRET"));
}

void tst_telemetry::queueIsBounded()
{
    GoogleAnalyticsPrivate engine;
    configure(engine);
    engine.setEnabled(false);
    const int limit = GoogleAnalyticsPrivate::kMaxQueuedHits;
    // Runs one time more than the limit. Each hit gets its own millisecond, so the queue times
    // show which one was discarded.
    for (int i = 0; i <= limit; ++i) {
        m_now = kStart.addMSecs(i);
        engine.sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"), QString(), -1);
    }
    QCOMPARE(engine.queuedHits().size(), limit);
    QCOMPARE(engine.queuedHits().first().queueTime, kStart.addMSecs(1)); // the oldest went
    // The newest hit is kept: a full queue makes room at the front and does not refuse the new
    // arrival. The remaining times run from 1 ms to limit ms.
    QCOMPARE(engine.queuedHits().last().queueTime, kStart.addMSecs(limit));
}

void tst_telemetry::facade()
{
    // This object is shared by the whole process, unlike the local engines of the other tests, so
    // settings made here last beyond the test.
    tlm::GoogleAnalytics *analytics = tlm::GoogleAnalytics::instance();
    QVERIFY(analytics);
    QCOMPARE(tlm::GoogleAnalytics::instance(), analytics);
    GoogleAnalyticsPrivate *engine = analytics->engine();
    QVERIFY(engine);
    QVERIFY(engine->endpoint().isEmpty());
    QCOMPARE(engine->sendInterval(), qint64(120));

    QCOMPARE(analytics->clientId(), QStringLiteral("555"));
    const QUuid id = QUuid::createUuid();
    analytics->setClientId(id);
    QCOMPARE(analytics->clientId().size(), 36);
    // A QUuid prints as 38 characters with braces. The client id is the same text without them,
    // hence 36.
    QCOMPARE(QLatin1Char('{') + analytics->clientId() + QLatin1Char('}'), id.toString());
    // Set as text through the engine. A lone opening brace has no partner to be removed with, so
    // the text stays as given.
    engine->setClientId(QStringLiteral("{unbalanced"));
    QCOMPARE(analytics->clientId(), QStringLiteral("{unbalanced"));

    QVERIFY(!engine->isStarted());
    analytics->start();
    QVERIFY(engine->isStarted());

    // Without an endpoint, flushing drops the oldest hit and sends nothing.
    analytics->setNetworkAccessManager(m_manager.get());
    analytics->setTrackingId(QStringLiteral("UA-0000-1"));
    analytics->setEnabled(true);
    analytics->sendEvent(QStringLiteral("App"), QStringLiteral("Opened"), QString(), -1);
    analytics->sendScreenView(QStringLiteral("Main Window"));
    analytics->flush();
    // Two hits were queued and one flush dropped the event, so the screen view is what the next
    // flush posts.
    QCOMPARE(engine->queuedHits().size(), 1);
    QCOMPARE(engine->pendingCount(), 0);

    // With the collector set, flush posts.
    analytics->setEndpoint(m_server->url(kCollect));
    analytics->flush();
    QTRY_COMPARE(m_server->requestCount(), 1);
    QTRY_COMPARE(engine->pendingCount(), 0);
    // The shared object outlives this test, while cleanup() destroys the server. Switching posting
    // off and clearing the endpoint keeps it from posting to an address where nothing listens any
    // more.
    analytics->setEnabled(false);
    analytics->setEndpoint(QUrl());
}

// Needs a GUI application, because the screen size and depth are read from the primary screen.
QTEST_MAIN(tst_telemetry)
#include "tst_telemetry.moc"
