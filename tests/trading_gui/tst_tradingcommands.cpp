// The trading commands behind the tables' menus: what each slot sends for the attributes an
// action carries, that missing, foreign or non-numeric attributes send nothing, and that every
// stop or limit they would send on the wrong side of the market waits for a Yes.

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

#include "broker/session/orderrequestmanager.h"
#include "trading_gui/tradingcommandactions.h"
#include "tradingrig.h"
#include "wrongsideanswers.h"

using namespace tradingrig;
using cxdata::trading::BuySell;

namespace {

// These rates make both outcomes possible. On offer 1 (bid 1.0997, ask 1.1003) T1 and T2 opened at
// 1.1, between the two, so a break-even stop is on the wrong side for both, while T5 opened at
// 1.099, under the bid. T3's amount of 15 makes partial closes need rounding. Offer 3 has a pip
// size of 0, and T4 opened exactly at its bid. Changing a number here shifts expected texts in
// several of the tables below.
const QVector<RowData> kBook{offer("1", "EUR/USD", 1.0997, 1.1003, 0.0001, 5),
                             offer("2", "SPX500", 4000.0, 4001.0, 0.1, 1, 2),
                             offer("3", "ZERO", 1.0, 1.0, 0.0, 5), account("A1"),
                             trade("T1", "1", "B", 1000, 1.1), trade("T2", "1", "S", 2000, 1.1),
                             trade("T3", "2", "B", 15, 4000.0), trade("T4", "3", "B", 1000, 1.0),
                             trade("T5", "1", "B", 1000, 1.099), order("O1", "LE"), order("O2", "SE", "2")};

using Properties = QVariantMap;
using Slot = void (TradingCommandActions::*)();

// A command's action as a menu hands it over: its data and properties, triggering the slot.
std::unique_ptr<QAction> commandAction(TradingCommandActions *commands, Slot slot, const QVariant &data,
                                       const Properties &properties)
{
    // Without a parent the unique_ptr is the sole owner, so a caller that only triggers the action
    // can let it die at the end of the statement.
    auto action = std::make_unique<QAction>(nullptr);
    action->setData(data);
    // A property keeps the type of its value: the text "half" under "percent" reaches the slot as
    // a text, not as a number, which is what the non-numeric rows depend on.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        action->setProperty(it.key().toLatin1().constData(), it.value());
    // Both objects live in the test's thread, so the connection is direct: trigger() returns only
    // after the slot has run, and the questions it asked can be checked right away.
    QObject::connect(action.get(), &QAction::triggered, commands, slot);
    return action;
}

// The texts a spy on refused heard, once that many came and the time for more has passed.
QStringList refusalsSaid(QSignalSpy &refused, int count)
{
    (void)QTest::qWaitFor([&] { return refused.count() >= count; }, 5000);
    // The wait above ends as soon as the count is reached, and its result is dropped because after
    // a timeout the caller's comparison fails and shows the texts that did come. These 50 ms give
    // one text too many the time to arrive; without them it would go unseen.
    QTest::qWait(50);
    QStringList texts;
    for (const QList<QVariant> &one : qAsConst(refused))
        texts << one.value(0).toString();
    return texts;
}

} // namespace

// QTest's columns and QFETCH carry values as meta-types, so the member pointer type has to be
// declared as one. The macro specialises a Qt template and must therefore stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Slot)

class tst_tradingcommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data": the table is filled first,
    // then the test runs once per row, with a rig of its own built in the body.
    void slotSends_data();
    void slotSends();
    void wrongSideRateWaitsForYes_data();
    void wrongSideRateWaitsForYes();
    void brokerRefusalIsSaid_data();
    void brokerRefusalIsSaid();
    void partlyRefusedCommandSaysWhatWasDone();
    void factories();
    void directCallSendsNothing();
    // Runs once after the last test. The count may take a moment to fall, so it is polled; an
    // object that some test left alive keeps it above 0 and fails the run here.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void tst_tradingcommands::slotSends_data()
{
    // Rows stream their cells in the order of these columns and with exactly these types, which is
    // why slots are wrapped in Slot(...) and data in QVariant(...). A column added here needs a
    // cell in each row.
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QStringList>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto close = &TradingCommandActions::closeTrade;
    const auto partial = &TradingCommandActions::closeTradePartial;
    const auto stopEntry = &TradingCommandActions::moveStopFromEntry;
    const auto limitMarket = &TradingCommandActions::moveLimitFromMarket;

    // T1 is a buy of 1000, so its close is a sell (5=S) of the whole amount that names the trade
    // (4=T1).
    QTest::newRow("close") << Slot(close) << QVariant() << Properties{{"tradeId", QByteArray("T1")}}
                           << QStringList{"1=CreateOrder 22=CM 2=A1 3=1 4=T1 6=i1000 5=S"};
    // T9 is not in the book, as when a trade closes while its menu is still open: the id is well
    // formed but finds nothing.
    QTest::newRow("close, trade gone") << Slot(close) << QVariant() << Properties{{"tradeId", QByteArray("T9")}}
                                       << QStringList{};
    // "percent" is a fraction: 0.1 of 15 is 1.5, and the amount sent is the whole number 2.
    QTest::newRow("partial 10% of 15 non-forex") << Slot(partial) << QVariant()
                                                 << Properties{{"tradeId", QByteArray("T3")}, {"percent", 0.1}}
                                                 << QStringList{"1=CreateOrder 22=CM 2=A1 3=2 4=T3 6=i2 5=S"};
    // The upper bound itself is allowed: 1.0 sends the full 15, while 1.5 further down sends
    // nothing.
    QTest::newRow("partial 100%") << Slot(partial) << QVariant()
                                  << Properties{{"tradeId", QByteArray("T3")}, {"percent", 1.0}}
                                  << QStringList{"1=CreateOrder 22=CM 2=A1 3=2 4=T3 6=i15 5=S"};
    QTest::newRow("partial not a number") << Slot(partial) << QVariant()
                                          << Properties{{"tradeId", QByteArray("T3")}, {"percent", "half"}}
                                          << QStringList{};
    // NaN is a valid double, so a check for being numeric lets it through, and it compares false
    // with any bound. It has to be turned down on its own account.
    QTest::newRow("partial NaN") << Slot(partial) << QVariant()
                                 << Properties{{"tradeId", QByteArray("T3")}, {"percent", nan}} << QStringList{};
    // More than the whole would open a position the other way.
    QTest::newRow("partial above 1") << Slot(partial) << QVariant()
                                     << Properties{{"tradeId", QByteArray("T3")}, {"percent", 1.5}} << QStringList{};
    // The close is by offer, not by trade: the inner request has 21=Y and carries neither a trade
    // id nor an amount. Offer 2 holds only the buy T3, so the batch has one sell in it.
    QTest::newRow("close all of an offer") << Slot(&TradingCommandActions::closeAllTradesByOfferId)
                                           << QVariant("2") << Properties{}
                                           << QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=2 5=S]"};
    // An empty id must not be taken as a wish to close the trades of all offers.
    QTest::newRow("close all, empty offer") << Slot(&TradingCommandActions::closeAllTradesByOfferId)
                                            << QVariant(QString()) << Properties{} << QStringList{};
    // T1 and T5 are both buys on offer 1, and a single sell request covers the two. The sell T2 on
    // the same offer must stay out of it.
    QTest::newRow("close all long") << Slot(&TradingCommandActions::closeAllTradesByTypeOfferId) << QVariant("1")
                                    << Properties{{"buySell", QVariant::fromValue(BuySell::Buy)}}
                                    << QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=S]"};
    // The mirror of the row above: only T2 is short on offer 1, so the batch holds one buy (5=B).
    QTest::newRow("close all short") << Slot(&TradingCommandActions::closeAllTradesByTypeOfferId) << QVariant("1")
                                     << Properties{{"buySell", QVariant::fromValue(BuySell::Sell)}}
                                     << QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=B]"};
    // T5 opened at 1.099, under the bid of 1.0997, so a stop at the entry is on the right side and
    // goes out without a question.
    QTest::newRow("break even of a winning buy") << Slot(&TradingCommandActions::breakEvenStop) << QVariant()
                                                 << Properties{{"tradeId", QByteArray("T5")}}
                                                 << QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T5 5=S 6=i1000 7=d1.099"};
    // For a buy the pips are added to the entry: 1.1 + (-5 x 0.0001) = 1.0995. That is under the
    // bid of 1.0997, so nothing is asked.
    QTest::newRow("stop 5 pips under a buy's entry") << Slot(stopEntry) << QVariant()
                                                     << Properties{{"tradeId", QByteArray("T1")}, {"pips", -5}}
                                                     << QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.0995"};
    // For a sell the sign turns round: 1.1 - (-5 x 0.0001) = 1.1005, above the ask of 1.1003. The
    // same -5 thus means the losing side of the entry for both directions.
    QTest::newRow("stop 5 pips over a sell's entry") << Slot(stopEntry) << QVariant()
                                                     << Properties{{"tradeId", QByteArray("T2")}, {"pips", -5}}
                                                     << QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T2 5=B 6=i2000 7=d1.1005"};
    // Counted from the ask and against the sign: 1.1003 + 10 x 0.0001 = 1.1013, which is above the
    // bid and so a valid limit for a buy.
    QTest::newRow("buy limit 10 over the ask") << Slot(limitMarket) << QVariant()
                                               << Properties{{"tradeId", QByteArray("T1")}, {"pips", -10}}
                                               << QStringList{"1=CreateOrder 22=L 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.1013"};
    // A sell's stop counts from the bid, 1.0997 + 10 x 0.0001 = 1.1007. It still clears the ask of
    // 1.1003, the price that decides whether the stop would close the trade at once.
    QTest::newRow("sell stop 10 over the bid") << Slot(&TradingCommandActions::moveStopFromMarket) << QVariant()
                                               << Properties{{"tradeId", QByteArray("T2")}, {"pips", -10}}
                                               << QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T2 5=B 6=i2000 7=d1.1007"};
    QTest::newRow("pips not a number") << Slot(stopEntry) << QVariant()
                                       << Properties{{"tradeId", QByteArray("T1")}, {"pips", "five"}} << QStringList{};
    // Infinity converts to a double without an error, yet the rate computed from it would be
    // infinite as well.
    QTest::newRow("pips infinite") << Slot(stopEntry) << QVariant()
                                   << Properties{{"tradeId", QByteArray("T1")}, {"pips", inf}} << QStringList{};
    // T4 is on the offer whose pip size is 0. Five such pips are no distance at all and would put
    // the stop on the entry, so the command sends nothing.
    QTest::newRow("pip size 0") << Slot(stopEntry) << QVariant()
                                << Properties{{"tradeId", QByteArray("T4")}, {"pips", -5}} << QStringList{};
    QTest::newRow("delete order") << Slot(&TradingCommandActions::deleteOrder) << QVariant()
                                  << Properties{{"orderId", "O1"}, {"accountId", "A1"}}
                                  << QStringList{"1=DeleteOrder 14=O1 2=A1"};
    // The request names the order and its account (14 and 2 in the row for deleting an order), so
    // the order id alone is not enough, even though O1 is in the book.
    QTest::newRow("delete order without account") << Slot(&TradingCommandActions::deleteOrder) << QVariant()
                                                  << Properties{{"orderId", "O1"}} << QStringList{};
    // O2 is on offer 2 and is deleted; O1 belongs to EUR/USD and must be left alone.
    QTest::newRow("delete orders of an offer") << Slot(&TradingCommandActions::deleteAllOrdersOfferId)
                                               << QVariant("2") << Properties{}
                                               << QStringList{"1=DeleteOrder 14=O2 2=A1"};
}

void tst_tradingcommands::slotSends()
{
    QFETCH(Slot, slot);
    QFETCH(QVariant, data);
    QFETCH(Properties, properties);
    QFETCH(QStringList, expected);
    Rig rig(kBook);
    WrongSideAnswers answers;
    // Declared after the rig because it is given a bare pointer to the rig's facade: locals are
    // destroyed in reverse order, so the commands go first.
    TradingCommandActions commands(rig.facade.get(), nullptr);
    // The action is a temporary and is gone after this statement, while the request may still be
    // on its way. The slot therefore has to take what it needs from the action before it returns.
    commandAction(&commands, slot, data, properties)->trigger();
    QCOMPARE(rig.commands(expected.size()), expected);
    if (!expected.isEmpty())
        QCOMPARE(rig.commands(0), expected); // and nothing more
    // The rates in this table are on the right side of the market, so a question here means that
    // the side check is too strict.
    QCOMPARE(answers.takeQuestions(), QStringList());
}

// Bid 1.0997, ask 1.1003: a buy's stop above the bid (its limit under it), a sell's stop under
// the ask (its limit above it), or any of them at that price, would close the trade at once,
// whichever command sends it.
void tst_tradingcommands::wrongSideRateWaitsForYes_data()
{
    // "question" holds only the beginning of the text asked, so some rows stop before the market
    // price. The cells written as plain literals are stored as QString.
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("sentOnYes");
    const auto breakEven = &TradingCommandActions::breakEvenStop;
    // T1 is a buy at 1.1 and the bid is 1.0997: the stop would be 3 pips over the price at which
    // the trade closes.
    QTest::newRow("break even of a losing buy")
        << Slot(breakEven) << Properties{{"tradeId", QByteArray("T1")}}
        << "The stop 1.10000 is above the bid 1.09970" << "1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.1";
    // T2 is a sell, which closes at the ask: 1.1 is under 1.1003. The question therefore names the
    // ask where the buy's names the bid.
    QTest::newRow("break even of a losing sell")
        << Slot(breakEven) << Properties{{"tradeId", QByteArray("T2")}}
        << "The stop 1.10000 is below the ask 1.10030" << "1=CreateOrder 22=S 2=A1 3=1 4=T2 5=B 6=i2000 7=d1.1";
    // The bid back at the open rate: the stop would close the trade at once.
    QTest::newRow("break even of a buy at the bid")
        << Slot(breakEven) << Properties{{"tradeId", QByteArray("T4")}}
        << "The stop 1.00000 is at the bid 1.00000" << "1=CreateOrder 22=S 2=A1 3=3 4=T4 5=S 6=i1000 7=d1";
    // 1.1 + 5 x 0.0001 = 1.1005, over the bid. With -5 the same slot sends without asking.
    QTest::newRow("stop 5 pips over a buy's entry, by pips")
        << Slot(&TradingCommandActions::moveStopFromEntry) << Properties{{"tradeId", QByteArray("T1")}, {"pips", 5}}
        << "The stop 1.10050 is above the bid" << "1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.1005";
    // 1.1003 - 10 x 0.0001 = 1.0993. A limit under the bid of 1.0997 would be met as soon as it is
    // placed.
    QTest::newRow("buy limit 10 pips under the ask, by pips")
        << Slot(&TradingCommandActions::moveLimitFromMarket) << Properties{{"tradeId", QByteArray("T1")}, {"pips", 10}}
        << "The limit 1.09930 is below the bid" << "1=CreateOrder 22=L 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.0993";
    // The action carries a finished rate besides its pips. The side check applies to that rate
    // too: 1.101 is over the bid, so the stop waits for a Yes and is then sent as 1.101.
    QTest::newRow("buy stop at the rate of its label")
        << Slot(&TradingCommandActions::moveStopFromMarket)
        << Properties{{"tradeId", QByteArray("T1")}, {"pips", 7}, {"rate", 1.101}}
        << "The stop 1.10100 is above the bid" << "1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.101";
    // A sell's limit belongs under the ask; 1.101 is over 1.1003, so the trade would close at
    // once.
    QTest::newRow("sell limit at the rate of its label")
        << Slot(&TradingCommandActions::moveLimitFromEntry)
        << Properties{{"tradeId", QByteArray("T2")}, {"pips", -10}, {"rate", 1.101}}
        << "The limit 1.10100 is above the ask" << "1=CreateOrder 22=L 2=A1 3=1 4=T2 5=B 6=i2000 7=d1.101";
}

void tst_tradingcommands::wrongSideRateWaitsForYes()
{
    QFETCH(Slot, slot);
    QFETCH(Properties, properties);
    QFETCH(QString, question);
    QFETCH(QString, sentOnYes);
    Rig rig(kBook);
    WrongSideAnswers answers;
    TradingCommandActions commands(rig.facade.get(), nullptr);
    // Kept in a variable, unlike in slotSends(), because the same action is triggered twice.
    const std::unique_ptr<QAction> action = commandAction(&commands, slot, QVariant(), properties);

    action->trigger(); // No, the default
    QCOMPARE(rig.commands(0), QStringList());
    QStringList asked = answers.takeQuestions();
    // A failed comparison leaves the test here, so first() below is not reached on an empty list.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(question), qPrintable(asked.first()));

    // The answer has to be set before the trigger, since the question is asked and answered inside
    // it. The slot asks afresh: the earlier No is not remembered.
    answers.answer(true);
    action->trigger();
    QCOMPARE(answers.takeQuestions().size(), 1);
    QCOMPARE(rig.commands(1), QStringList{sentOnYes});
}

void tst_tradingcommands::brokerRefusalIsSaid_data()
{
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<Properties>("properties");
    // "sent" counts messages to the broker and "said" lists the texts shown. They differ for a
    // batch, which leaves as one message and is answered for each request inside it.
    QTest::addColumn<int>("sent");
    QTest::addColumn<QStringList>("said");

    const auto refused = [](const char *what) {
        return QString::fromLatin1(what) + " refused by the broker: Dealer away";
    };
    QTest::newRow("close") << Slot(&TradingCommandActions::closeTrade) << QVariant()
                           << Properties{{"tradeId", QByteArray("T1")}} << 1
                           << QStringList{refused("Close of trade T1, Sell 1000 EUR/USD")};
    // 0.5 of 15 is 7.5 and becomes 8, and the text names the rounded amount that was sent rather
    // than the fraction.
    QTest::newRow("partial") << Slot(&TradingCommandActions::closeTradePartial) << QVariant()
                             << Properties{{"tradeId", QByteArray("T3")}, {"percent", 0.5}} << 1
                             << QStringList{refused("Close of trade T3, Sell 8 SPX500")};
    QTest::newRow("close all of an offer") << Slot(&TradingCommandActions::closeAllTradesByOfferId) << QVariant("2")
                                           << Properties{} << 1
                                           << QStringList{refused("Close of the net position, Sell SPX500")};
    // One batch, answered per offer and side: a long and a short of EUR/USD, each named.
    QTest::newRow("close all of an offer, both sides")
        << Slot(&TradingCommandActions::closeAllTradesByOfferId) << QVariant("1") << Properties{} << 1
        << QStringList{refused("Close of the net position, Sell EUR/USD"),
                       refused("Close of the net position, Buy EUR/USD")};
    // T5 and not T1: T1's break-even stop would raise the wrong-side question, and this test
    // expects none.
    QTest::newRow("break even") << Slot(&TradingCommandActions::breakEvenStop) << QVariant()
                                << Properties{{"tradeId", QByteArray("T5")}} << 1
                                << QStringList{refused("Stop of trade T5 on EUR/USD at 1.099")};
    QTest::newRow("stop from entry") << Slot(&TradingCommandActions::moveStopFromEntry) << QVariant()
                                     << Properties{{"tradeId", QByteArray("T1")}, {"pips", -5}} << 1
                                     << QStringList{refused("Stop of trade T1 on EUR/USD at 1.0995")};
    QTest::newRow("delete order") << Slot(&TradingCommandActions::deleteOrder) << QVariant()
                                  << Properties{{"orderId", "O1"}, {"accountId", "A1"}} << 1
                                  << QStringList{refused("Deletion of order O1 (EUR/USD)")};
    QTest::newRow("delete all orders") << Slot(&TradingCommandActions::deleteAllOrders) << QVariant() << Properties{}
                                       << 2
                                       << QStringList{refused("Deletion of order O1 (EUR/USD)"),
                                                      refused("Deletion of order O2 (SPX500)")};
    // The batch's four closes (one per offer and side held, answered each on its own) and the
    // two entry orders: each refusal is said, naming what it refused.
    QTest::newRow("flatten") << Slot(&TradingCommandActions::flattenEverything) << QVariant() << Properties{} << 3
                             << QStringList{refused("Close of the net position, Sell EUR/USD"),
                                            refused("Close of the net position, Buy EUR/USD"),
                                            refused("Close of the net position, Sell SPX500"),
                                            refused("Close of the net position, Sell ZERO"),
                                            refused("Deletion of order O1 (EUR/USD)"),
                                            refused("Deletion of order O2 (SPX500)")};
}

// The broker answers a command's requests after the menu has gone: its refusal of each comes
// back as the text the table shows, naming the refused order as the log does, and only for the
// requests this object sent.
void tst_tradingcommands::brokerRefusalIsSaid()
{
    QFETCH(Slot, slot);
    QFETCH(QVariant, data);
    QFETCH(Properties, properties);
    QFETCH(int, sent);
    QFETCH(QStringList, said);
    Rig rig(kBook);
    WrongSideAnswers answers;
    TradingCommandActions commands(rig.facade.get(), nullptr);
    // Both spies must exist before the trigger, as a spy records only what is emitted after its
    // creation.
    QSignalSpy left(&commands, &TradingCommandActions::sent);
    QSignalSpy refused(&commands, &TradingCommandActions::refused);
    // Set before any request goes out, so that the foreign order below is refused as well.
    rig.backend->setReply(ScriptedBackend::Reply::Fail, "Dealer away");
    // Another window's order, refused as well, is not this table's to say.
    rig.facade->orderRequestManager()->createTrueMarketOrder("1", "A1", 1000, BuySell::Buy);
    commandAction(&commands, slot, data, properties)->trigger();

    // One signal per command, not per message: flatten sends three messages and still counts once.
    QCOMPARE(left.count(), 1);
    // The extra one is the other window's order. Its refusal would show up as a surplus text in
    // the next comparison.
    QCOMPARE(rig.commands(sent + 1).size(), sent + 1);
    QCOMPARE(refusalsSaid(refused, said.size()), said);
    QCOMPARE(answers.takeQuestions(), QStringList());
}

// A flatten whose closes the broker refuses while it deletes the entry orders: the trader reads
// which positions are still open and that the orders are gone, not a bare refusal.
void tst_tradingcommands::partlyRefusedCommandSaysWhatWasDone()
{
    Rig rig(kBook);
    TradingCommandActions commands(rig.facade.get(), nullptr);
    QSignalSpy refused(&commands, &TradingCommandActions::refused);
    rig.backend->setReply(ScriptedBackend::Reply::Fail, "Flatten refused by desk");
    // The reply for this one command takes precedence over the general Fail, which leaves the
    // closes refused and the deletions done.
    rig.backend->setReplyFor("DeleteOrder", ScriptedBackend::Reply::Complete);
    commands.createFlattenEverythingAction(&commands)->trigger();
    QCOMPARE(rig.commands(3).size(), 3);
    const QString desk = QStringLiteral(" refused by the broker: Flatten refused by desk");
    // Four closes for five trades: EUR/USD is held both ways, and SPX500 and ZERO only long. What
    // succeeded is gathered into a single closing text.
    const QStringList said{QStringLiteral("Close of the net position, Sell EUR/USD") + desk,
                           QStringLiteral("Close of the net position, Buy EUR/USD") + desk,
                           QStringLiteral("Close of the net position, Sell SPX500") + desk,
                           QStringLiteral("Close of the net position, Sell ZERO") + desk,
                           QStringLiteral("Done: Deletion of order O1 (EUR/USD); Deletion of order O2 (SPX500).")};
    QCOMPARE(refusalsSaid(refused, said.size()), said);

    // Wholly done or wholly refused, nothing more is said.
    refused.clear();
    // Deletions already complete, so with this the whole command succeeds.
    rig.backend->setReply(ScriptedBackend::Reply::Complete);
    commands.createFlattenEverythingAction(&commands)->trigger();
    // The count runs on from the first flatten: three messages then and three now, each time one
    // batch and two deletions.
    QCOMPARE(rig.commands(6).size(), 6);
    // No text is expected, so there is nothing to wait for; checking at once could pass before a
    // wrong text had arrived.
    QTest::qWait(50);
    QCOMPARE(refused.count(), 0);
}

void tst_tradingcommands::factories()
{
    Rig rig(kBook);
    TradingCommandActions commands(rig.facade.get(), nullptr);
    QObject parent;
    // Without an offer id no action is made, so whoever builds a menu must be ready for a null
    // pointer.
    QVERIFY(!commands.createCloseAllTradesAction(&parent, QString(), QString()));
    QVERIFY(!commands.createCloseAllTradesBySideAction(&parent, QString(), QString(), BuySell::Buy));

    // An offer the offers do not know still carries its id.
    QAction *all = commands.createCloseAllTradesAction(&parent, QString(), "2");
    // The two spaces are right: the unknown offer's empty name stands between them.
    QCOMPARE(all->text(), QStringLiteral("Close All  Trades"));
    QCOMPARE(all->parent(), &parent);
    QCOMPARE(commands.createCloseAllTradesBySideAction(&parent, "EUR/USD", "1", BuySell::Buy)->text(),
             QStringLiteral("Close All EUR/USD Long"));
    QAction *shortSide = commands.createCloseAllTradesBySideAction(&parent, "EUR/USD", "1", BuySell::Sell);
    QCOMPARE(shortSide->text(), QStringLiteral("Close All EUR/USD Short"));
    // The side travels as a property holding a BuySell value, the form in which the close-all rows
    // of slotSends() hand it to the slot.
    QCOMPARE(shortSide->property("buySell").value<BuySell>(), BuySell::Sell);

    QAction *flatten = commands.createFlattenEverythingAction(&parent);
    QCOMPARE(flatten->text(), QStringLiteral("Flatten Everything"));
    all->trigger();
    shortSide->trigger();
    flatten->trigger();
    // Five messages from three triggers: one batch for each of the first two, then flatten's batch
    // of four closes and its two deletions. The parentheses keep the macro from splitting the list
    // at its commas.
    QCOMPARE(rig.commands(5), (QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=2 5=S]",
                                           "1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=B]",
                                           "1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=S] "
                                           "[1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=B] "
                                           "[1=CreateOrder 21=Y 22=CM 2=A1 3=2 5=S] "
                                           "[1=CreateOrder 21=Y 22=CM 2=A1 3=3 5=S]",
                                           "1=DeleteOrder 14=O1 2=A1", "1=DeleteOrder 14=O2 2=A1"}));
}

void tst_tradingcommands::directCallSendsNothing()
{
    Rig rig(kBook);
    TradingCommandActions commands(rig.facade.get(), nullptr);
    // Called as plain methods, these slots have no triggering action to read a trade or an offer
    // from. They must return quietly, without a crash or a request.
    commands.closeTrade();
    commands.moveStopFromEntry();
    commands.deleteAllOrdersOfferId();
    QCOMPARE(rig.commands(0), QStringList{});
}

// Defines main(), so this test is a program of its own. The class with Q_OBJECT is in a .cpp, so
// its moc output has to be included after it.
QTEST_MAIN(tst_tradingcommands)
#include "tst_tradingcommands.moc"
