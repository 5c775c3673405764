/*
 * Checks a mediator that turns the signals of an open-trades table into its own sorted trade list
 * and announcements, and that opens dialogs for a trade or for an order guarding one. A fake table
 * emits rows, the mediator stores and announces them, and the rig's factory records which dialog
 * was asked for. A new rig is built before each test or data row, so a test first inserts the
 * trades it needs. Results are read straight after an emit, with no event processing between, so
 * the mediator has to react within the signal.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

#include "marketdata/positionsmediator.h"
#include "mediatorrig.h"

using cxdata::trading::Order;
using cxdata::trading::PositionsMediator;
using cxdata::trading::Trade;

namespace {

// The shape of a broker open-trades row.
struct FakeTradeRow
{
    QByteArray tradeId;
    QByteArray accountId;
    double openRate = 0.0;
    QByteArray instrument;
};

// Account and instrument are fixed, so rows differ just in id and rate, and a row with a known id
// counts as a replacement.
FakeTradeRow row(const QByteArray &tradeId, double openRate = 1.1)
{
    return FakeTradeRow{tradeId, "ACC-1", openRate, "EUR/USD"};
}

QStringList ids(const QList<Trade> &trades)
{
    return recordIds(trades, &Trade::tradeId);
}

// A stop order that guards trade "T-9"; its own id must never reach a trade dialog.
Order guardingOrder()
{
    // The four ids differ from one another and from those made by row(), so a dialog opened with
    // the wrong field shows up in the recorded call.
    Order order;
    order.orderId = QStringLiteral("O-3");
    order.tradeId = QStringLiteral("T-9");
    order.accountId = QStringLiteral("ACC-2");
    order.primaryId = QStringLiteral("O-1");
    order.type = QStringLiteral("S");
    return order;
}

} // namespace

// Stands for the broker's open-trades row store.
class FakeTradeTable : public QObject
{
    Q_OBJECT

signals:
    void inserted(FakeTradeRow record);
    void updated(FakeTradeRow record);
    // Carries the id alone, while tradeRemoved hands out a whole Trade, so the mediator has to
    // find the trade in its own list before dropping it.
    void removed(QByteArray rowID);
    void modelReset();
};

using Rig = MediatorRig<PositionsMediator, FakeTradeTable>;

// Qt Test pairs a slot with its _data slot by name and runs init() and cleanup() around each data
// row, so no trades carry over between rows.
class tst_positionsmediator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void insertionsAndIgnoredChanges();
    void removedTradeIsListedWhileHandlersRun();
    void resetRemovesEveryTrade();
    void dialogs_data();
    void dialogs();
    void tradeWindowNeverSubmits();
    void dialogsOpenThroughTheOpener_data();
    void dialogsOpenThroughTheOpener();
    void capabilityGate_data();
    void capabilityGate();

private:
    std::unique_ptr<Rig> m_rig;
};

void tst_positionsmediator::init()
{
    m_rig = std::make_unique<Rig>(&PositionsMediator::followTradeTable<FakeTradeTable>);
}

void tst_positionsmediator::cleanup()
{
    // Some tests connect lambdas that hold their locals by reference. Ending the mediator here
    // also ends those connections.
    m_rig.reset();
}

void tst_positionsmediator::insertionsAndIgnoredChanges()
{
    QSignalSpy inserted(&m_rig->mediator, &PositionsMediator::tradeInserted);
    QSignalSpy updated(&m_rig->mediator, &PositionsMediator::tradeUpdated);

    emit m_rig->table.inserted(row("T-2", 1.1));
    emit m_rig->table.inserted(row("T-1", 1.2));
    emit m_rig->table.inserted(row("T-2", 1.3)); // replaces and is announced again
    emit m_rig->table.updated(row("T-1", 9.9));  // the trade keeps its first values

    // The repeated T-2 counts as an insertion, giving three, and the update of T-1 is not
    // announced at all.
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(updated.count(), 0);
    const QList<Trade> trades = m_rig->mediator.trades();
    // The list is in id order, not arrival order: T-2 came first but stands second. T-1 keeps 1.2
    // rather than 9.9, and T-2 holds 1.3 from its replacement.
    QCOMPARE(ids(trades), (QStringList{"T-1", "T-2"}));
    QCOMPARE(trades.at(0).openRate, 1.2);
    QCOMPARE(trades.at(1).openRate, 1.3);
    QCOMPARE(trades.at(1).accountId, QStringLiteral("ACC-1"));
    QCOMPARE(trades.at(1).instrument, QStringLiteral("EUR/USD"));
    // The row has no stop or limit, so both stay at 0.
    QCOMPARE(trades.at(1).stop, 0.0);
    QCOMPARE(trades.at(1).limit, 0.0);
}

void tst_positionsmediator::removedTradeIsListedWhileHandlersRun()
{
    emit m_rig->table.inserted(row("T-1"));
    emit m_rig->table.inserted(row("T-2"));

    QStringList seenDuringHandler;
    QStringList removed;
    connect(&m_rig->mediator, &PositionsMediator::tradeRemoved, this, [&](const Trade &trade) {
        removed.append(trade.tradeId);
        // Reads the list from inside the signal, which is the moment a real handler would look at
        // it.
        seenDuringHandler = ids(m_rig->mediator.trades());
    });

    emit m_rig->table.removed("T-unknown");
    QVERIFY(removed.isEmpty());

    emit m_rig->table.removed("T-1");
    QCOMPARE(removed, QStringList{"T-1"});
    // The trade is announced first and taken out afterwards: the handler still sees both ids, and
    // T-1 is gone once the emit returns.
    QCOMPARE(seenDuringHandler, (QStringList{"T-1", "T-2"}));
    QCOMPARE(ids(m_rig->mediator.trades()), QStringList{"T-2"});
}

void tst_positionsmediator::resetRemovesEveryTrade()
{
    emit m_rig->table.inserted(row("T-2"));
    emit m_rig->table.inserted(row("T-1"));

    QStringList removed;
    QList<int> listedDuringHandler;
    connect(&m_rig->mediator, &PositionsMediator::tradeRemoved, this, [&](const Trade &trade) {
        removed.append(trade.tradeId);
        listedDuringHandler.append(m_rig->mediator.trades().size());
    });
    emit m_rig->table.modelReset();

    QCOMPARE(removed, (QStringList{"T-1", "T-2"}));
    // Two counts of 2 show that the list is emptied after the last announcement. Removing trades
    // one by one would give 2 and then 1.
    QCOMPARE(listedDuringHandler, (QList<int>{2, 2}));
    QVERIFY(m_rig->mediator.trades().isEmpty());
}

void tst_positionsmediator::dialogs_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("givenOrder");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("expectedCall");
    QTest::addColumn<bool>("submitted");

    // The trade is "T-5" of account ACC-1; the order guards trade "T-9" of account ACC-2.
    QTest::newRow("move limit given an order addresses its trade")
        << "moveTradeLimit" << true << 1.4 << false << "editPositionLimit ACC-2 T-9 1.4" << true;
    // A dialog is submitted at once when the price is not 0 and no confirmation is asked for. Here
    // 0.8 would qualify, but confirm is true, so the dialog waits.
    QTest::newRow("move stop given an order addresses its trade")
        << "moveTradeStop" << true << 0.8 << true << "editPositionStop ACC-2 T-9 0.8" << false;
    // The edit operations take no price, so the 0 in this row is not passed in; it matches the 0
    // in the expected call.
    QTest::newRow("edit stop given an order") << "editTradeStop" << true << 0.0 << false
                                              << "editPositionStop ACC-2 T-9 0" << false;
    QTest::newRow("edit limit given a trade")
        << "editTradeLimit" << false << 0.0 << false << "editPositionLimit ACC-1 T-5 0" << false;
    QTest::newRow("move stop to price 0 waits")
        << "moveTradeStop" << false << 0.0 << false << "editPositionStop ACC-1 T-5 0" << false;
    QTest::newRow("move stop submits at once")
        << "moveTradeStop" << false << 1.05 << false << "editPositionStop ACC-1 T-5 1.05" << true;
    QTest::newRow("move limit asking for confirmation waits")
        << "moveTradeLimit" << false << 1.2 << true << "editPositionLimit ACC-1 T-5 1.2" << false;
}

void tst_positionsmediator::dialogs()
{
    QFETCH(QString, operation);
    QFETCH(bool, givenOrder);
    QFETCH(double, price);
    QFETCH(bool, confirm);
    QFETCH(QString, expectedCall);
    QFETCH(bool, submitted);

    emit m_rig->table.inserted(row("T-5"));
    const Trade trade = m_rig->mediator.trades().first();
    // T-9 is not in the table, so the order overloads must take trade and account from the order
    // itself, not from the listed trades.
    const Order order = guardingOrder();

    if (operation == QLatin1String("editTradeStop"))
        givenOrder ? m_rig->mediator.editTradeStop(order) : m_rig->mediator.editTradeStop(trade);
    else if (operation == QLatin1String("editTradeLimit"))
        givenOrder ? m_rig->mediator.editTradeLimit(order) : m_rig->mediator.editTradeLimit(trade);
    else if (operation == QLatin1String("moveTradeStop"))
        givenOrder ? m_rig->mediator.moveTradeStop(order, price, confirm) : m_rig->mediator.moveTradeStop(trade, price, confirm);
    else if (operation == QLatin1String("moveTradeLimit"))
        givenOrder ? m_rig->mediator.moveTradeLimit(order, price, confirm)
                   : m_rig->mediator.moveTradeLimit(trade, price, confirm);
    else
        QFAIL("unknown operation");

    m_rig->verifyDialog(expectedCall, submitted);
}

void tst_positionsmediator::tradeWindowNeverSubmits()
{
    emit m_rig->table.inserted(row("T-5"));
    m_rig->mediator.showTradeWindow(m_rig->mediator.trades().first());

    QCOMPARE(m_rig->factory->calls(), QStringList{"tradeStopLimit ACC-1 T-5"});
    QVERIFY(m_rig->factory->lastDialog()->isVisible());
    // Rejected is also the result a QDialog has before it is closed. Together with the visible
    // window it shows that nothing accepted the dialog.
    QCOMPARE(m_rig->factory->lastDialog()->result(), int(QDialog::Rejected));
}

void tst_positionsmediator::dialogsOpenThroughTheOpener_data()
{
    QTest::addColumn<bool>("withOpener");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("submitted");

    // Two opener settings with three operations give six rows.
    for (bool withOpener : {true, false}) {
        const char *how = withOpener ? "opener" : "no opener";
        QTest::addRow("%s: trade window", how) << withOpener << "showTradeWindow" << false;
        QTest::addRow("%s: move stop", how) << withOpener << "moveTradeStop" << true;
        QTest::addRow("%s: edit limit", how) << withOpener << "editTradeLimit" << false;
    }
}

// As for the orders: the opener gets every request and gives the parent; without one the
// dialog is a window of its own although another window is active.
void tst_positionsmediator::dialogsOpenThroughTheOpener()
{
    QFETCH(bool, withOpener);
    QFETCH(QString, operation);
    QFETCH(bool, submitted);

    DialogOpenerScene scene;
    // A check that fails inside a helper leaves just that helper, so the test has to return by
    // itself when the scene is not ready.
    if (!m_rig->openDialogsFrom(scene, withOpener))
        return;

    emit m_rig->table.inserted(row("T-5"));
    const Trade trade = m_rig->mediator.trades().first();
    // Any other operation name falls to the last branch, so a new one needs a branch of its own.
    if (operation == QLatin1String("showTradeWindow"))
        m_rig->mediator.showTradeWindow(trade);
    else if (operation == QLatin1String("moveTradeStop"))
        m_rig->mediator.moveTradeStop(trade, 1.05, false);
    else
        m_rig->mediator.editTradeLimit(trade);

    scene.verifyOpened(m_rig->factory->lastDialog(), withOpener, submitted);
}

void tst_positionsmediator::capabilityGate_data()
{
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<bool>("expected");

    // 6 is 4 + 2 and shares no bit with 1, the value that allows editing, so it is refused just as
    // 0 is.
    QTest::newRow("broker factory") << 6 << false;
    QTest::newRow("crypto factory") << 0 << false;
    QTest::newRow("combined dialog") << 1 << true;
}

void tst_positionsmediator::capabilityGate()
{
    QFETCH(int, capabilities);
    QFETCH(bool, expected);

    m_rig->factory->setCapabilities(IBrokerWidgetFactory::Capabilities(capabilities));
    // An empty trade is enough, because the expected answer changes with the factory's
    // capabilities alone.
    QCOMPARE(m_rig->mediator.canEditTrade(Trade()), expected);
}

// The dialogs are widgets and need the QApplication this macro creates. The moc output is included
// below because the Q_OBJECT classes live in a .cpp file.
QTEST_MAIN(tst_positionsmediator)
#include "tst_positionsmediator.moc"
