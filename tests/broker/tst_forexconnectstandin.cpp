// The broker library stand-in with its scripted backend: callbacks on the library's thread,
// table loads and partial updates, request answers, recorded value maps, the price history
// communicator, and every reference given back.

#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include "platform/forexconnect/forexconnect.h"
#include "platform/forexconnect/scriptedbackend.h"

using namespace o2gstandin;

namespace {

// Everything a listener heard, and on which threads.
struct Journal
{
    // Guards both containers below: callbacks write them on the library's thread while the test
    // body reads them on its own.
    QMutex mutex;
    QStringList events;
    QSet<QThread *> threads;

    // Stores the text and the calling thread under one lock, so a reader that sees an event also
    // finds its thread in the set.
    void add(const QString &event)
    {
        QMutexLocker lock(&mutex);
        events << event;
        threads.insert(QThread::currentThread());
    }
    // Hands out a copy taken under the lock, so a test can search or filter it while callbacks go
    // on appending.
    QStringList all()
    {
        QMutexLocker lock(&mutex);
        return events;
    }
    // An empty journal gives false, so a test in which no callback came cannot pass by accident.
    // The set is not cleared anywhere, so a single event on the application's thread keeps the
    // answer false from then on.
    bool onlyForeignThreads()
    {
        QMutexLocker lock(&mutex);
        return !threads.isEmpty() && !threads.contains(QCoreApplication::instance()->thread());
    }
};

// Writes session callbacks as short texts such as "status 3", which tests compare as whole
// strings. The journal is borrowed, so it has to outlive the listener. Listeners are reference
// counted: they are made with new and given back with release(), not deleted.
class StatusListener : public TO2GThreadSafeAddRef<IO2GSessionStatus>
{
public:
    explicit StatusListener(Journal *journal) : m_journal(journal) {}
    void onSessionStatusChanged(O2GSessionStatus status) override { m_journal->add(QStringLiteral("status %1").arg(status)); }
    void onLoginFailed(const char *error) override { m_journal->add(QStringLiteral("login failed %1").arg(error)); }

private:
    Journal *m_journal;
};

// Writes "tables 1 manager" when the callback brings a manager and "tables 1 none" when it does
// not. Fixture::login() waits for the first of these texts, so a change of wording here has to be
// made there too.
class TablesListener : public TO2GThreadSafeAddRef<IO2GTableManagerListener>
{
public:
    explicit TablesListener(Journal *journal) : m_journal(journal) {}
    void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *manager) override
    {
        m_journal->add(QStringLiteral("tables %1 %2").arg(status).arg(manager ? "manager" : "none"));
    }

private:
    Journal *m_journal;
};

// Journals the answers and also keeps the response objects, so that a test can open readers on
// them after the callback has returned.
class ResponseListener : public TO2GThreadSafeAddRef<IO2GResponseListener>
{
public:
    explicit ResponseListener(Journal *journal) : m_journal(journal) {}
    void onRequestCompleted(const char *requestID, IO2GResponse *response) override
    {
        m_journal->add(QStringLiteral("completed %1 type %2").arg(requestID).arg(response->getType()));
        QMutexLocker lock(&m_mutex);
        // shared() takes a reference of its own, because the caller keeps the one it passed in.
        // The plain constructor takes over an existing reference and would give back one too many
        // here.
        m_responses.append(O2G2Ptr<IO2GResponse>::shared(response));
    }
    void onRequestFailed(const char *requestID, const char *error) override
    {
        m_journal->add(QStringLiteral("failed %1 %2").arg(requestID, error));
    }
    void onTablesUpdates(IO2GResponse *data) override
    {
        m_journal->add(QStringLiteral("updates type %1").arg(data->getType()));
        QMutexLocker lock(&m_mutex);
        m_responses.append(O2G2Ptr<IO2GResponse>::shared(data));
    }
    // Moves the collected responses out and leaves the list empty, so a later call returns just
    // what arrived in between. The caller then holds the references, and they go when its vector
    // does.
    QVector<O2G2Ptr<IO2GResponse>> takeResponses()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_responses, {});
    }

private:
    Journal *m_journal;
    QMutex m_mutex;
    QVector<O2G2Ptr<IO2GResponse>> m_responses;
};

class OfferTableListener : public TO2GThreadSafeAddRef<IO2GTableListener>
{
public:
    explicit OfferTableListener(Journal *journal) : m_journal(journal) {}
    void onAdded(const char *rowID, IO2GRow *) override { m_journal->add(QStringLiteral("added %1").arg(rowID)); }
    // The cast relies on this listener being subscribed to the offers table alone. The text tells
    // which fields the update itself brought: an update with a bid of 1.25 and no instrument reads
    // "changed 1 bid 1.25 carried instrument absent".
    void onChanged(const char *rowID, IO2GRow *row) override
    {
        auto *offer = static_cast<IO2GOfferRow *>(row);
        m_journal->add(QStringLiteral("changed %1 bid %2 %3 instrument %4")
                           .arg(rowID)
                           .arg(offer->getBid())
                           .arg(offer->isBidValid() ? "carried" : "absent")
                           .arg(offer->isInstrumentValid() ? "carried" : "absent"));
    }
    void onDeleted(const char *rowID, IO2GRow *) override { m_journal->add(QStringLiteral("deleted %1").arg(rowID)); }
    // Left out of the journal, so this listener adds row events and nothing else.
    void onStatusChanged(O2GTableStatus) override {}

private:
    Journal *m_journal;
};

// Journals how each history request ended and keeps the response of the latest completed one; an
// earlier response is let go when the next replaces it.
class HistoryListener : public TO2GThreadSafeAddRef<pricehistorymgr::IPriceHistoryCommunicatorListener>
{
public:
    explicit HistoryListener(Journal *journal) : m_journal(journal) {}
    void onRequestCompleted(pricehistorymgr::IPriceHistoryCommunicatorRequest *request,
                            pricehistorymgr::IPriceHistoryCommunicatorResponse *response) override
    {
        m_journal->add(QStringLiteral("history completed %1").arg(request->getTimeframeID()));
        QMutexLocker lock(&m_mutex);
        m_response = O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>::shared(response);
    }
    void onRequestFailed(pricehistorymgr::IPriceHistoryCommunicatorRequest *, pricehistorymgr::IError *error) override
    {
        m_journal->add(QStringLiteral("history failed %1").arg(error->getMessage()));
    }
    void onRequestCancelled(pricehistorymgr::IPriceHistoryCommunicatorRequest *) override
    {
        m_journal->add(QStringLiteral("history cancelled"));
    }
    // Returns a second pointer made under the lock, so the caller's response stays alive even if
    // another completion replaces the stored one.
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse> response()
    {
        QMutexLocker lock(&m_mutex);
        return m_response;
    }

private:
    Journal *m_journal;
    QMutex m_mutex;
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse> m_response;
};

RowData offer(const char *id, const char *instrument, double bid)
{
    return RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray(id)},
                                 {IO2GOfferRow::Instrument, QByteArray(instrument)},
                                 {IO2GOfferRow::Bid, bid},
                                 {IO2GOfferRow::Ask, bid + 0.0002},
                                 {IO2GOfferRow::Digits, 5},
                                 {IO2GOfferRow::PipCost, 0.1}});
}

// A session with the scripted backend, its three listeners subscribed, logged in and loaded.
// What became of a backend: destroyed, and whether its logout was still running then.
struct BackendFate
{
    // Atomic because the backend may be destroyed on another thread while the test polls. The
    // struct belongs to the test and not to the backend, so it can still be read once the backend
    // is gone.
    std::atomic<bool> destroyed{false};
    std::atomic<bool> duringLogout{false};
};

class WatchedBackend : public ScriptedBackend
{
public:
    explicit WatchedBackend(BackendFate *fate) : m_fate(fate) {}
    ~WatchedBackend() override
    {
        // Written before destroyed, since the test waits for destroyed and then reads this value.
        // In the opposite order it could read the initial false too early.
        m_fate->duringLogout = m_inLogout;
        m_fate->destroyed = true;
    }
    // Keeps the flag up for as long as the base class runs its logout. A destructor entered from a
    // status callback inside that call would find it still true.
    void logout() override
    {
        m_inLogout = true;
        ScriptedBackend::logout();
        m_inLogout = false;
    }

private:
    BackendFate *m_fate;
    bool m_inLogout = false;
};

// Holds the only reference to a session and gives it back on the first status change, on
// the library thread, as a listener that keeps the session it watches may.
class SessionDropper : public TO2GThreadSafeAddRef<IO2GSessionStatus>
{
public:
    // Takes over the caller's reference without adding one, so whoever passes the session in must
    // not release it as well.
    explicit SessionDropper(IO2GSession *adopted) : m_session(adopted) {}
    // Releases the session from inside its own callback, which is the situation under test. A
    // further status change would find the pointer already empty.
    void onSessionStatusChanged(O2GSessionStatus) override { m_session.reset(); }
    void onLoginFailed(const char *) override {}

private:
    O2G2Ptr<IO2GSession> m_session;
};

// The journal is the first member and so the last destroyed, after the session whose listeners
// write to it. Objects a test takes from the session are declared after its Fixture, and are
// therefore given back before the session is.
struct Fixture
{
    Journal journal;
    // Borrowed: the factory hands ownership on with the unique_ptr, and the pointer is good only
    // while the session lives. Tests use it to script answers and to look at what arrived.
    ScriptedBackend *backend = nullptr;
    O2G2Ptr<IO2GSession> session;
    StatusListener *status = new StatusListener(&journal);
    TablesListener *tables = new TablesListener(&journal);
    ResponseListener *responses = new ResponseListener(&journal);

    Fixture()
    {
        // The factory is called while the session is created, which is the one chance to note the
        // backend's address before its ownership moves on.
        setBackendFactory([this] {
            auto made = std::make_unique<ScriptedBackend>();
            backend = made.get();
            return made;
        });
        session = CO2GTransport::createSession();
        // The lambda captures this fixture, so it is taken out at once; a session created later
        // would otherwise call it with a dead pointer.
        setBackendFactory(nullptr);
        // All three listeners are in place before any login, so the first status is already
        // journalled.
        session->subscribeSessionStatus(status);
        session->subscribeResponse(responses);
        session->useTableManager(UseTableManager, tables);
    }

    // Login answers on another thread, so this waits up to five seconds for the loaded tables and
    // returns false if they do not come. Rows set with setTableRows() have to be there before the
    // call. The journal is not cleared, so a second login on the same fixture would be satisfied
    // by the old entry.
    bool login()
    {
        session->login("user", "secret", "http://127.0.0.1/hosts.jsp", "Demo");
        return QTest::qWaitFor([this] { return journal.all().contains(QStringLiteral("tables 1 manager")); }, 5000);
    }

    // Detaches the listeners first, then gives back the reference each got from new, and lets the
    // session go last. The backend pointer is not to be used after that.
    ~Fixture()
    {
        session->unsubscribeSessionStatus(status);
        session->unsubscribeResponse(responses);
        session->useTableManager(NoTableManager, nullptr);
        status->release();
        tables->release();
        responses->release();
        session.reset();
    }
};

} // namespace

// Qt Test runs the private slots one after another and calls cleanup() after each. Each test
// builds its own session and backend, so no scripted answer carries over to the next.
class TestForexConnectStandIn : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sessionRoundTripOnForeignThreads();
    void tradingSubSessionIsChosen();
    void valueMapsReadBackUnchanged();
    void refusedRequestHasLastError();
    void repliesCompleteFailOrNever();
    void partialOfferUpdateKeepsWhatItDoesNotCarry();
    void communicatorAnswersOnceAndRemembersDates();
    void pointerHoldsOneReference();
    void lastReferenceGoneInsideCallback();
};

// Waits instead of comparing once, because the last references may be dropped on the library's
// thread shortly after a test returns. Checking after each test ties a leak to the test that made
// it, and gives the next one a count that starts at zero.
void TestForexConnectStandIn::cleanup()
{
    // Whatever a test made, it gave back.
    QTRY_COMPARE(liveObjectCount(), 0);
}

void TestForexConnectStandIn::sessionRoundTripOnForeignThreads()
{
    Fixture f;
    f.backend->setTableRows({offer("1", "EUR/USD", 1.1), offer("2", "USD/JPY", 110.0),
                             RowData(AccountsTable, {{IO2GAccountRow::AccountID, QByteArray("A1")},
                                                     {IO2GAccountRow::Balance, 1000.0}})});
    // Before login there is no request factory, and the getter answers null; the same call
    // succeeds further down.
    QCOMPARE(f.session->getRequestFactory(), nullptr);
    QVERIFY(f.login());
    // Both status changes have to come before the tables, and loading is announced before loaded.
    // Taking the first four entries checks the order as well as the presence.
    QCOMPARE(f.journal.all().mid(0, 4),
             QStringList({"status 1", "status 3", "tables 0 manager", "tables 1 manager"}));
    QCOMPARE(f.session->getSessionStatus(), IO2GSessionStatus::Connected);

    // The returned object comes with a reference the caller has to give back, so it goes straight
    // into a pointer that adopts it. One left out would show up in cleanup().
    O2G2Ptr<IO2GTableManager> manager(f.session->getTableManager());
    QVERIFY(manager);
    QCOMPARE(manager->getStatus(), TablesLoaded);
    O2G2Ptr<IO2GTable> offers(manager->getTable(OffersTable));
    QCOMPARE(offers->size(), 2);
    IO2GTableIterator iterator;
    IO2GRow *row = nullptr;
    QStringList instruments;
    while (offers->getNextRow(iterator, row)) {
        // Each pass gets a row with its own reference, and this adopts it before the raw pointer
        // is overwritten by the next row. The cast below only borrows it.
        O2G2Ptr<IO2GRow> held(row);
        QCOMPARE(held->getTableType(), OffersTable);
        instruments << static_cast<IO2GOfferRow *>(held.get())->getInstrument();
    }
    QCOMPARE(instruments, QStringList({"EUR/USD", "USD/JPY"}));
    O2G2Ptr<IO2GTable> accounts(manager->getTable(AccountsTable));
    O2G2Ptr<IO2GRow> account(accounts->findRow("A1"));
    QCOMPARE(static_cast<IO2GAccountRow *>(account.get())->getBalance(), 1000.0);

    // Two requests: an order command and a table refresh.
    O2G2Ptr<IO2GRequestFactory> factory(f.session->getRequestFactory());
    QVERIFY(factory);
    O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(1, "CreateOrder");
    map->setString(22, "OM");
    O2G2Ptr<IO2GRequest> order(factory->createOrderRequest(map));
    O2G2Ptr<IO2GRequest> refresh(factory->createRefreshTableRequest(OffersTable));
    f.session->sendRequest(order);
    f.session->sendRequest(refresh);
    // The expected texts are built from the requests' own ids, so the wait does not depend on
    // which of the two is answered first.
    const QString orderDone = QStringLiteral("completed %1 type 8").arg(order->getRequestID());
    const QString refreshDone = QStringLiteral("completed %1 type 3").arg(refresh->getRequestID());
    QTRY_VERIFY(f.journal.all().contains(orderDone) && f.journal.all().contains(refreshDone));

    O2G2Ptr<IO2GResponseReaderFactory> readers(f.session->getResponseReaderFactory());
    for (const auto &response : f.responses->takeResponses()) {
        // Answers are told apart by type and not by position. With one order and one refresh sent,
        // whatever is not a table refresh must be the order's answer.
        if (response->getType() == ResponseTableRefresh) {
            O2G2Ptr<IO2GOffersTableResponseReader> reader(readers->createOffersTableReader(response));
            QCOMPARE(reader->size(), 2);
            O2G2Ptr<IO2GOfferRow> first(reader->getRow(0));
            QCOMPARE(QByteArray(first->getInstrument()), QByteArray("EUR/USD"));
        } else {
            O2G2Ptr<IO2GOrderResponseReader> reader(readers->createOrderResponseReader(response));
            // The order id counts from the start of this test's own backend, so it is "1" whatever
            // ran before.
            QCOMPARE(QByteArray(reader->getOrderID()), QByteArray("1"));
        }
    }

    f.session->logout();
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("status 0")));
    // No table or request text contains the word "status", so the filter leaves exactly the
    // session's changes: 1 and 3 from login, 5 and 0 from logout.
    QCOMPARE(f.journal.all().filter(QStringLiteral("status")),
             QStringList({"status 1", "status 3", "status 5", "status 0"}));
    // Asked at the end, so it covers the login, table, request and logout callbacks together.
    QVERIFY(f.journal.onlyForeignThreads());
    QCOMPARE(f.session->getServerTime(), 0.0);
}

void TestForexConnectStandIn::tradingSubSessionIsChosen()
{
    Fixture f;
    // The scripted login stops at status 2 and loads no tables until a trading session is chosen.
    // Fixture::login() would wait out its five seconds here, so the test calls the session
    // directly.
    f.backend->setLoginStatuses({1, 2});
    f.backend->setTradingSessions({{"S1", "Demo session", "The only one", false}});
    f.session->login("user", "secret", "", "Demo");
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("status 2")));
    O2G2Ptr<IO2GSessionDescriptorCollection> descriptors(f.session->getTradingSessionDescriptors());
    QCOMPARE(descriptors->size(), 1);
    O2G2Ptr<IO2GSessionDescriptor> descriptor(descriptors->get(0));
    QCOMPARE(QByteArray(descriptor->getID()), QByteArray("S1"));
    QCOMPARE(QByteArray(descriptor->getName()), QByteArray("Demo session"));
    // Choosing the session completes the login: status 3 follows and the tables load, with no
    // second login call.
    f.session->setTradingSession("S1", "");
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("tables 1 manager")));
    QCOMPARE(f.journal.all().filter(QStringLiteral("status")), QStringList({"status 1", "status 2", "status 3"}));
    QCOMPARE(f.backend->chosenTradingSessions(), QByteArrayList{"S1"});
}

void TestForexConnectStandIn::valueMapsReadBackUnchanged()
{
    Fixture f;
    QVERIFY(f.login());
    O2G2Ptr<IO2GRequestFactory> factory(f.session->getRequestFactory());
    O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(1, "CreateOrder");
    map->setInt(6, 10000);
    map->setDouble(7, 1.23456);
    map->setString(22, "replaced later");
    map->setString(22, "CM");
    for (const char *account : {"A1", "A2"}) {
        O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
        child->setString(1, "CreateOrder");
        child->setString(2, account);
        child->setDouble(8, -0.5);
        // The child pointer ends with each pass, so the parent has to hold its own reference for
        // the children to be there when the order is created.
        map->appendChild(child);
    }
    O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
    QCOMPARE(request->getChildrenCount(), 2);
    f.session->sendRequest(request);
    // Sending returns before the backend has the command, hence the wait. Parent and children
    // arrive as one command, not three.
    QTRY_COMPARE(f.backend->commands().size(), 1);

    const RecordedValueMap recorded = f.backend->commands().first();
    // Five values were set but key 22 twice, which leaves four entries, in the order the keys were
    // first written: 1, 6, 7, 22.
    QCOMPARE(recorded.entries.size(), 4);
    QCOMPARE(recorded.entries[0].id, 1);
    QCOMPARE(recorded.entries[0].kind, ValueText);
    QCOMPARE(recorded.entries[0].text, QByteArray("CreateOrder"));
    QCOMPARE(recorded.entries[1].id, 6);
    QCOMPARE(recorded.entries[1].kind, ValueInt);
    QCOMPARE(recorded.entries[1].integer, 10000);
    QCOMPARE(recorded.entries[2].id, 7);
    QCOMPARE(recorded.entries[2].kind, ValueDouble);
    QCOMPARE(recorded.entries[2].number, 1.23456);
    // Written twice: first place, last value.
    QCOMPARE(recorded.entries[3].id, 22);
    QCOMPARE(recorded.entries[3].text, QByteArray("CM"));
    QCOMPARE(recorded.children.size(), 2);
    // Children keep the order they were appended in, so index 1 is the "A2" map. Its entries are
    // keys 1, 2 and 8, which puts the account at index 1 and the -0.5 at index 2.
    QCOMPARE(recorded.children[1].entries[1].text, QByteArray("A2"));
    QCOMPARE(recorded.children[1].entries[2].number, -0.5);

    // Each child is answered under its own id.
    O2G2Ptr<IO2GRequest> second(request->getChildRequest(1));
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("completed %1 type 8").arg(second->getRequestID())));
}

void TestForexConnectStandIn::refusedRequestHasLastError()
{
    Fixture f;
    QVERIFY(f.login());
    f.backend->refuseRequests("Trading is closed");
    O2G2Ptr<IO2GRequestFactory> factory(f.session->getRequestFactory());
    O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(1, "CreateOrder");
    // A refusal shows when the request is created: the result is null and nothing is there to
    // send. The reason has to be fetched from the factory.
    QCOMPARE(factory->createOrderRequest(map), nullptr);
    QCOMPARE(QByteArray(factory->getLastError()), QByteArray("Trading is closed"));
    f.backend->refuseRequests(QByteArray());
    // The same map is used again, which shows that the refusal neither consumed nor changed it.
    O2G2Ptr<IO2GRequest> accepted(factory->createOrderRequest(map));
    QVERIFY(accepted);
}

void TestForexConnectStandIn::repliesCompleteFailOrNever()
{
    Fixture f;
    QVERIFY(f.login());
    O2G2Ptr<IO2GRequestFactory> factory(f.session->getRequestFactory());
    O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(1, "DeleteOrder");

    f.backend->setReply(ScriptedBackend::Reply::Never);
    O2G2Ptr<IO2GRequest> unanswered(factory->createOrderRequest(map));
    f.session->sendRequest(unanswered);
    // The policy counts when the library thread takes the request.
    QTRY_COMPARE(f.backend->commands().size(), 1);
    f.backend->setReply(ScriptedBackend::Reply::Fail, "Order not found");
    O2G2Ptr<IO2GRequest> failing(factory->createOrderRequest(map));
    f.session->sendRequest(failing);
    // Snapshot requests fail without history, and answer with it.
    O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    O2G2Ptr<IO2GTimeframe> hour(timeframes->get("H1"));
    QVERIFY(hour);
    QVERIFY(hour->getQueryDepth() > 0);
    O2G2Ptr<IO2GRequest> snapshot(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", hour, 10));
    // The weekend flag and the open price mode given here are read back from the backend's
    // recorded parameters below.
    factory->fillMarketDataSnapshotRequestTime(snapshot, 0.0, 0.0, false, CandleOpenFirstTick);
    f.session->sendRequest(snapshot);

    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("failed %1 Order not found").arg(failing->getRequestID())));
    QTRY_VERIFY(f.journal.all().contains(
        QStringLiteral("failed %1 No data found for the period").arg(snapshot->getRequestID())));
    const QString unansweredId = QString::fromLatin1(unanswered->getRequestID());
    // Looked at after two later requests have been answered, so the silent one has had its chance.
    // The space after the id matters: without it, id "1" would also match the events of id "12".
    for (const QString &event : f.journal.all())
        QVERIFY(!event.startsWith("completed " + unansweredId + ' ') && !event.startsWith("failed " + unansweredId + ' '));
    QCOMPARE(f.backend->historyParameters().first().openPriceMode, int(CandleOpenFirstTick));
    QCOMPARE(f.backend->historyParameters().first().includeWeekends, false);

    SnapshotBar bar;
    bar.date = 45000.5;
    bar.bidOpen = 1.1;
    bar.bidClose = 1.2;
    bar.volume = 7;
    f.backend->setHistory({bar});
    O2G2Ptr<IO2GRequest> answered(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", hour, 10));
    f.session->sendRequest(answered);
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("completed %1 type 1").arg(answered->getRequestID())));
    O2G2Ptr<IO2GResponseReaderFactory> readers(f.session->getResponseReaderFactory());
    const auto responses = f.responses->takeResponses();
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(readers->createMarketDataSnapshotReader(responses.last()));
    QVERIFY(reader->isBar());
    QCOMPARE(reader->size(), 1);
    QCOMPARE(reader->getBidClose(0), 1.2);
    // With one bar in the history, the last bar is that bar, so its date and volume come back
    // unchanged.
    QCOMPARE(reader->getLastBarTime(), 45000.5);
    QCOMPARE(reader->getLastBarVolume(), 7);
    // A reader of another kind is refused.
    QCOMPARE(readers->createOffersTableReader(responses.last()), nullptr);
}

void TestForexConnectStandIn::partialOfferUpdateKeepsWhatItDoesNotCarry()
{
    Fixture f;
    f.backend->setTableRows({offer("1", "EUR/USD", 1.1)});
    QVERIFY(f.login());
    O2G2Ptr<IO2GTableManager> manager(f.session->getTableManager());
    O2G2Ptr<IO2GTable> offers(manager->getTable(OffersTable));
    auto *listener = new OfferTableListener(&f.journal);
    // Subscribed to changes alone. The test keeps its own reference to the listener until the
    // release() at the end.
    offers->subscribeUpdate(UpdateChange, listener);

    // Both changes go out in one push, so the unknown offer is tested next to one that must get
    // through.
    f.backend->pushUpdates({{OffersTable, UpdateChange,
                             RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray("1")},
                                                   {IO2GOfferRow::Bid, 1.25},
                                                   {IO2GOfferRow::PipCost, 0.2}})},
                            // An unknown offer changes nothing and is not pushed.
                            {OffersTable, UpdateChange,
                             RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray("9")}, {IO2GOfferRow::Bid, 2.0}})}});
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("changed 1 bid 1.25 carried instrument absent")));
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("updates type 2")));
    QVERIFY(f.journal.all().filter(QStringLiteral("changed 9")).isEmpty());

    // The callback saw just the fields the update carried, while the stored row is the merged one:
    // bid 1.25 and pip cost 0.2 are new, instrument and digits come from the first load.
    O2G2Ptr<IO2GRow> stored(offers->findRow("1"));
    auto *row = static_cast<IO2GOfferRow *>(stored.get());
    QCOMPARE(row->getBid(), 1.25);
    QCOMPARE(QByteArray(row->getInstrument()), QByteArray("EUR/USD"));
    QCOMPARE(row->getDigits(), 5);
    QCOMPARE(row->getPipCost(), 0.2);

    O2G2Ptr<IO2GResponseReaderFactory> readers(f.session->getResponseReaderFactory());
    const auto responses = f.responses->takeResponses();
    QCOMPARE(responses.size(), 1);
    O2G2Ptr<IO2GTablesUpdatesReader> updates(readers->createTablesUpdatesReader(responses.first()));
    // Two changes were pushed and one is reported, because the unknown offer "9" was dropped. The
    // reported row is still partial, with a bid but no ask.
    QCOMPARE(updates->size(), 1);
    QCOMPARE(updates->getUpdateType(0), UpdateChange);
    O2G2Ptr<IO2GOfferRow> pushed(updates->getOfferRow(0));
    QVERIFY(pushed->isBidValid());
    QVERIFY(!pushed->isAskValid());

    offers->unsubscribeUpdate(UpdateChange, listener);
    listener->release();
}

void TestForexConnectStandIn::communicatorAnswersOnceAndRemembersDates()
{
    Fixture f;
    // Declared before the communicator, so the folder is removed only after the communicator has
    // let go of it.
    QTemporaryDir cache;
    pricehistorymgr::IError *error = nullptr;
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicator> communicator(
        pricehistorymgr::PriceHistoryCommunicatorFactory::createCommunicator(
            f.session, (cache.path() + "/QuoteStorage").toLocal8Bit().constData(), &error));
    QVERIFY(communicator);
    QCOMPARE(error, nullptr);
    QVERIFY(QDir(cache.path() + "/QuoteStorage").exists());
    // The communicator can be created before login but becomes ready with it; the same question is
    // answered yes right after f.login().
    QVERIFY(!communicator->isReady());
    auto *listener = new HistoryListener(&f.journal);
    communicator->addListener(listener);
    QVERIFY(f.login());
    QVERIFY(communicator->isReady());

    O2G2Ptr<pricehistorymgr::ITimeframeFactory> timeframes(communicator->getTimeframeFactory());
    O2G2Ptr<IO2GTimeframe> bogus(timeframes->create("X7", &error));
    QCOMPARE(bogus.get(), nullptr);
    QVERIFY(error);
    // An error comes back with a reference the caller owns. This pointer adopts it, and the raw
    // variable is set to null so that the next call starts clean.
    O2G2Ptr<pricehistorymgr::IError> refused(error);
    error = nullptr;
    O2G2Ptr<IO2GTimeframe> hour(timeframes->create("H1", &error));
    QVERIFY(hour);

    // No history yet: the request fails once.
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> first(
        communicator->createRequest("EUR/USD", hour, 0.0, 0.0, 300, &error));
    // True means the request was accepted, not that it succeeded; the failure arrives later
    // through the listener.
    QVERIFY(communicator->sendRequest(first, &error));
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("history failed No data found for the period")));
    // A request can be sent once. The second try is turned down on the spot through the error
    // argument and reaches no listener, which the count of three events below depends on.
    QVERIFY(!communicator->sendRequest(first, &error));
    O2G2Ptr<pricehistorymgr::IError> again(error);
    error = nullptr;

    SnapshotBar bar;
    bar.date = 45292.75; // 2024-01-01 18:00 UTC, 13:00 in New York
    f.backend->setHistory({bar});
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> second(
        communicator->createRequest("EUR/USD", hour, 0.0, 0.0, 300, &error));
    QVERIFY(communicator->sendRequest(second, &error));
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("history completed H1")));
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(communicator->createResponseReader(listener->response(), &error));
    QCOMPARE(reader->size(), 1);
    QCOMPARE(reader->getDate(0), 45292.75);

    O2G2Ptr<pricehistorymgr::IQuotesStorage> store(communicator->getQuotesStorage());
    O2G2Ptr<pricehistorymgr::IQuotesStorageInstruments> instruments(store->getInstruments(0));
    O2G2Ptr<pricehistorymgr::IQuotesStorageInstrument> stored(instruments->find("EUR/USD"));
    QVERIFY(stored);
    // The store keeps New York wall time, five hours behind UTC in January: 18:00 becomes 13:00,
    // so the fraction is 13/24 and not 0.75.
    QCOMPARE(stored->getDate("H1"), 45292.0 + 13.0 / 24);
    QCOMPARE(instruments->find("GBP/USD"), nullptr);

    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> third(
        communicator->createRequest("EUR/USD", hour, 0.0, 0.0, 300, &error));
    // Cancelled before it is sent: sending still returns true, and the listener hears of the
    // cancellation instead of a result.
    communicator->cancelRequest(third);
    QVERIFY(communicator->sendRequest(third, &error));
    QTRY_VERIFY(f.journal.all().contains(QStringLiteral("history cancelled")));
    // One event for each request: first failed, second completed, third cancelled.
    QCOMPARE(f.journal.all().filter(QStringLiteral("history")).size(), 3);
    QVERIFY(f.journal.onlyForeignThreads());

    communicator->removeListener(listener);
    listener->release();
}

void TestForexConnectStandIn::pointerHoldsOneReference()
{
    {
        // The constructor takes over the reference that new provides, so the object count is 1.
        // The exact counts need a start at zero, which cleanup() has checked after the test
        // before.
        O2G2Ptr<IO2GValueMap> map(new ValueMap());
        QCOMPARE(liveObjectCount(), 1);
        O2G2Ptr<IO2GValueMap> copy = map;
        // Copying adds a reference, moving hands it on and leaves the source empty. Once map is
        // reset as well, moved alone keeps the object alive, and setting it to null brings the
        // count to 0.
        O2G2Ptr<IO2GValueMap> moved = std::move(copy);
        QVERIFY(!copy);
        map.reset();
        QCOMPARE(liveObjectCount(), 1);
        moved = nullptr;
        QCOMPARE(liveObjectCount(), 0);
    }
    QCOMPARE(liveObjectCount(), 0);
}

void TestForexConnectStandIn::lastReferenceGoneInsideCallback()
{
    BackendFate fate;
    WatchedBackend *backend = nullptr;
    setBackendFactory([&fate, &backend] {
        auto made = std::make_unique<WatchedBackend>(&fate);
        backend = made.get();
        return made;
    });
    IO2GSession *session = CO2GTransport::createSession();
    setBackendFactory(nullptr);
    // One status change is enough: it is the callback in which the dropper lets go.
    backend->setLogoutStatuses({IO2GSessionStatus::Disconnected});
    auto *dropper = new SessionDropper(session);
    session->subscribeSessionStatus(dropper);
    // The subscription now keeps the dropper alive, and the dropper keeps the session alive. The
    // reset in its callback breaks that circle.
    dropper->release();
    // From here the dropper holds the session; its status change lets go of it while the
    // backend's logout is still running.
    session->logout();
    // Waits for the destruction before reading the other flag, matching the order in which the
    // destructor writes them. A false there means the backend was kept until its logout had
    // returned.
    QTRY_VERIFY(fate.destroyed);
    QVERIFY(!fate.duringLogout);
}

// The tests need no windows, but they do need an application object: the waits process its events
// and the journal compares threads with it.
QTEST_GUILESS_MAIN(TestForexConnectStandIn)
#include "tst_forexconnectstandin.moc"
