// The broker session spine against the scripted backend: the facade's state mapping and
// texts, the session client's login (profile, password forms, sub-session choice, reconnect,
// no nested login) and the request/reply correlation.

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "app/security/credentialcipher.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/responsemanager.h"
#include "broker/session/sessionclient.h"
#include "broker/session/sessionprofile.h"
#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/scriptedbackend.h"
#include "shippeddemo.h"
#include "support/recordinglog.h"

using namespace o2gstandin;
using corvexa::forexconnect::AbstractReply;
using cxdata::session::SessionState;

namespace {

// The scripted backend that also remembers what each login was given.
class RecordingBackend : public ScriptedBackend
{
public:
    // Notes the four arguments in the order given, then lets the scripted backend carry out the
    // login as usual. The lock covers only the list and is released before the base call, so the
    // mutex is never held while the script runs.
    void login(const QByteArray &user, const QByteArray &password, const QByteArray &url,
               const QByteArray &connection) override
    {
        {
            QMutexLocker lock(&m_loginMutex);
            m_logins.append({user, password, url, connection});
        }
        ScriptedBackend::login(user, password, url, connection);
    }
    // Returns a copy taken under the lock, so a test can inspect it while a login on another
    // thread appends to the original.
    QVector<QByteArrayList> logins()
    {
        QMutexLocker lock(&m_loginMutex);
        return m_logins;
    }

private:
    QMutex m_loginMutex;
    QVector<QByteArrayList> m_logins;
};

// Puts a recording backend behind the next session that is created.
struct BackendScope
{
    // Not owned: the unique_ptr goes to whoever called the factory. It is null until a facade or
    // client has been constructed, which is why the tests set up statuses and replies only after
    // that, and it dangles once the backend is destroyed.
    RecordingBackend *backend = nullptr;
    BackendScope()
    {
        // The factory captures this, so the scope must stay where it is and outlive each
        // construction that uses it. If a second session is created, the pointer moves on to the
        // newer backend.
        setBackendFactory([this] {
            auto made = std::make_unique<RecordingBackend>();
            backend = made.get();
            return made;
        });
    }
    // Takes the factory away again, so that a later test cannot call into a scope that no longer
    // exists.
    ~BackendScope() { setBackendFactory(nullptr); }
};

// Reads the state from the first argument of each recorded signal and turns it into a number, so a
// whole sequence can be compared, and printed on failure, as one list.
QList<int> states(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values << int(arguments.at(0).value<SessionState>());
    return values;
}

// With children at 0 this makes a single command; above 0, a batch whose parent map holds that
// many child maps. The caller takes over the returned request and wraps it in an O2G2Ptr to
// release it.
IO2GRequest *commandRequest(IO2GSession *session, int children)
{
    const O2G2Ptr<IO2GRequestFactory> factory(session->getRequestFactory());
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(1, "CreateOrder");
    for (int i = 0; i < children; ++i) {
        const O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
        child->setString(1, "CreateOrder");
        map->appendChild(child);
    }
    return factory->createOrderRequest(map);
}

} // namespace

// Most tests create a BackendScope first and the facade or client after it, then script the
// library's statuses and wait with QTRY macros, because answers arrive through the event loop.
// That declaration order also destroys the facade or client before the scope.
class TestBrokerSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void facadeMapsStatuses_data();
    void facadeMapsStatuses();
    void facadeShutdownSkipsLogoutWhenNotConnected();
    void facadeTimeframeSizeIsCached();
    void facadeReportsTablesLoaded();
    void statusEightAnnouncesTheTables();
    void facadeLogsInToDemoBroker();
    void facadeAnswersSessionQueries();
    void reportLanguageCodes_data();
    void reportLanguageCodes();

    void subSessionMismatchFailsOnce();
    void loginPassesProfileInOrder();
    void passwordSecretOfTheHandedFolder();
    void base64PasswordIsMigrated();
    void nestedLoginIsDropped();
    void reconnectLogsOutThenIn();

    void batchReplyFinishesOnce();
    void secondResultReachesNobody();
    void answersReachTheirOwnReplyOnly();
    void replyIsDeletedAfterFinished();
    // Every library object the session held is given back once the facades are gone.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestBrokerSession::initTestCase()
{
    // Runs once before the tests, several of which encrypt and decrypt passwords.
    initCryptoLibrary();
}

// Each row feeds raw library statuses and lists the state, the log text and the signals they must
// produce. Several statuses share a state: 1 and 2 give 1, 3 and 8 give 3, 4 and 9 give 4. The
// unnamed 12 falls back to state 0 with the text "Disconnected".
void TestBrokerSession::facadeMapsStatuses_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QList<int>>("expectedStates");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<int>("connectedSignals");
    QTest::addColumn<int>("errorRecords");

    // Status 2 repeats the connecting state and its log line, but connected is emitted once, at
    // status 3.
    QTest::newRow("1 2 3") << QList<int>{1, 2, 3} << QList<int>{1, 1, 3}
                           << QStringList{"Connecting", "Connecting", "Connected"} << 1 << 0;
    QTest::newRow("8 is connected") << QList<int>{8} << QList<int>{3} << QStringList{"Connected"} << 1 << 0;
    QTest::newRow("9 reconnecting") << QList<int>{9, 4} << QList<int>{4, 4}
                                    << QStringList{"Reconnecting", "Reconnecting"} << 0 << 0;
    // 12 names no status yet lies within the enumeration's range: a value outside it (42) is
    // undefined behaviour in the test itself, which clang's sanitizer stops.
    QTest::newRow("6 lost, 0, 5, 7, 12") << QList<int>{6, 0, 5, 7, 12} << QList<int>{6, 0, 5, 7, 0}
                                         << QStringList{"Session lost", "Disconnected", "Disconnecting",
                                                        "Price session reconnecting", "Disconnected"}
                                         << 0 << 1;
}

void TestBrokerSession::facadeMapsStatuses()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QList<int>, expectedStates);
    QFETCH(QStringList, expectedLog);
    QFETCH(int, connectedSignals);
    QFETCH(int, errorRecords);

    BackendScope scope;
    QSharedPointer<RecordingLogHandler> records;
    QForexConnect facade(recordingLog(&records));
    QSignalSpy stateSpy(&facade, &QForexConnect::updateSessionStatusChanged);
    QSignalSpy connectedSpy(&facade, &QForexConnect::connected);
    // The handler is called directly, without a login, so each status takes effect before the next
    // and no waiting is needed.
    for (int status : qAsConst(statuses)) {
        if (status == 2)
            QTest::ignoreMessage(QtWarningMsg, "IO2GSessionStatus::TradingSessionRequested");
        // Has to be announced before the call that prints the warning. It is also a check in
        // itself, since QtTest fails a test whose announced message never comes.
        if (status == 8)
            QTest::ignoreMessage(QtWarningMsg, "IO2GSessionStatus::ConnectedWithNeedToChangePassword");
        facade.onSessionStatusChanged(static_cast<IO2GSessionStatus::O2GSessionStatus>(status));
    }
    QCOMPARE(states(stateSpy), expectedStates);
    QCOMPARE(records->messages(), expectedLog);
    QCOMPARE(connectedSpy.count(), connectedSignals);
    // Only a lost session may be logged as an error; the other statuses are logged at different
    // levels.
    int errors = 0;
    for (const auto &record : qAsConst(records->records))
        errors += record.first == kestal::LogLevel::Error ? 1 : 0;
    QCOMPARE(errors, errorRecords);
}

void TestBrokerSession::facadeShutdownSkipsLogoutWhenNotConnected()
{
    BackendScope scope;
    QForexConnect facade(nullptr);
    // The script ends in status 6, which leaves the facade in a state that is neither connected
    // nor 0 and so gives the second shutdown() something different to face.
    scope.backend->setLoginStatuses({1, 6});
    QSignalSpy stateSpy(&facade, &QForexConnect::updateSessionStatusChanged);
    facade.shutdown(); // state 0
    facade.login();
    QTRY_VERIFY(facade.sessionState() == SessionState::SessionLost);
    facade.shutdown(); // state 6
    // Leaves time for an unwanted logout to show itself. It would add further states after 1 and
    // 6, and the list compared below would no longer match.
    QTest::qWait(50);
    QCOMPARE(facade.sessionState(), SessionState::SessionLost);
    QTRY_COMPARE(states(stateSpy), (QList<int>{1, 6}));

    // A connected session does log out.
    scope.backend->pushStatus(3);
    QTRY_VERIFY(facade.isConnected());
    facade.shutdown();
    QTRY_COMPARE(facade.sessionState(), SessionState::Disconnected);
}

void TestBrokerSession::facadeTimeframeSizeIsCached()
{
    BackendScope scope;
    QForexConnect facade(nullptr);
    facade.login();
    QTRY_VERIFY(facade.isConnected());
    const int h1 = facade.timeframeSize(QStringLiteral("H1"));
    QVERIFY(h1 > 0);
    // Once cached the library is not asked again: even logged out the answer stays.
    facade.logout();
    // Waits for the logout to complete, so that the next answer can only come from what was
    // remembered while connected.
    QTRY_COMPARE(facade.sessionState(), SessionState::Disconnected);
    QCOMPARE(facade.timeframeSize(QStringLiteral("H1")), h1);
    // The cache key is case-sensitive: "h1" must not find the entry stored for "H1". A size that
    // cannot be determined is reported as -1.
    QCOMPARE(facade.timeframeSize(QStringLiteral("h1")), -1);
    QCOMPARE(facade.timeframeSize(QStringLiteral("X9")), -1);
    // Asked a second time so that a failed lookup keeps giving -1, and is not remembered as some
    // other value.
    QCOMPARE(facade.timeframeSize(QStringLiteral("X9")), -1);
}

void TestBrokerSession::facadeReportsTablesLoaded()
{
    BackendScope scope;
    QSharedPointer<RecordingLogHandler> records;
    QForexConnect facade(recordingLog(&records));
    QSignalSpy tables(&facade, &QForexConnect::tablesLoaded);
    QSignalSpy progress(&facade, &QForexConnect::progressMessage);
    QSignalSpy disconnected(&facade, &QForexConnect::disconnected);
    facade.login();
    // The tables arrive after the connection does, so this signal, not the connected state, is the
    // one to wait for before using them.
    QTRY_COMPARE(tables.count(), 1);
    QVERIFY(facade.isTablesLoaded());
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Tables Loaded"));
    QVERIFY(facade.serverTime().isValid());
    QCOMPARE(facade.serverTime().timeSpec(), Qt::LocalTime);

    facade.logout();
    // Waiting for the signal first means the flag below is read after the disconnection has been
    // handled, and it must have been reset by then.
    QTRY_COMPARE(disconnected.count(), 1);
    QVERIFY(!facade.isTablesLoaded());
    // The default script logs in with statuses 1 and 3, and logging out adds 5 and 0, which gives
    // exactly these four lines.
    QCOMPARE(records->messages(), (QStringList{"Connecting", "Connected", "Disconnecting", "Disconnected"}));
}

// A session whose password is due for a change (status 8) works: its tables are announced,
// not held back until a status 3 that never comes.
void TestBrokerSession::statusEightAnnouncesTheTables()
{
    BackendScope scope;
    QForexConnect facade(nullptr);
    // Replaces the default script with one that ends in 8 and never sends 3, so tables can be
    // announced only if 8 counts as connected.
    scope.backend->setLoginStatuses({1, 8});
    QSignalSpy tables(&facade, &QForexConnect::tablesLoaded);
    QTest::ignoreMessage(QtWarningMsg, "IO2GSessionStatus::ConnectedWithNeedToChangePassword");
    facade.login();
    QTRY_COMPARE(tables.count(), 1);
    QCOMPARE(facade.sessionState(), SessionState::Connected);
    QVERIFY(facade.isTablesLoaded());
}

void TestBrokerSession::facadeLogsInToDemoBroker()
{
    // Uses the demo broker in place of the scripted backend, so this login runs against its own
    // behaviour and the shipped settings.
    setBackendFactory([] { return std::make_unique<DemoBroker>(shippedDemoSettings(), false); });
    QForexConnect facade(nullptr);
    // The backend is created while the facade is being constructed, so the factory can be removed
    // right away and does not reach later tests.
    setBackendFactory(nullptr);
    QSignalSpy tables(&facade, &QForexConnect::tablesLoaded);
    QSignalSpy failed(&facade, &QForexConnect::loginFailed);
    facade.setUsername(QStringLiteral("demo"));
    facade.setConnection(QStringLiteral("Demo"));
    facade.login();
    // The tables come last in a login, so once they are announced the state and the absence of a
    // failure can be checked without more waiting.
    QTRY_COMPARE(tables.count(), 1);
    QCOMPARE(facade.sessionState(), SessionState::Connected);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!QForexConnect::systemProperties(facade.session(), {QStringLiteral("BASE_CRNCY")}).isEmpty());
    // Logs out and waits for the end, so that the session is closed before the facade is
    // destroyed.
    facade.shutdown();
    QTRY_COMPARE(facade.sessionState(), SessionState::Disconnected);
}

void TestBrokerSession::facadeAnswersSessionQueries()
{
    BackendScope scope;
    QForexConnect facade(nullptr);
    facade.login();
    QTRY_VERIFY(facade.isConnected());
    // The cast holds because this build's library hands out StandInSession objects; it opens the
    // setters the real interface does not have.
    auto *session = static_cast<StandInSession *>(facade.session());
    session->setMarketStatus("EUR/USD", 0);
    session->setMarketStatus("XAU/USD", 1);
    // Only the value 0 answers true: EUR/USD was set to 0 and XAU/USD to 1.
    QVERIFY(facade.isInstrumentStatusZero(QStringLiteral("EUR/USD")));
    QVERIFY(!facade.isInstrumentStatusZero(QStringLiteral("XAU/USD")));
    // No accounts table was loaded: there is no account to make a statement address for.
    session->setReportUrl("http://127.0.0.1/report");
    QVERIFY(facade.reportUrl(QStringLiteral("A1"), QDateTime(), QDateTime(), QString(), QString(), QString()).isEmpty());
}

// The lookup is by exact text. A language without an entry gives an empty code, as "zh_CN" does
// although "ch_CN" has one, so callers must be ready for an empty result.
void TestBrokerSession::reportLanguageCodes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("en_US") << "en_US" << "enu";
    QTest::newRow("ja") << "ja" << "jpn";
    QTest::newRow("ch_TW") << "ch_TW" << "cht";
    QTest::newRow("ch_CN") << "ch_CN" << "chs";
    QTest::newRow("zh_CN has no code") << "zh_CN" << "";
    QTest::newRow("letter case counts") << "EN" << "";
}

void TestBrokerSession::reportLanguageCodes()
{
    QFETCH(QString, language);
    QFETCH(QString, code);
    QCOMPARE(QForexConnect::reportLanguageCode(language), code);
}

void TestBrokerSession::subSessionMismatchFailsOnce()
{
    BackendScope scope;
    QSharedPointer<RecordingLogHandler> records;
    SessionClient client(recordingLog(&records));
    // The only sub-session on offer is "A" while the profile asks for "B", so status 2, the
    // request to choose one, cannot be met.
    scope.backend->setTradingSessions({{"A", "Real", "", false}});
    scope.backend->setLoginStatuses({1, 2});
    client.profile()->setSubSessionId(QStringLiteral("B"));
    QSignalSpy failed(&client, &SessionClient::loginFailed);
    QSignalSpy statuses(&client, &SessionClient::sessionStatusChanged);
    client.login();
    // Both scripted statuses are awaited first, and the pause after them gives a second failure
    // report time to appear.
    QTRY_COMPARE(statuses.count(), 2);
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The specified sub session identifier is not found"));
    QCOMPARE(records->messages(), QStringList{"The specified sub session identifier is not found"});
    // A mismatch must not fall back to whatever is offered: nothing is chosen for the user.
    QVERIFY(scope.backend->chosenTradingSessions().isEmpty());

    // The profile's id reaches the listener at login: a match is chosen with the pin.
    client.profile()->setSubSessionId(QStringLiteral("A"));
    client.profile()->setPin(QStringLiteral("1234"));
    // The new script goes on to 3 after the request, and the same client is used again, so a
    // failed attempt must not block the next login.
    scope.backend->setLoginStatuses({1, 2, 3});
    client.login();
    QTRY_COMPARE(scope.backend->chosenTradingSessions().size(), 1);
    // Still the one failure from the first attempt; the matching login adds none.
    QCOMPARE(failed.count(), 1);
}

void TestBrokerSession::loginPassesProfileInOrder()
{
    BackendScope scope;
    SessionClient client(nullptr);
    // The profile holds the encrypted form, and plain text appears only in what login() hands to
    // the library. Both directions are checked here first, so a later mismatch points at the login
    // itself.
    const QByteArray stored = client.encryptPassword("s3cret");
    QVERIFY(isCipherStoredForm(stored));
    QCOMPARE(client.decryptPassword(stored), QByteArray("s3cret"));

    client.profile()->setUsername(QStringLiteral("trader"));
    client.profile()->setPassword(QString::fromUtf8(stored));
    client.profile()->setHost(QStringLiteral("http://127.0.0.1/Hosts.jsp"));
    client.profile()->setConnection(QStringLiteral("Demo"));
    // Attached after the profile has been filled, so it counts only changes made by login() or by
    // the repeated setPassword below.
    QSignalSpy passwordChanged(client.profile(), &SessionProfile::passwordChanged);
    client.login();
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);
    // One login with user, password, address and connection in that order; a swap of two of these
    // strings would still compile, and only this comparison shows it.
    QCOMPARE(scope.backend->logins(),
             (QVector<QByteArrayList>{{"trader", "s3cret", "http://127.0.0.1/Hosts.jsp", "Demo"}}));
    // An encrypted password is left as it is; setting the same value again says nothing.
    client.profile()->setPassword(QString::fromUtf8(stored));
    QCOMPARE(passwordChanged.count(), 0);
}

// The password is stored under the secret of the configuration folder the client was handed
// (by the facade), and a client of another folder cannot read it.
void TestBrokerSession::passwordSecretOfTheHandedFolder()
{
    BackendScope scope;
    // Two separate folders mean two separate secrets; both directories are removed when the test
    // ends.
    QTemporaryDir config;
    QTemporaryDir otherConfig;
    QForexConnect facade(nullptr, config.path());
    const QByteArray stored = facade.client()->encryptPassword("s3cret");
    QVERIFY(isCipherStoredForm(stored));
    // Decrypts with the passphrase taken from the folder, not through the client, which proves
    // that the path given to the facade is the one its client uses.
    QCOMPARE(decryptWithPassphrase(stored, credentialPassphrase(config.path())), QByteArray("s3cret"));

    SessionClient other(nullptr, otherConfig.path());
    // Asks only that the wrong secret does not yield the password; what comes back instead is left
    // open.
    QVERIFY(other.decryptPassword(stored) != QByteArray("s3cret"));
}

void TestBrokerSession::base64PasswordIsMigrated()
{
    BackendScope scope;
    SessionClient client(nullptr);
    // A password stored as plain base64 is still readable, which is what allows old profiles to
    // log in at all.
    QCOMPARE(client.decryptPassword(QByteArray("s3cret").toBase64()), QByteArray("s3cret"));

    client.profile()->setPassword(QString::fromLatin1(QByteArray("s3cret").toBase64()));
    // Created after the base64 value is set, so the single change counted below is the one login()
    // makes when it rewrites the password in encrypted form.
    QSignalSpy passwordChanged(client.profile(), &SessionProfile::passwordChanged);
    client.login();
    QTRY_COMPARE(passwordChanged.count(), 1);
    // Index 1 of a recorded login is the password. value() gives an empty array if no login was
    // recorded, so the comparison fails instead of reading past the end.
    QCOMPARE(scope.backend->logins().value(0).value(1), QByteArray("s3cret"));
    const QByteArray migrated = client.profile()->password().toUtf8();
    // The profile now has the encrypted form, so the next login takes the normal path, where
    // loginPassesProfileInOrder expects no change.
    QVERIFY(isCipherStoredForm(migrated));
    QCOMPARE(client.decryptPassword(migrated), QByteArray("s3cret"));
}

void TestBrokerSession::nestedLoginIsDropped()
{
    BackendScope scope;
    SessionClient client(nullptr);
    // A stored password is needed here, because it is the decryption inside login() that lets
    // waiting events run.
    client.profile()->setPassword(QString::fromUtf8(client.encryptPassword("s3cret")));
    // Runs while the password is being decrypted inside the next login: the decryption serves
    // the events already waiting at least once, however fast it is.
    bool nestedRan = false;
    // Queued before the outer login starts, so the call is already waiting when the decryption
    // serves events, and it enters login() a second time from inside the first.
    QMetaObject::invokeMethod(
        &client,
        [&client, &nestedRan] {
            client.login();
            nestedRan = true;
        },
        Qt::QueuedConnection);
    client.login();
    // Checked straight after login() returns: had the queued call run later, it would have been an
    // ordinary second login and not a nested one.
    QVERIFY(nestedRan);
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);
    // Two calls to login(), one login at the backend: the inner one returned without doing
    // anything.
    QCOMPARE(scope.backend->logins().size(), 1);
}

void TestBrokerSession::reconnectLogsOutThenIn()
{
    BackendScope scope;
    SessionClient client(nullptr);
    QSignalSpy statuses(&client, &SessionClient::sessionStatusChanged);
    client.login();
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);
    // The signals are awaited as well as the status, so that 1 and 3 are already counted before
    // reconnect() adds its own.
    QTRY_COMPARE(statuses.count(), 2);

    // Logs out first and logs in again only once the disconnection has arrived, since the two
    // cannot overlap on one session.
    client.reconnect();
    // 5, 0, then the one login: 1, 3.
    QTRY_COMPARE(statuses.count(), 6);
    // The full sequence is 1, 3, 5, 0, 1, 3, so index 3 is the disconnection and index 5 the new
    // connection.
    QCOMPARE(statuses.at(3).at(0).toInt(), int(IO2GSessionStatus::Disconnected));
    QCOMPARE(statuses.at(5).at(0).toInt(), int(IO2GSessionStatus::Connected));
    QCOMPARE(scope.backend->logins().size(), 2);

    // A later disconnection queues nothing.
    scope.backend->pushStatus(0);
    QTRY_COMPARE(statuses.count(), 7);
    QTest::qWait(50);
    QCOMPARE(scope.backend->logins().size(), 2);
}

void TestBrokerSession::batchReplyFinishesOnce()
{
    BackendScope scope;
    SessionClient client(nullptr);
    client.login();
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);
    // The backend will refuse each command with this text, which must come through to the reply's
    // failed signal unchanged.
    scope.backend->setReply(ScriptedBackend::Reply::Fail, "No margin");

    const O2G2Ptr<IO2GRequest> request(commandRequest(client.rawSession(), 3));
    QVERIFY(request);
    // The spies are attached after sending, which misses nothing: answers are delivered through
    // this thread's event loop, and that does not run until the first QTRY.
    AbstractReply *reply = client.sendRequest(request);
    QSignalSpy completed(reply, &AbstractReply::completed);
    QSignalSpy failed(reply, &AbstractReply::failed);
    QSignalSpy finished(reply, &AbstractReply::finished);
    QTRY_COMPARE(finished.count(), 1);
    // The batch reply collects one outcome for each of its three children and emits finished only
    // after the last, so the outcomes add up to 3 while finished stays at 1.
    QCOMPARE(completed.count() + failed.count(), 3);
    QCOMPARE(failed.at(0).at(1).toByteArray(), QByteArray("No margin"));
    // The first argument of failed is the id of the child, not of the batch, and the failures
    // arrive in the order of the children. A caller can therefore tell which command in a batch
    // was refused.
    QList<QByteArray> ids;
    for (const auto &arguments : qAsConst(failed))
        ids << arguments.at(0).toByteArray();
    for (int i = 0; i < 3; ++i) {
        const O2G2Ptr<IO2GRequest> child(request->getChildRequest(i));
        QCOMPARE(ids.at(i), QByteArray(child->getRequestID()));
    }
}

void TestBrokerSession::secondResultReachesNobody()
{
    BackendScope scope;
    SessionClient client(nullptr);
    client.login();
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);

    const O2G2Ptr<IO2GRequest> first(commandRequest(client.rawSession(), 0));
    const O2G2Ptr<IO2GRequest> second(commandRequest(client.rawSession(), 0));
    // The backend keeps silent, so the only answers are those the test posts by hand.
    scope.backend->setReply(ScriptedBackend::Reply::Never);
    AbstractReply *firstReply = client.sendRequest(first);
    AbstractReply *secondReply = client.sendRequest(second);
    // The first reply stays after it finished, so that a later answer it heard would show.
    QObject::disconnect(firstReply, &AbstractReply::finished, firstReply, &QObject::deleteLater);
    QSignalSpy firstCompleted(firstReply, &AbstractReply::completed);
    QSignalSpy firstFailed(firstReply, &AbstractReply::failed);
    QSignalSpy secondCompleted(secondReply, &AbstractReply::completed);
    QSignalSpy secondFailed(secondReply, &AbstractReply::failed);
    // Both commands must have reached the backend before an answer is posted, as sending and
    // answering happen on another thread.
    QTRY_COMPARE(scope.backend->commands().size(), 2);

    // Answered from the library's thread: the reply hears it on this one, once.
    const QByteArray id(first->getRequestID());
    auto *session = static_cast<StandInSession *>(client.rawSession());
    // The id is captured by value because the function runs later, on the session's thread.
    session->post([session, id] { session->fail(id, "Rejected"); });
    QTRY_COMPARE(firstFailed.count(), 1);
    // Three answers that must reach nobody: a repeated failure and a late completion for an id
    // already answered, then a failure for an id that was never sent. The second reply is still
    // waiting, so anything misdirected would show there.
    session->post([session, id] { session->fail(id, "Again"); });
    session->post([session, id] { session->complete(id, ResponseData{}); });
    session->post([session] { session->fail("unknown", "Not ours"); });
    QTest::qWait(100);
    QCOMPARE(firstFailed.count(), 1);
    QCOMPARE(firstCompleted.count(), 0);
    QCOMPARE(secondFailed.count(), 0);
    QCOMPARE(secondCompleted.count(), 0);
}

void TestBrokerSession::answersReachTheirOwnReplyOnly()
{
    // Each answer goes to the one reply of its id (answered newest first, mixed outcomes); a
    // reply its caller deleted first is skipped, and the others still hear theirs.
    BackendScope scope;
    SessionClient client(nullptr);
    client.login();
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);
    scope.backend->setReply(ScriptedBackend::Reply::Never);
    QList<O2G2Ptr<IO2GRequest>> requests;
    // QPointer, because one reply is deleted by hand and the others delete themselves once
    // finished; each pointer turns null instead of dangling.
    QList<QPointer<AbstractReply>> replies;
    // QSignalSpy cannot be copied, so the lists hold shared pointers to the spies. The spies
    // outlive their replies and keep what they recorded.
    QList<QSharedPointer<QSignalSpy>> completed;
    QList<QSharedPointer<QSignalSpy>> failed;
    for (int i = 0; i < 4; ++i) {
        requests << O2G2Ptr<IO2GRequest>(commandRequest(client.rawSession(), 0));
        replies << client.sendRequest(requests.last());
        completed << QSharedPointer<QSignalSpy>::create(replies.last().data(), &AbstractReply::completed);
        failed << QSharedPointer<QSignalSpy>::create(replies.last().data(), &AbstractReply::failed);
    }
    QTRY_COMPARE(scope.backend->commands().size(), 4);
    // Reply 1 is deleted while its request is still open, so its answer later finds no receiver.
    delete replies.at(1).data();

    auto *session = static_cast<StandInSession *>(client.rawSession());
    // Answers go out in the order 3, 2, 1, 0, with even ones completed and odd ones refused. A
    // client that matched replies by order of sending, and not by id, would give them to the wrong
    // ones.
    for (int i = 3; i >= 0; --i) {
        const QByteArray id(requests.at(i)->getRequestID());
        if (i % 2 == 0)
            session->post([session, id] { session->complete(id, ResponseData{}); });
        else
            session->post([session, id] { session->fail(id, "Refused " + id); });
    }
    // Reply 0 is answered last, so by the time it has been heard the answer for the deleted reply
    // 1 has been posted too.
    QTRY_COMPARE(completed.at(0)->count(), 1);
    QTRY_COMPARE(failed.at(3)->count(), 1);
    QTRY_COMPARE(completed.at(2)->count(), 1);
    for (int i : {0, 2, 3}) {
        // Picks the spy that should have one entry and the one that should have none, by the same
        // even and odd rule used when answering.
        QSignalSpy *heard = i % 2 == 0 ? completed.at(i).data() : failed.at(i).data();
        QSignalSpy *other = i % 2 == 0 ? failed.at(i).data() : completed.at(i).data();
        QCOMPARE(heard->count(), 1);
        QCOMPARE(heard->at(0).at(0).toByteArray(), QByteArray(requests.at(i)->getRequestID()));
        QCOMPARE(other->count(), 0);
    }
    QCOMPARE(failed.at(3)->at(0).at(1).toByteArray(), "Refused " + QByteArray(requests.at(3)->getRequestID()));
}

void TestBrokerSession::replyIsDeletedAfterFinished()
{
    BackendScope scope;
    SessionClient client(nullptr);
    client.login();
    QTRY_COMPARE(client.libraryStatus(), IO2GSessionStatus::Connected);
    const O2G2Ptr<IO2GRequest> request(commandRequest(client.rawSession(), 0));
    // Held by QPointer because the reply deletes itself; a plain pointer would give no way to see
    // that.
    QPointer<AbstractReply> reply = client.sendRequest(request);
    QThread *emittedOn = nullptr;
    bool aliveAtFinished = false;
    // Both connections are made before the event loop runs again, so the answer cannot get past
    // them.
    connect(reply, &AbstractReply::completed, this, [&] { emittedOn = QThread::currentThread(); });
    connect(reply, &AbstractReply::finished, this, [&] { aliveAtFinished = !reply.isNull(); });
    // The deletion is deferred, so slots connected to finished may still use the reply. It is gone
    // only after control has returned to the event loop, which the last check waits for.
    QTRY_VERIFY(aliveAtFinished);
    QCOMPARE(emittedOn, QThread::currentThread());
    QTRY_VERIFY(reply.isNull());
}

// Unlike the two other broker tests, this one starts the application type that matches the Qt
// modules linked in, not a bare core application.
QTEST_MAIN(TestBrokerSession)
#include "tst_brokersession.moc"
