/*
 * Checks how the orders mediator turns the rows of a broker's table into order records, and how it
 * opens and submits the dialogs that change them. A fake table emits the row signals, the mediator
 * keeps its records and announces changes, and a fake widget factory in the rig notes which dialog
 * was asked for. The tests drive the table by its signals, then read orders() or the recorded
 * call. Signals are delivered directly, so results can be checked right after each emit. Each test
 * function, and each of its data rows, gets a fresh rig.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

#include "marketdata/ordersmediator.h"
#include "mediatorrig.h"

using cxdata::trading::Order;
using cxdata::trading::OrdersMediator;

namespace {

// The shape of a broker orders row: byte fields as the broker sends them.
struct FakeOrderRow
{
    QByteArray orderId;
    double rate = 0.0;
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray type;
    QByteArray primaryId;
    bool workingIndicator = false;
    QByteArray instrument;
};

// Gives a row whose trade and primary ids derive from the order id, so "42" carries "T-42" and
// "P-42". The updates test relies on these and on the defaults 1.25 and working to tell old fields
// from new ones.
FakeOrderRow row(const QByteArray &orderId, double rate = 1.25, bool working = true)
{
    FakeOrderRow r;
    r.orderId = orderId;
    r.rate = rate;
    r.tradeId = "T-" + orderId;
    r.accountId = "ACC-1";
    r.type = "SE";
    r.primaryId = "P-" + orderId;
    r.workingIndicator = working;
    r.instrument = "EUR/USD";
    return r;
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList ids(const QList<Order> &orders)
{
    return recordIds(orders, &Order::orderId);
}

} // namespace

// Has to stand at global scope, outside the unnamed namespace, because the macro specialises a
// template of Qt's own.
Q_DECLARE_METATYPE(FakeOrderRow)

// Stands for the broker's orders row store: the mediator is wired to it exactly as the
// application wires it to the real one.
class FakeOrderTable : public QObject
{
    Q_OBJECT

signals:
    void inserted(FakeOrderRow record);
    void updated(FakeOrderRow record);
    void removed(QByteArray rowID);
    void modelReset();
};

using Rig = MediatorRig<OrdersMediator, FakeOrderTable>;

// Only the rig is held between slots, and init and cleanup replace it around each run, so no test
// sees orders left behind by another.
class tst_ordersmediator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowBecomesRecord();
    void reinsertionIsAnInsertion();
    void updates_data();
    void updates();
    void removedOrderIsListedWhileHandlersRun();
    void resetRemovesEveryOrderInIdOrder();
    void ordersAreInStringOrderOfId();
    void dialogs_data();
    void dialogs();
    void dialogsOpenThroughTheOpener_data();
    void dialogsOpenThroughTheOpener();
    void capabilityGates_data();
    void capabilityGates();
    void withoutFactoryNothingOpens();

private:
    std::unique_ptr<Rig> m_rig;
};

void tst_ordersmediator::init()
{
    // The function passed in is a template instantiated for the fake table, so the table needs
    // matching signals but no common base class.
    m_rig = std::make_unique<Rig>(&OrdersMediator::followOrderTable<FakeOrderTable>);
}

void tst_ordersmediator::cleanup()
{
    // Destroys the mediator and with it the connections made to lambdas in the tests, which
    // capture local variables by reference.
    m_rig.reset();
}

void tst_ordersmediator::rowBecomesRecord()
{
    FakeOrderRow r = row("1001", 1.1);
    // The accented letter takes two bytes in UTF-8. Reading the bytes as Latin-1 would give two
    // characters and fail the comparison below.
    r.tradeId = QStringLiteral("T-\u00e9").toUtf8();
    r.type = "L";
    r.primaryId = "900";
    emit m_rig->table.inserted(r);

    const QList<Order> orders = m_rig->mediator.orders();
    QCOMPARE(orders.size(), 1);
    const Order &order = orders.first();
    QCOMPARE(order.orderId, QStringLiteral("1001"));
    QCOMPARE(order.rate, 1.1);
    QCOMPARE(order.tradeId, QStringLiteral("T-\u00e9"));
    QCOMPARE(order.accountId, QStringLiteral("ACC-1"));
    QCOMPARE(order.instrument, QStringLiteral("EUR/USD"));
    QCOMPARE(order.type, QStringLiteral("L"));
    QCOMPARE(order.primaryId, QStringLiteral("900"));
    // The row has no stop or limit price, so the record keeps 0.0 for both.
    QCOMPARE(order.stop, 0.0);
    QCOMPARE(order.limit, 0.0);
    QVERIFY(order.workingIndicator);
}

// A second insert with a known id replaces the whole record, type included, and is announced as an
// insertion. That differs from an update, which touches only the rate and the working state.
void tst_ordersmediator::reinsertionIsAnInsertion()
{
    QSignalSpy inserted(&m_rig->mediator, &OrdersMediator::orderInserted);
    QSignalSpy updated(&m_rig->mediator, &OrdersMediator::orderUpdated);

    emit m_rig->table.inserted(row("7", 1.0));
    FakeOrderRow again = row("7", 2.0);
    again.type = "LE";
    emit m_rig->table.inserted(again);

    QCOMPARE(inserted.count(), 2);
    QCOMPARE(updated.count(), 0);
    // Second emission, first argument: the signal must carry the new row and not the record it
    // replaces.
    const Order second = inserted.at(1).at(0).value<Order>();
    QCOMPARE(second.rate, 2.0);
    QCOMPARE(m_rig->mediator.orders().size(), 1);
    QCOMPARE(m_rig->mediator.orders().first().type, QStringLiteral("LE"));
}

void tst_ordersmediator::updates_data()
{
    QTest::addColumn<bool>("insertFirst");
    QTest::addColumn<double>("newRate");
    QTest::addColumn<bool>("newWorking");
    QTest::addColumn<int>("expectedSignals");
    QTest::addColumn<double>("storedRate");
    QTest::addColumn<bool>("storedWorking");

    // The stored order, when inserted, has rate 1.25 and is working.
    QTest::newRow("unknown id is dropped") << false << 2.0 << false << 0 << 0.0 << false;
    // The test changes the other fields in every row, so this one shows that such changes alone
    // are neither stored nor announced.
    QTest::newRow("other fields only") << true << 1.25 << true << 0 << 1.25 << true;
    QTest::newRow("rate") << true << 1.5 << true << 1 << 1.5 << true;
    QTest::newRow("working state") << true << 1.25 << false << 1 << 1.25 << false;
    // Two changed fields still make one signal, so a receiver never sees the record half updated.
    QTest::newRow("rate and working state, one signal") << true << 1.5 << false << 1 << 1.5 << false;
    // NaN is unequal to every number, so a move from 1.25 to NaN is a change that must be stored
    // and announced.
    QTest::newRow("NaN counts as a change") << true << std::numeric_limits<double>::quiet_NaN() << true << 1
                                            << std::numeric_limits<double>::quiet_NaN() << true;
}

void tst_ordersmediator::updates()
{
    QFETCH(bool, insertFirst);
    QFETCH(double, newRate);
    QFETCH(bool, newWorking);
    QFETCH(int, expectedSignals);
    QFETCH(double, storedRate);
    QFETCH(bool, storedWorking);

    if (insertFirst)
        emit m_rig->table.inserted(row("42"));
    QSignalSpy updated(&m_rig->mediator, &OrdersMediator::orderUpdated);

    // Every other field changes too; none of them may reach the record.
    FakeOrderRow changed = row("42", newRate, newWorking);
    changed.tradeId = "T-other";
    changed.accountId = "ACC-2";
    changed.type = "LE";
    changed.primaryId = "P-other";
    changed.instrument = "USD/JPY";
    emit m_rig->table.updated(changed);

    QCOMPARE(updated.count(), expectedSignals);
    if (!insertFirst) {
        QVERIFY(m_rig->mediator.orders().isEmpty());
        return;
    }
    const Order stored = m_rig->mediator.orders().first();
    // NaN does not equal itself, so that row is checked by kind instead of by value.
    if (std::isnan(storedRate))
        QVERIFY(std::isnan(stored.rate));
    else
        QCOMPARE(stored.rate, storedRate);
    QCOMPARE(stored.workingIndicator, storedWorking);
    QCOMPARE(stored.tradeId, QStringLiteral("T-42"));
    QCOMPARE(stored.accountId, QStringLiteral("ACC-1"));
    QCOMPARE(stored.type, QStringLiteral("SE"));
    QCOMPARE(stored.primaryId, QStringLiteral("P-42"));
    QCOMPARE(stored.instrument, QStringLiteral("EUR/USD"));
    // The signal carries the merged record: the new working state together with the trade id from
    // the insertion.
    if (expectedSignals == 1) {
        const Order announced = updated.first().first().value<Order>();
        QCOMPARE(announced.workingIndicator, storedWorking);
        QCOMPARE(announced.tradeId, QStringLiteral("T-42"));
    }
}

// The mediator announces a removal before it drops the record, so a handler can still find the
// order in the list. Dropping it first would leave only "1" visible during the handler.
void tst_ordersmediator::removedOrderIsListedWhileHandlersRun()
{
    emit m_rig->table.inserted(row("1"));
    emit m_rig->table.inserted(row("2"));

    QStringList seenDuringHandler;
    QString removedId;
    connect(&m_rig->mediator, &OrdersMediator::orderRemoved, this, [&](const Order &order) {
        removedId = order.orderId;
        seenDuringHandler = ids(m_rig->mediator.orders());
    });

    // An id that was never inserted causes no signal and leaves the list as it was.
    emit m_rig->table.removed("unknown");
    QVERIFY(removedId.isEmpty());
    QCOMPARE(ids(m_rig->mediator.orders()), (QStringList{"1", "2"}));

    emit m_rig->table.removed("2");
    QCOMPARE(removedId, QStringLiteral("2"));
    QCOMPARE(seenDuringHandler, (QStringList{"1", "2"}));
    QCOMPARE(ids(m_rig->mediator.orders()), QStringList{"1"});
}

// The rows go in as b, a, c, but the removals are announced as a, b, c, following the order of the
// stored ids and not that of arrival.
void tst_ordersmediator::resetRemovesEveryOrderInIdOrder()
{
    emit m_rig->table.inserted(row("b"));
    emit m_rig->table.inserted(row("a"));
    emit m_rig->table.inserted(row("c"));

    QStringList removed;
    QList<int> listedDuringHandler;
    connect(&m_rig->mediator, &OrdersMediator::orderRemoved, this, [&](const Order &order) {
        removed.append(order.orderId);
        listedDuringHandler.append(m_rig->mediator.orders().size());
    });
    emit m_rig->table.modelReset();

    QCOMPARE(removed, (QStringList{"a", "b", "c"}));
    // The list is emptied only after the last announcement, so each handler still sees all 3
    // orders, including those already announced.
    QCOMPARE(listedDuringHandler, (QList<int>{3, 3, 3}));
    QVERIFY(m_rig->mediator.orders().isEmpty());
}

void tst_ordersmediator::ordersAreInStringOrderOfId()
{
    emit m_rig->table.inserted(row("9"));
    emit m_rig->table.inserted(row("10"));
    emit m_rig->table.inserted(row("100"));
    // Ids are compared as text: "10" comes before "100" as its prefix, and both come before "9"
    // because the character 1 sorts before 9.
    QCOMPARE(ids(m_rig->mediator.orders()), (QStringList{"10", "100", "9"}));
}

// An expected call reads as the dialog, the account, the order id it addresses and the price.
// Edits pass the price 0 and are never submitted at once; moves pass a price and are submitted
// unless something holds them back.
void tst_ordersmediator::dialogs_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("ownOrder");
    QTest::addColumn<QByteArray>("primaryId");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("expectedCall");
    QTest::addColumn<bool>("submitted");

    // The order is "55" of account ACC-1, an entry order's stop or limit when primaryId is set.
    // ownOrder: stops and limits address the order itself (the OANDA broker type).
    QTest::newRow("edit") << "editOrder" << false << QByteArray("P") << 0.0 << false << "editEntryOrder ACC-1 55 0"
                          << false;
    // The target setting concerns stops and limits only: the order's own price is edited under id
    // 55 either way.
    QTest::newRow("edit, own order target") << "editOrder" << true << QByteArray("P") << 0.0 << false
                                            << "editEntryOrder ACC-1 55 0" << false;
    QTest::newRow("edit stop addresses the entry order")
        << "editOrderStop" << false << QByteArray("P") << 0.0 << false << "editStopOrder ACC-1 P 0" << false;
    // The two spaces are intended: the empty id stands between the account and the price. The
    // mediator does not fall back to the order's own id.
    QTest::newRow("edit stop without entry order passes an empty id")
        << "editOrderStop" << false << QByteArray() << 0.0 << false << "editStopOrder ACC-1  0" << false;
    QTest::newRow("edit stop, own order target addresses the order")
        << "editOrderStop" << true << QByteArray("P") << 0.0 << false << "editStopOrder ACC-1 55 0" << false;
    QTest::newRow("edit limit addresses the entry order")
        << "editOrderLimit" << false << QByteArray("P") << 0.0 << false << "editLimitOrder ACC-1 P 0" << false;
    QTest::newRow("edit limit, own order target addresses the order")
        << "editOrderLimit" << true << QByteArray("P") << 0.0 << false << "editLimitOrder ACC-1 55 0" << false;
    QTest::newRow("move submits at once") << "moveOrder" << false << QByteArray("P") << 1.5 << false
                                          << "editEntryOrder ACC-1 55 1.5" << true;
    QTest::newRow("move asking for confirmation waits")
        << "moveOrder" << false << QByteArray("P") << 1.5 << true << "editEntryOrder ACC-1 55 1.5" << false;
    // A price of 0 holds the dialog back even though no confirmation was asked for, leaving the
    // user to enter one.
    QTest::newRow("move to price 0 waits") << "moveOrder" << false << QByteArray("P") << 0.0 << false
                                           << "editEntryOrder ACC-1 55 0" << false;
    // Negative zero compares equal to zero, so it waits too, and the expected text shows a plain
    // 0.
    QTest::newRow("move to price -0 waits") << "moveOrder" << false << QByteArray("P") << -0.0 << false
                                            << "editEntryOrder ACC-1 55 0" << false;
    QTest::newRow("move stop") << "moveOrderStop" << false << QByteArray("P") << 0.9 << false
                               << "editStopOrder ACC-1 P 0.9" << true;
    QTest::newRow("move stop, own order target") << "moveOrderStop" << true << QByteArray("P") << 0.9 << false
                                                 << "editStopOrder ACC-1 55 0.9" << true;
    QTest::newRow("move limit")
        << "moveOrderLimit" << false << QByteArray("P") << 1.9 << false << "editLimitOrder ACC-1 P 1.9" << true;
    QTest::newRow("move limit, own order target")
        << "moveOrderLimit" << true << QByteArray("P") << 1.9 << false << "editLimitOrder ACC-1 55 1.9" << true;
}

void tst_ordersmediator::dialogs()
{
    QFETCH(QString, operation);
    QFETCH(bool, ownOrder);
    QFETCH(QByteArray, primaryId);
    QFETCH(double, price);
    QFETCH(bool, confirm);
    QFETCH(QString, expectedCall);
    QFETCH(bool, submitted);

    using Target = cxdata::trading::OrdersMediator::StopLimitTarget;
    // Set before the dialog is asked for, because it decides between ids: with primary id P, an
    // entry order target gives P and an own order target gives 55.
    m_rig->mediator.setStopLimitTarget(ownOrder ? Target::OwnOrder : Target::EntryOrder);
    FakeOrderRow r = row("55");
    r.primaryId = primaryId;
    emit m_rig->table.inserted(r);
    // Taken from the mediator and not built by hand, so the ids in the dialog call have passed
    // through the row conversion.
    const Order order = m_rig->mediator.orders().first();

    // Each row names the method to call, and a misspelt name must reach the failing branch at the
    // end instead of passing without a call.
    if (operation == QLatin1String("editOrder"))
        m_rig->mediator.editOrder(order);
    else if (operation == QLatin1String("editOrderStop"))
        m_rig->mediator.editOrderStop(order);
    else if (operation == QLatin1String("editOrderLimit"))
        m_rig->mediator.editOrderLimit(order);
    else if (operation == QLatin1String("moveOrder"))
        m_rig->mediator.moveOrder(order, price, confirm);
    else if (operation == QLatin1String("moveOrderStop"))
        m_rig->mediator.moveOrderStop(order, price, confirm);
    else if (operation == QLatin1String("moveOrderLimit"))
        m_rig->mediator.moveOrderLimit(order, price, confirm);
    else
        QFAIL("unknown operation");

    m_rig->verifyDialog(expectedCall, submitted);
}

void tst_ordersmediator::dialogsOpenThroughTheOpener_data()
{
    QTest::addColumn<bool>("withOpener");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("submitted");

    // Makes six rows, three operations with an opener and three without. The expected submission
    // is the same in both halves.
    for (bool withOpener : {true, false}) {
        const char *how = withOpener ? "opener" : "no opener";
        QTest::addRow("%s: edit", how) << withOpener << "editOrder" << false;
        QTest::addRow("%s: move stop", how) << withOpener << "moveOrderStop" << true;
        QTest::addRow("%s: move limit", how) << withOpener << "moveOrderLimit" << true;
    }
}

// The user interface decides where a broker dialog opens: a handed-in opener gets every
// request and gives the parent; without one the dialog is a window of its own, even while
// another window is active. Submitting at once stays the mediator's part either way.
void tst_ordersmediator::dialogsOpenThroughTheOpener()
{
    QFETCH(bool, withOpener);
    QFETCH(QString, operation);
    QFETCH(bool, submitted);

    DialogOpenerScene scene;
    // A failed check inside a helper returns only from that helper, so the result is tested here
    // to end this function as well.
    if (!m_rig->openDialogsFrom(scene, withOpener))
        return;

    emit m_rig->table.inserted(row("55"));
    const Order order = m_rig->mediator.orders().first();
    if (operation == QLatin1String("editOrder"))
        m_rig->mediator.editOrder(order);
    else if (operation == QLatin1String("moveOrderStop"))
        m_rig->mediator.moveOrderStop(order, 0.9, false);
    else
        m_rig->mediator.moveOrderLimit(order, 1.9, false);

    scene.verifyOpened(m_rig->factory->lastDialog(), withOpener, submitted);
}

void tst_ordersmediator::capabilityGates_data()
{
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("limit");

    // The bits add up: 6 is 2 for stops plus 4 for limits. The trade bit 1 opens neither gate.
    QTest::newRow("broker factory") << 6 << true << true;
    QTest::newRow("crypto factory") << 0 << false << false;
    QTest::newRow("trade bit only") << 1 << false << false;
    QTest::newRow("stop bit only") << 2 << true << false;
    QTest::newRow("limit bit only") << 4 << false << true;
}

void tst_ordersmediator::capabilityGates()
{
    QFETCH(int, capabilities);
    QFETCH(bool, stop);
    QFETCH(bool, limit);

    // The bits change after the mediator was built, so its answers must follow what the factory
    // offers now.
    m_rig->factory->setCapabilities(IBrokerWidgetFactory::Capabilities(capabilities));
    // An empty order is enough, since the outcome hangs on the factory's capabilities and not on
    // the order.
    QCOMPARE(m_rig->mediator.canEditOrderStop(Order()), stop);
    QCOMPARE(m_rig->mediator.canEditOrderLimit(Order()), limit);
}

void tst_ordersmediator::withoutFactoryNothingOpens()
{
    // Uses a mediator of its own in place of the rig's, because that one has a factory. Without
    // one, the calls must return without opening anything and both gates must answer false.
    OrdersMediator mediator(nullptr, nullptr);
    Order order;
    order.orderId = QStringLiteral("1");
    mediator.moveOrder(order, 1.0, false);
    mediator.editOrderStop(order);
    QVERIFY(!mediator.canEditOrderStop(order));
    QVERIFY(!mediator.canEditOrderLimit(order));
}

// The dialogs are widgets, so the tests need a full application object.
QTEST_MAIN(tst_ordersmediator)
#include "tst_ordersmediator.moc"
