// The broker tables end to end against the demo broker: the facade's seven view models fill
// at login, follow an order placed through the order request manager and a close-all of the
// trade manager, and empty at logout.

#include <QtTest>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/messagetableproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/summarytableproxymodel.h"
#include "broker/session/trademanager.h"
#include "broker/session/tradetableproxymodel.h"
#include "platform/forexconnect/demobroker.h"
#include "shippeddemo.h"

using namespace o2gstandin;

namespace {


double usedMargin(const AccountTableProxyModel *accounts, const QString &accountId)
{
    return accounts->findRowByAccountId(accountId).data(Qt::UserRole + 1 + 6).toDouble();
}

} // namespace

class TestBrokerTablesDemo : public QObject
{
    Q_OBJECT

private slots:
    void tablesFollowTheDemoBroker();
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestBrokerTablesDemo::tablesFollowTheDemoBroker()
{
    setBackendFactory([] { return std::make_unique<DemoBroker>(shippedDemoSettings(), false); });
    QForexConnect facade(nullptr);
    setBackendFactory(nullptr);
    QVERIFY(logInToDemo(facade));
    QVERIFY(facade.isTablesLoaded());

    // Every table has rows: the starting book holds a position, a closed trade and an order.
    QCOMPARE(facade.offerModel()->rowCount(), 12);
    QCOMPARE(facade.accountModel()->rowCount(), 2);
    QCOMPARE(facade.tradeModel()->rowCount(), 1);
    QCOMPARE(facade.closedTradeModel()->rowCount(), 1);
    QCOMPARE(facade.orderModel()->rowCount(), 1);
    QVERIFY(facade.summaryModel()->rowCount() >= 1);
    QVERIFY(facade.messageModel()->rowCount() >= 1);
    // Offers came first, so the trades found their instruments.
    QCOMPARE(facade.tradeModel()->index(0, 24).data().toByteArray(), QByteArray("GBP/USD"));
    QCOMPARE(facade.closedTradeModel()->index(0, 28).data().toByteArray(), QByteArray("EUR/USD"));
    QCOMPARE(facade.orderModel()->index(0, 39).data().toByteArray(), QByteArray("USD/JPY"));
    QCOMPARE(facade.accountTableModel()->accounts(), (QStringList{"DEMO-1001", "DEMO-1002"}));

    // A market order appears among the trades and takes margin.
    const double marginBefore = usedMargin(facade.accountTableModel(), QStringLiteral("DEMO-1002"));
    const QByteArray requestId = facade.orderRequestManager()->createTrueMarketOrder(
        "1", "DEMO-1002", 10000, cxdata::trading::Buy, 0.0, 0.0);
    QVERIFY(!requestId.isEmpty());
    QTRY_COMPARE(facade.tradeModel()->rowCount(), 2);
    QTRY_VERIFY(usedMargin(facade.accountTableModel(), QStringLiteral("DEMO-1002")) > marginBefore);
    bool found = false;
    for (int row = 0; row < facade.tradeModel()->rowCount(); ++row)
        found = found || facade.tradeModel()->openOrderReqId(QVariant::fromValue(facade.tradeModel()->index(row, 0))) == QString::fromLatin1(requestId);
    QVERIFY(found);

    // Half of the starting position (20,000 GBP/USD, lots of 1,000) closes; the rest stays open.
    const auto rowOfInstrument = [&](const QByteArray &instrument) {
        for (int row = 0; row < facade.tradeModel()->rowCount(); ++row) {
            if (facade.tradeModel()->index(row, 24).data().toByteArray() == instrument)
                return QVariant::fromValue(facade.tradeModel()->index(row, 0));
        }
        return QVariant();
    };
    const QString startingTrade = facade.tradeModel()->tradeId(rowOfInstrument("GBP/USD"));
    {
        const O2G2Ptr<IO2GTradeTableRow> row(facade.tradeManager()->findTradeTableRow(startingTrade.toLatin1()));
        QVERIFY(row);
        facade.tradeManager()->closeTradePartial(row, 0.5);
    }
    QTRY_COMPARE(facade.closedTradeModel()->rowCount(), 2);
    QTRY_COMPARE(facade.tradeModel()->amount(rowOfInstrument("GBP/USD")), 10000);
    QCOMPARE(facade.tradeModel()->tradeId(rowOfInstrument("GBP/USD")), startingTrade);
    QCOMPARE(facade.tradeModel()->rowCount(), 2);
    QStringList origins;
    for (int row = 0; row < facade.closedTradeModel()->rowCount(); ++row)
        origins << facade.closedTradeModel()->tradeIdOrigin(QVariant::fromValue(facade.closedTradeModel()->index(row, 0)));
    QVERIFY(origins.contains(startingTrade));

    // Closing everything empties the trades and fills the closed trades.
    facade.tradeManager()->closeAllTrades();
    QTRY_COMPARE(facade.tradeModel()->rowCount(), 0);
    QTRY_COMPARE(facade.closedTradeModel()->rowCount(), 4);
    QTRY_COMPARE(usedMargin(facade.accountTableModel(), QStringLiteral("DEMO-1002")), 0.0);

    // The tables empty when the session client hears of the disconnection.
    QSignalSpy disconnected(&facade, &QForexConnect::disconnected);
    facade.logout();
    QTRY_COMPARE(disconnected.count(), 1);
    QCOMPARE(facade.offerModel()->rowCount(), 0);
    QCOMPARE(facade.closedTradeModel()->rowCount(), 0);
    QCOMPARE(facade.accountModel()->rowCount(), 0);
}

QTEST_MAIN(TestBrokerTablesDemo)
#include "tst_brokertablesdemo.moc"
