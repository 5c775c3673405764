// The trade manager against the scripted backend: what each command finds in the broker's
// tables and the requests it sends (as the backend recorded them).

#include <QtTest>

#include <cmath>
#include <limits>

#include "broker/session/qforexconnect.h"
#include "broker/session/trademanager.h"
#include "platform/forexconnect/scriptedbackend.h"
#include "recordedcommand.h"

using namespace o2gstandin;
using cxdata::trading::BuySell;

namespace {

// Every offer gets the same bid 1.2000, ask 1.2002 and point size 0.0001, whatever its instrument;
// the rates expected in stopAndLimitMoves() are worked out from these.
RowData offer(const QByteArray &id, const QByteArray &instrument, int type)
{
    return RowData(OffersTable, {{IO2GOfferRow::OfferID, id},
                                 {IO2GOfferRow::Instrument, instrument},
                                 {IO2GOfferRow::Bid, 1.2000},
                                 {IO2GOfferRow::Ask, 1.2002},
                                 {IO2GOfferRow::PointSize, 0.0001},
                                 {IO2GOfferRow::InstrumentType, type}});
}

// Each trade opens at 1.1000, the base of the entry and break-even rates below; only the tests
// that mix accounts pass their own.
RowData trade(const QByteArray &id, const QByteArray &offerId, const QByteArray &side, int amount,
              const QByteArray &account = "A1")
{
    return RowData(TradesTable, {{IO2GTradeRow::TradeID, id},
                                 {IO2GTradeRow::AccountID, account},
                                 {IO2GTradeRow::OfferID, offerId},
                                 {IO2GTradeRow::Amount, amount},
                                 {IO2GTradeRow::BuySell, side},
                                 {IO2GTradeRow::OpenRate, 1.1000}});
}

// The order sits on account A1 and offer 1. With no tradeId it stands alone, as the LE and SE
// entries do; with one it belongs to that trade.
RowData order(const QByteArray &id, const QByteArray &type, const QByteArray &tradeId = QByteArray())
{
    return RowData(OrdersTable, {{IO2GOrderRow::OrderID, id},
                                 {IO2GOrderRow::AccountID, "A1"},
                                 {IO2GOrderRow::OfferID, "1"},
                                 {IO2GOrderRow::TradeID, tradeId},
                                 {IO2GOrderRow::Type, type}});
}

// A facade logged in to a scripted broker that holds the given rows.
struct Rig
{
    // Not owned: the factory hands the unique_ptr to its caller and keeps only this address, so it
    // may be used only while the facade keeps the backend alive.
    ScriptedBackend *backend = nullptr;
    std::unique_ptr<QForexConnect> facade;

    // The rows go into the backend before the facade receives it, so login already finds them in
    // the tables.
    explicit Rig(const QVector<RowData> &rows)
    {
        setBackendFactory([this, rows] {
            auto made = std::make_unique<ScriptedBackend>();
            made->setTableRows(rows);
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        // The factory captures this Rig, so it is taken away as soon as the facade is built; a
        // facade made later must not write into a Rig that is gone.
        setBackendFactory(nullptr);
        facade->login();
        // Runs the event loop until the tables are reported loaded, because the manager's commands
        // look their trades, orders and offers up there.
        QTRY_VERIFY(facade->isTablesLoaded());
    }
    // The body runs before the members are destroyed, so the facade is logged out and disconnected
    // by the time it is deleted.
    ~Rig()
    {
        facade->logout();
        QTRY_VERIFY(!facade->isConnected());
    }
    TradeManager *manager() const { return facade->tradeManager(); }
    // The commands sent so far, once the event loop has carried them out.
    QStringList commands(int expected) const
    {
        // Returns as soon as enough commands are there. The result is ignored on purpose: after a
        // timeout the caller's comparison fails and shows the lines that did arrive. The whole
        // list is returned, so a surplus command already recorded fails it too.
        QTest::qWaitFor([&] { return backend->commands().size() >= expected; }, 5000);
        QStringList lines;
        for (const RecordedValueMap &command : backend->commands())
            lines << describe(command);
        return lines;
    }
    // Lets queued sends run, so that "nothing was sent" means it.
    QStringList settledCommands() const
    {
        // Waiting for a count of zero would succeed at once, before a queued send had its turn;
        // hence a fixed pause first, then whatever has been recorded.
        QTest::qWait(50);
        return commands(backend->commands().size());
    }
};

// The rows every Rig starts from; tests append their trades and orders. Offers 1 and 2 differ in
// instrument type, which partialClose() relies on. Only A1 has an account row, although
// closeAllOfOneSide() also uses trades of A0 and A2.
const QVector<RowData> kBook{offer("1", "EUR/USD", 1), offer("2", "SPX500", 2),
                             RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}})};

} // namespace

// Each test that sends commands builds its own Rig, so the record starts empty and the tests do
// not depend on each other's order. Within one test the record keeps growing, so later checks
// count from the commands already sent.
class TestTradeManager : public QObject
{
    Q_OBJECT

private slots:
    void pipFormula_data();
    void pipFormula();
    void closeAllSendsOneBatchPerSide();
    void closeAllOfOneSide();
    void partialClose_data();
    void partialClose();
    void closeTradeByIdAndAmount();
    void flattenSendsBatchBeforeDeletions();
    void stopAndLimitMoves();
    void ratesThatAreNoPriceSendNothing_data();
    void ratesThatAreNoPriceSendNothing();
    void pipMoveRate_data();
    void pipMoveRate();
    // Runs after the last test, when every Rig and row pointer has gone out of scope; it retries
    // because some objects may be released only once the event loop runs.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestTradeManager::pipFormula_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("pips");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("buy");
    QTest::addColumn<double>("rate");
    // A buy adds the signed pips: 1.1 + (-20 * 0.0001) = 1.098. The sell rows subtract them, so
    // -20 gives 1.102 and +20 gives 1.098.
    QTest::newRow("buy -20") << 1.1 << -20.0 << 0.0001 << true << 1.098;
    QTest::newRow("sell -20") << 1.1 << -20.0 << 0.0001 << false << 1.102;
    QTest::newRow("sell +20") << 1.1 << 20.0 << 0.0001 << false << 1.098;
    // An expected 0.0 stands for "no rate": from here on the point size or the pip count is
    // unusable.
    QTest::newRow("no pip size") << 1.1 << -20.0 << 0.0 << true << 0.0;
    QTest::newRow("negative pip size") << 1.1 << -20.0 << -0.0001 << true << 0.0;
    QTest::newRow("NaN pip size") << 1.1 << -20.0 << std::nan("") << true << 0.0;
    QTest::newRow("infinite pips") << 1.1 << std::numeric_limits<double>::infinity() << 0.0001 << true << 0.0;
}

// The one formula of every stop and limit rate, and its inverse; no inf or NaN comes out.
void TestTradeManager::pipFormula()
{
    QFETCH(double, base);
    QFETCH(double, pips);
    QFETCH(double, pointSize);
    QFETCH(bool, buy);
    QFETCH(double, rate);
    // The comparison of doubles is relative to their size, so a row expecting 0.0 passes only on
    // exactly zero.
    QCOMPARE(TradeManager::rateFromPips(base, pips, pointSize, buy), rate);
    // The inverse gets the expected rate, not the computed one, so an error in one direction
    // cannot cancel out in the other. For the unusable rows it is fed rate 0 and must still return
    // a finite number.
    const double back = TradeManager::pipsFromRate(base, rate, pointSize, buy);
    QVERIFY(std::isfinite(back));
    // Only a real rate can lead back to its pips: 1.098 from 1.1 on a buy gives -20 again.
    if (rate != 0.0)
        QCOMPARE(back, pips);
}

void TestTradeManager::closeAllSendsOneBatchPerSide()
{
    Rig rig(kBook + QVector<RowData>{trade("T1", "1", "B", 1000), trade("T2", "1", "B", 2000),
                                     trade("T3", "1", "S", 500)});
    rig.manager()->closeAllTrades();
    // One command carries both closes. T1 and T2 share account, offer and side, so they make a
    // single child with the opposite side S; T3 makes the child with side B. The children name
    // neither a trade nor an amount.
    QCOMPARE(rig.commands(1),
             QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=S] [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=B]"});
}

void TestTradeManager::closeAllOfOneSide()
{
    Rig rig(kBook + QVector<RowData>{trade("T1", "1", "B", 1000), trade("T2", "1", "S", 2000),
                                     trade("T3", "2", "S", 5, "A2"), trade("T4", "1", "S", 3, "A0")});
    // T1 is left out for its side and T3 for its offer. T2 and T4 have different accounts, so each
    // gets a child of its own, A0 first although T2 stands earlier in the table.
    rig.manager()->closeAllTradesByTypeOfferId("1", BuySell::Sell);
    QCOMPARE(rig.commands(1), QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A0 3=1 5=B] "
                                          "[1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=B]"});
    // Without a side given, every trade of offer 2 counts, which is just T3. The first batch is
    // still in the record, hence last().
    rig.manager()->closeAllTradesByOfferId("2");
    QCOMPARE(rig.commands(2).last(), QStringLiteral("1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A2 3=2 5=B]"));
}

void TestTradeManager::partialClose_data()
{
    QTest::addColumn<QByteArray>("offerId");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("lot");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QStringList>("expected");
    // Half of 25,000 is 12,500, or 1.25 lots of 10,000; it is rounded up to 2 lots, so 20,000 is
    // closed.
    QTest::newRow("forex 25,000 half in lots of 10,000")
        << QByteArray("1") << 25000 << 10000 << 0.5 << QStringList{"1=CreateOrder 22=CM 2=A1 3=1 4=T1 6=i20000 5=S"};
    // Half of 3 is 1.5, rounded up to 2. The lot size of 10,000 plays no part for this instrument
    // type.
    QTest::newRow("non-forex 3 half") << QByteArray("2") << 3 << 10000 << 0.5
                                      << QStringList{"1=CreateOrder 22=CM 2=A1 3=2 4=T1 6=i2 5=S"};
    // An empty list means that no request may be sent. The percent is a fraction, 0.5 for half,
    // and 0 closes nothing.
    QTest::newRow("percent 0") << QByteArray("1") << 25000 << 10000 << 0.0 << QStringList{};
    QTest::newRow("no lot size") << QByteArray("1") << 25000 << 0 << 0.5 << QStringList{};
    // kBook has no offer 9, so the trade's instrument cannot be found.
    QTest::newRow("unknown offer") << QByteArray("9") << 25000 << 10000 << 0.5 << QStringList{};
}

void TestTradeManager::partialClose()
{
    QFETCH(QByteArray, offerId);
    QFETCH(int, amount);
    QFETCH(int, lot);
    QFETCH(double, percent);
    QFETCH(QStringList, expected);
    Rig rig(kBook + QVector<RowData>{trade("T1", offerId, "B", amount)});
    // The lot size must be set before the close is asked for. The cast holds because the facade
    // runs on the scripted backend's session.
    static_cast<StandInSession *>(rig.facade->session())->setBaseUnitSize(lot);
    // Declared after the Rig and so destroyed before it: the row is let go before the facade logs
    // out. The other tests keep the same order.
    const O2G2Ptr<IO2GTradeTableRow> row(rig.manager()->findTradeTableRow("T1"));
    QVERIFY(row);
    rig.manager()->closeTradePartial(row, percent);
    // With nothing expected, commands(0) would return without waiting, so those rows take the
    // settled list.
    QCOMPARE(expected.isEmpty() ? rig.settledCommands() : rig.commands(expected.size()), expected);
}

void TestTradeManager::closeTradeByIdAndAmount()
{
    Rig rig(kBook + QVector<RowData>{trade("T1", "1", "S", 5000)});
    rig.manager()->closeTrade("T1");
    // An unknown id and a null row are both accepted and send nothing. The cast on the null picks
    // the overload that takes a row.
    rig.manager()->closeTrade("T404");
    rig.manager()->closeTrade(static_cast<IO2GTradeTableRow *>(nullptr));
    const O2G2Ptr<IO2GTradeTableRow> row(rig.manager()->findTradeTableRow("T1"));
    rig.manager()->closeTrade(row, 1000);
    // T1 is a sell, so both closes carry side B: the first with the full 5000 of the trade, the
    // second with the 1000 asked for.
    QCOMPARE(rig.commands(2), (QStringList{"1=CreateOrder 22=CM 2=A1 3=1 4=T1 6=i5000 5=B",
                                           "1=CreateOrder 22=CM 2=A1 3=1 4=T1 6=i1000 5=B"}));
    // Looks again after a pause, so a late request from the unknown id or the null row would show
    // up as a third command.
    QCOMPARE(rig.settledCommands().size(), 2);
}

void TestTradeManager::flattenSendsBatchBeforeDeletions()
{
    // O1 and O4 are entries without a trade; O2 and O3 are the stops attached to T1.
    Rig rig(kBook + QVector<RowData>{trade("T1", "1", "B", 1000), order("O1", "LE"), order("O2", "S", "T1"),
                                     order("O3", "ST", "T1"), order("O4", "SE")});
    rig.manager()->flattenEverything();
    // The closing batch goes first, then one deletion for each entry order. O2 and O3 get no
    // deletion of their own.
    QCOMPARE(rig.commands(3), (QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=S]",
                                           "1=DeleteOrder 14=O1 2=A1", "1=DeleteOrder 14=O4 2=A1"}));
    // No offer has this symbol, so nothing is sent; a deletion sent here would shift the list
    // compared below.
    rig.manager()->deleteAllOrdersSymbol("GBP/USD");
    rig.manager()->deleteAllOrdersSymbol("EUR/USD");
    // mid(3) skips what flattenEverything() sent. The scripted orders table still holds O1 and O4,
    // so they are deleted a second time, and the attached stops are again left alone.
    QCOMPARE(rig.commands(5).mid(3), (QStringList{"1=DeleteOrder 14=O1 2=A1", "1=DeleteOrder 14=O4 2=A1"}));
}

void TestTradeManager::stopAndLimitMoves()
{
    Rig rig(kBook + QVector<RowData>{trade("T1", "1", "B", 1000), trade("T2", "1", "S", 2000), order("O2", "S", "T2")});
    const O2G2Ptr<IO2GTradeTableRow> buy(rig.manager()->findTradeTableRow("T1"));
    const O2G2Ptr<IO2GTradeTableRow> sell(rig.manager()->findTradeTableRow("T2"));
    // Type ST is not a type this call moves: the rate is a valid price, yet the first command
    // expected below belongs to the next call.
    rig.manager()->moveStopLimitOrderRate(buy, 1.05, "ST");
    rig.manager()->moveStopFromEntryInPips(buy, -20);  // 1.1000 - 20 points
    rig.manager()->moveLimitFromMarketInPips(buy, -30); // ask 1.2002 + 30 points
    rig.manager()->moveStopFromMarketInPips(sell, -10); // an existing stop: edited, bid + 10 points
    // Sets the stop to the open rate 1.1000, as a second edit of O2.
    rig.manager()->breakEvenStop(sell);
    // T1 has no stop or limit yet, so its moves create orders; T2 has the stop O2, so its moves
    // edit that. The edits carry 2000, the amount of trade T2. The limit is 1.2002 + 0.0030 =
    // 1.2032, the sell's stop 1.2000 + 0.0010 = 1.2010.
    QCOMPARE(rig.commands(4), (QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.098",
                                           "1=CreateOrder 22=L 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.2032",
                                           "1=EditOrder 14=O2 2=A1 7=d1.201 6=i2000",
                                           "1=EditOrder 14=O2 2=A1 7=d1.1 6=i2000"}));
}

void TestTradeManager::ratesThatAreNoPriceSendNothing_data()
{
    QTest::addColumn<double>("rate");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.1;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
}

// A typed or computed rate that is no price reaches the broker neither as a new stop or
// limit nor as an edit of the one there is; break-even on a trade opened at 0 neither.
void TestTradeManager::ratesThatAreNoPriceSendNothing()
{
    QFETCH(double, rate);
    // Built by hand because trade() fixes the open rate at 1.1000, and break-even needs one of 0
    // here.
    const RowData unpriced(TradesTable, {{IO2GTradeRow::TradeID, QByteArray("T3")},
                                         {IO2GTradeRow::AccountID, QByteArray("A1")},
                                         {IO2GTradeRow::OfferID, QByteArray("1")},
                                         {IO2GTradeRow::Amount, 1000},
                                         {IO2GTradeRow::BuySell, QByteArray("B")},
                                         {IO2GTradeRow::OpenRate, 0.0}});
    Rig rig(kBook + QVector<RowData>{trade("T1", "1", "B", 1000), trade("T2", "1", "S", 2000), order("O2", "S", "T2"),
                                     unpriced});
    const O2G2Ptr<IO2GTradeTableRow> fresh(rig.manager()->findTradeTableRow("T1"));
    const O2G2Ptr<IO2GTradeTableRow> edited(rig.manager()->findTradeTableRow("T2"));
    const O2G2Ptr<IO2GTradeTableRow> atZero(rig.manager()->findTradeTableRow("T3"));
    // Without this check a failed lookup could pass as "nothing sent" although no rate had been
    // tried on a trade.
    QVERIFY(fresh && edited && atZero);
    for (const QByteArray type : {QByteArray("S"), QByteArray("L")}) {
        // T1 has neither order, so both types take the path that creates one. T2 has the stop O2,
        // so type S tries an edit and type L a new order.
        rig.manager()->moveStopLimitOrderRate(fresh, rate, type);
        rig.manager()->moveStopLimitOrderRate(edited, rate, type);
    }
    rig.manager()->breakEvenStop(atZero);
    QCOMPARE(rig.settledCommands(), QStringList());
}

void TestTradeManager::pipMoveRate_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("buy");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("pips");
    QTest::addColumn<double>("point");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected"); // 0: no rate
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A buy's stop goes up with the count, its limit down; a sell mirrors both.
    QTest::newRow("buy stop +5") << QByteArray("S") << true << 1.1 << 5.0 << 0.0001 << 5 << 1.1005;
    QTest::newRow("buy stop -5") << QByteArray("S") << true << 1.1 << -5.0 << 0.0001 << 5 << 1.0995;
    QTest::newRow("buy limit +5") << QByteArray("L") << true << 1.1 << 5.0 << 0.0001 << 5 << 1.0995;
    QTest::newRow("buy limit -5") << QByteArray("L") << true << 1.1 << -5.0 << 0.0001 << 5 << 1.1005;
    // The sell moves the other way: 1.1 - 5 * 0.0001 = 1.0995 for a stop with +5.
    QTest::newRow("sell stop +5") << QByteArray("S") << false << 1.1 << 5.0 << 0.0001 << 5 << 1.0995;
    QTest::newRow("sell stop -5") << QByteArray("S") << false << 1.1 << -5.0 << 0.0001 << 5 << 1.1005;
    QTest::newRow("sell limit +5") << QByteArray("L") << false << 1.1 << 5.0 << 0.0001 << 5 << 1.1005;
    QTest::newRow("sell limit -5") << QByteArray("L") << false << 1.1 << -5.0 << 0.0001 << 5 << 1.0995;
    // Rounded to the quote's digits: no float noise reaches a label or a request.
    QTest::newRow("rounded") << QByteArray("S") << true << 1.1 << 10.0 << 0.0001 << 5 << 1.101;
    // A point size of 0.01 with three digits: 110.25 + 30 * 0.01 = 110.55.
    QTest::newRow("yen") << QByteArray("L") << false << 110.25 << 30.0 << 0.01 << 3 << 110.55;
    // Digits coarser than a pip (or unknown) leave the rate as computed.
    QTest::newRow("digits 0, pip 0.0001") << QByteArray("S") << true << 1.1 << -20.0 << 0.0001 << 0 << 1.098;
    QTest::newRow("no pip size") << QByteArray("S") << true << 1.1 << 5.0 << 0.0 << 5 << 0.0;
    QTest::newRow("negative pip size") << QByteArray("S") << true << 1.1 << 5.0 << -0.0001 << 5 << 0.0;
    QTest::newRow("NaN pip size") << QByteArray("S") << true << 1.1 << 5.0 << nan << 5 << 0.0;
    QTest::newRow("infinite pips") << QByteArray("S") << true << 1.1 << inf << 0.0001 << 5 << 0.0;
    QTest::newRow("no market") << QByteArray("S") << true << 0.0 << 5.0 << 0.0001 << 5 << 0.0;
    // 0.0004 - 5 * 0.0001 = -0.0001, which is no price, so no rate is returned.
    QTest::newRow("below zero") << QByteArray("S") << true << 0.0004 << -5.0 << 0.0001 << 5 << 0.0;
    // Only S and L have a direction here; the trailing type yields no rate even with good numbers.
    QTest::newRow("trailing stop type") << QByteArray("ST") << true << 1.1 << 5.0 << 0.0001 << 5 << 0.0;
}

void TestTradeManager::pipMoveRate()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, buy);
    QFETCH(double, reference);
    QFETCH(double, pips);
    QFETCH(double, point);
    QFETCH(int, digits);
    QFETCH(double, expected);
    const std::optional<double> rate = TradeManager::pipMoveRate(type, buy, reference, pips, point, digits);
    // The table cannot hold an empty optional, so 0 stands for it; a returned rate of 0 would fail
    // this check as well.
    if (expected == 0) {
        QVERIFY(!rate);
    } else {
        // Must come before the dereferences below, as it leaves the test when there is no rate.
        QVERIFY(rate);
        // Prints 17 significant digits on failure, enough to tell any two doubles apart.
        QVERIFY2(qFuzzyCompare(*rate, expected), qPrintable(QString::number(*rate, 'g', 17)));
        // Applies only where the digits are at least as fine as a pip, so that rounding takes
        // place: five digits give 0.00001 <= 0.0001. The row with digits 0 is left out.
        if (digits > 0 && std::pow(10.0, -digits) <= point)
            QCOMPARE(*rate, expected); // exactly the decimal's double
    }
}

// Supplies main() with an application object, whose event loop the waits in Rig need. The moc file
// is included after it because the Q_OBJECT class is declared in this source, not in a header.
QTEST_MAIN(TestTradeManager)
#include "tst_trademanager.moc"
