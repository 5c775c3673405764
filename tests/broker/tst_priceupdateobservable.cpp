// The broker's live prices against the scripted backend: what an offer row publishes, on which
// thread, for which symbols; the offers refresh at each connected status; pushed updates; the
// counted symbol and observer registrations.

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtTest>

#include "broker/session/brokerdates.h"
#include "broker/session/priceupdateobservable.h"
#include "broker/scriptedsession.h"

using namespace o2gstandin;
using cxdata::marketdata::PriceUpdate;

namespace {

const double kEurUsdTime = 46000.5; // an OLE date, 2025-12-09 12:00 UTC

RowData offer(const char *id, const char *instrument, double bid, double ask, int volume, double time)
{
    return RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray(id)},
                                 {IO2GOfferRow::Instrument, QByteArray(instrument)},
                                 {IO2GOfferRow::Bid, bid},
                                 {IO2GOfferRow::Ask, ask},
                                 {IO2GOfferRow::Volume, volume},
                                 {IO2GOfferRow::Time, time},
                                 {IO2GOfferRow::Digits, 5}});
}

// A pushed change carries only what changed, as the broker sends it.
TableUpdate pushedPrice(const char *id, double bid, double time)
{
    return {OffersTable, UpdateChange,
            RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray(id)},
                                  {IO2GOfferRow::Bid, bid},
                                  {IO2GOfferRow::Time, time}})};
}

// What reached the GUI thread, and on which threads it was emitted and received.
struct Received
{
    QMutex mutex;
    QVector<PriceUpdate> updates;
    QSet<QThread *> emittedOn;
    QSet<QThread *> receivedOn;

    int count()
    {
        QMutexLocker lock(&mutex);
        return updates.size();
    }
    QVector<PriceUpdate> all()
    {
        QMutexLocker lock(&mutex);
        return updates;
    }
};

// A logged-in session with the scripted backend and an observable on a worker thread, as the
// session client runs it.
struct Fixture
{
    ScriptedBackend *backend = nullptr;
    O2G2Ptr<IO2GSession> session;
    QThread worker;
    PriceUpdateObservable *observable = new PriceUpdateObservable;
    QObject guiReceiver;
    Received received;

    Fixture()
    {
        session = madeOnBackend(&backend, [] { return O2G2Ptr<IO2GSession>(CO2GTransport::createSession()); });
        session->useTableManager(UseTableManager, nullptr);
        backend->setTableRows({offer("1", "EUR/USD", 1.1, 1.1002, 7, kEurUsdTime),
                               offer("2", "USD/JPY", 150.1, 150.12, 3, kEurUsdTime),
                               RowData(AccountsTable, {{IO2GAccountRow::AccountID, QByteArray("A1")},
                                                       {IO2GAccountRow::Balance, 1000.0}})});
        observable->setSession(session);
        observable->moveToThread(&worker);
        QObject::connect(&worker, &QThread::finished, observable, &QObject::deleteLater);
        QObject::connect(observable, &PriceUpdateObservable::priceUpdated, observable,
                         [this](const PriceUpdate &) {
                             QMutexLocker lock(&received.mutex);
                             received.emittedOn.insert(QThread::currentThread());
                         }, Qt::DirectConnection);
        QObject::connect(observable, &PriceUpdateObservable::priceUpdated, &guiReceiver,
                         [this](const PriceUpdate &update) {
                             QMutexLocker lock(&received.mutex);
                             received.updates.append(update);
                             received.receivedOn.insert(QThread::currentThread());
                         });
        worker.start();
    }

    // Logs in and waits for the tables. The login's own connected status has reached the
    // worker's queue by then, so symbols registered afterwards see only what tests push.
    bool login()
    {
        session->login("user", "secret", "http://127.0.0.1/hosts.jsp", "Demo");
        return QTest::qWaitFor([this] {
            const O2G2Ptr<IO2GTableManager> manager(session->getTableManager());
            return manager && manager->getStatus() == TablesLoaded;
        }, 5000);
    }

    // Waits until n updates in all have reached the GUI thread.
    bool waitFor(int n) { return QTest::qWaitFor([this, n] { return received.count() >= n; }, 5000); }

    ~Fixture()
    {
        worker.quit();
        worker.wait();
        session->useTableManager(NoTableManager, nullptr);
        session.reset();
    }
};

} // namespace

class TestPriceUpdateObservable : public QObject
{
    Q_OBJECT

private slots:
    void offerRowPublishesOnWorkerThread();
    void connectedStatusRefreshes_data();
    void connectedStatusRefreshes();
    void pushedUpdatesPublishOfferPrices();
    void symbolRegistrationIsCounted_data();
    void symbolRegistrationIsCounted();
    void observersAreHeldOnceAndPurged();
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestPriceUpdateObservable::offerRowPublishesOnWorkerThread()
{
    Fixture f;
    QVERIFY(f.login());
    f.observable->addSymbol(QStringLiteral("EUR/USD"));
    f.backend->pushStatus(IO2GSessionStatus::Connected);
    QVERIFY(f.waitFor(1));
    QTest::qWait(50);

    // Only the registered symbol, with every field of its row.
    const QVector<PriceUpdate> updates = f.received.all();
    QCOMPARE(updates.size(), 1);
    const PriceUpdate &update = updates.last();
    QCOMPARE(update.symbol, QStringLiteral("EUR/USD"));
    QCOMPARE(update.bid, 1.1);
    QCOMPARE(update.ask, 1.1002);
    QCOMPARE(update.volume, 7.0);
    QCOMPARE(update.timestamp, corvexa::forexconnect::oleTimeToMSecs(kEurUsdTime));
    QVERIFY(update.hasBidAsk);
    QVERIFY(update.hasLast);
    QCOMPARE(int(update.delayStatus), 5);

    QMutexLocker lock(&f.received.mutex);
    QCOMPARE(f.received.emittedOn, QSet<QThread *>{&f.worker});
    QCOMPARE(f.received.receivedOn, QSet<QThread *>{QThread::currentThread()});
}

void TestPriceUpdateObservable::connectedStatusRefreshes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("refreshed");
    QTest::newRow("3 connected") << 3 << 1;
    QTest::newRow("8 password change due") << 8 << 1;
    QTest::newRow("6 lost") << 6 << 0;
    QTest::newRow("7 price session reconnecting") << 7 << 0;
}

void TestPriceUpdateObservable::connectedStatusRefreshes()
{
    QFETCH(int, status);
    QFETCH(int, refreshed);
    Fixture f;
    QVERIFY(f.login());
    f.observable->addSymbol(QStringLiteral("EUR/USD"));
    f.observable->addSymbol(QStringLiteral("USD/JPY"));

    // A pushed USD/JPY price after the status marks the end: what the status caused comes first.
    f.backend->pushStatus(status);
    f.backend->pushUpdates({pushedPrice("2", 151.0, kEurUsdTime + 0.001)});
    const auto count = [&f](const QString &symbol) {
        int n = 0;
        for (const PriceUpdate &update : f.received.all())
            n += update.symbol == symbol ? 1 : 0;
        return n;
    };
    QTRY_COMPARE(count(QStringLiteral("USD/JPY")), refreshed + 1);
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("EUR/USD")), refreshed);
    QCOMPARE(count(QStringLiteral("USD/JPY")), refreshed + 1);
}

void TestPriceUpdateObservable::pushedUpdatesPublishOfferPrices()
{
    Fixture f;
    QVERIFY(f.login());
    f.observable->addSymbol(QStringLiteral("EUR/USD"));

    // An account change and an offer change in one answer: one record, its instrument and ask
    // taken from what is known of the offer although the pushed row does not carry them.
    f.backend->pushUpdates({{AccountsTable, UpdateChange,
                             RowData(AccountsTable, {{IO2GAccountRow::AccountID, QByteArray("A1")},
                                                     {IO2GAccountRow::Balance, 990.0}})},
                            pushedPrice("1", 1.15, kEurUsdTime + 0.001)});
    // A change without a time carries no price; an unregistered symbol is dropped.
    f.backend->pushUpdates({pushedPrice("1", 1.16, 0.0), pushedPrice("2", 151.0, kEurUsdTime + 0.001)});
    f.backend->pushUpdates({pushedPrice("1", 1.17, kEurUsdTime + 0.002)});
    QVERIFY(f.waitFor(2));
    QTest::qWait(50);

    const QVector<PriceUpdate> updates = f.received.all();
    QCOMPARE(updates.size(), 2);
    QCOMPARE(updates.at(0).symbol, QStringLiteral("EUR/USD"));
    QCOMPARE(updates.at(0).bid, 1.15);
    QCOMPARE(updates.at(0).ask, 1.1002);
    QCOMPARE(updates.at(0).timestamp, corvexa::forexconnect::oleTimeToMSecs(kEurUsdTime + 0.001));
    QCOMPARE(updates.at(1).bid, 1.17);
}

void TestPriceUpdateObservable::symbolRegistrationIsCounted_data()
{
    QTest::addColumn<int>("adds");
    QTest::addColumn<int>("removes");
    QTest::addColumn<bool>("registered");
    QTest::newRow("added twice, removed once") << 2 << 1 << true;
    QTest::newRow("added twice, removed twice") << 2 << 2 << false;
    QTest::newRow("never added, removed") << 0 << 1 << false;
    QTest::newRow("added once, removed more often") << 1 << 3 << false;
}

void TestPriceUpdateObservable::symbolRegistrationIsCounted()
{
    QFETCH(int, adds);
    QFETCH(int, removes);
    QFETCH(bool, registered);
    // On its own thread every call acts at once.
    PriceUpdateObservable observable;
    QVector<PriceUpdate> published;
    connect(&observable, &PriceUpdateObservable::priceUpdated, this,
            [&published](const PriceUpdate &update) { published.append(update); });
    for (int i = 0; i < adds; ++i)
        observable.addSymbol(QStringLiteral("EUR/USD"));
    for (int i = 0; i < removes; ++i)
        observable.removeSymbol(QStringLiteral("EUR/USD"));
    // Removing beyond zero must not leave a debt that a later add pays off.
    observable.addSymbol(QStringLiteral("USD/JPY"));

    const PriceUpdate eurUsd(PriceUpdate::Combined, QStringLiteral("EUR/USD"), 1.1, 1.1002, 7, 1, {});
    observable.publish(eurUsd);
    observable.publish(PriceUpdate(PriceUpdate::Combined, QStringLiteral("USD/JPY"), 150, 150.1, 1, 1, {}));
    QCOMPARE(published.size(), registered ? 2 : 1);
    QCOMPARE(published.first().symbol, registered ? QStringLiteral("EUR/USD") : QStringLiteral("USD/JPY"));
}

void TestPriceUpdateObservable::observersAreHeldOnceAndPurged()
{
    PriceUpdateObservable observable;
    observable.addSymbol(QStringLiteral("EUR/USD"));
    observable.addSymbol(QStringLiteral("USD/JPY"));
    auto *eurUsd = new PriceUpdateObserver(QStringLiteral("EUR/USD"));
    auto *gone = new PriceUpdateObserver(QStringLiteral("EUR/USD"));
    QSignalSpy seen(eurUsd, &PriceUpdateObserver::updated);
    observable.addObserver(eurUsd);
    observable.addObserver(eurUsd);
    observable.addObserver(gone);
    delete gone;
    observable.removeObserver(QPointer<PriceUpdateObserver>());

    observable.publish(PriceUpdate(PriceUpdate::Combined, QStringLiteral("EUR/USD"), 1.1, 1.1002, 7, 1, {}));
    observable.publish(PriceUpdate(PriceUpdate::Combined, QStringLiteral("USD/JPY"), 150, 150.1, 1, 1, {}));
    // Held once: one update for its own symbol only.
    QCOMPARE(seen.count(), 1);
    QCOMPARE(seen.first().first().value<PriceUpdate>().symbol, QStringLiteral("EUR/USD"));

    observable.removeObserver(eurUsd);
    observable.publish(PriceUpdate(PriceUpdate::Combined, QStringLiteral("EUR/USD"), 1.2, 1.2002, 7, 2, {}));
    QCOMPARE(seen.count(), 1);
    delete eurUsd;
}

QTEST_MAIN(TestPriceUpdateObservable)
#include "tst_priceupdateobservable.moc"
