// The application and order script objects against the scripted broker: what each order
// command sends (as the backend recorded it), the offer lookup, refused sides, refused rates
// and amounts (thrown back at the script), the debug prelude, and when "Order" and the seven
// table globals appear in an engine.

#include <QJSEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "broker/session/offertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "scriptedbroker.h"
#include "scripting/scriptorvaneobject.h"

namespace {

// Both tests of the globals loop over these names and add "Order" at the point of use, because the
// order object is checked for replacement separately. A table whose name is not in this list would
// go unchecked there.
const QStringList kTables{"AccountTable", "ClosedTradeTable", "MessageTable", "OfferTable",
                          "OrderTable",   "SummaryTable",     "TradeTable"};

} // namespace

// The order tests share one shape: a ScriptedBroker is logged in, an engine gets its globals from
// the broker's facade, a script is evaluated, and both the script's result and the recorded
// commands are compared. Each test function has its own broker and engine, so no command is left
// over from an earlier row. The broker is declared before the engine, so the engine and the
// globals in it are destroyed first, while the facade still exists.
class tst_ScriptObjects : public QObject
{
    Q_OBJECT

private slots:
    void orderCommands_data();
    void orderCommands();
    void sideOtherThanBuyOrSellSendsNothing_data();
    void sideOtherThanBuyOrSellSendsNothing();
    void refusedOrderThrowsAndSendsNothing_data();
    void refusedOrderThrowsAndSendsNothing();
    void wholeBeforeInteger_data();
    void wholeBeforeInteger();
    void globalsAppearWhenTablesLoad();
    void globalsAtOnceWhenTablesAreLoaded();
    void debugPreludeEmitsTheText();
    // Runs after the last test function, so an object left alive by an earlier test fails here.
    // The count is polled rather than read once, which gives releases that need the event loop
    // time to happen.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

// The second column is the whole command as text, so the order of the fields counts as much as
// their values. An amount of 10000 appears as i10000 and a rate of 1.1 as d1.1, which also pins
// the type each value is sent with.
void tst_ScriptObjects::orderCommands_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("sent");

    // The account comes from the table object rather than from a literal, and arrives as A1. A
    // stop and limit of 0 mean none: fields 8 and 9 are left out instead of being sent as 0.
    QTest::newRow("market, no stop or limit")
        << "Order.createTrueMarketOrder('AUD/USD', AccountTable.accounts[0], 10000, 'B', 0, 0)"
        << "1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i10000";
    QTest::newRow("market with rates and time in force")
        << "Order.createTrueMarketOrder('EUR/USD', 'A2', 1000, 'S', 1.1, 1.3, 'IOC')"
        << "1=CreateOrder 22=OM 2=A2 3=23 5=S 6=i1000 8=d1.1 9=d1.3 12=IOC";
    // The offsets keep their sign: -25 goes out as d-25 and 50 as d50. They are sent as doubles
    // although the call accepts whole pips only.
    QTest::newRow("pegged")
        << "Order.createTrueMarketOrderPegged('AUD/USD', 'A1', 10000, 'B', -25, 50)"
        << "1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i10000 17=M 15=d-25 18=O 16=d50";
    // No offer matches XAU/ABC, so the text itself goes into field 3, where AUD/USD would become
    // 22. The amount of 1 passes because there are no trading settings to hold it against.
    QTest::newRow("unknown symbol is its own offer id")
        << "Order.createTrueMarketOrder('XAU/ABC', 'A1', 1, 'S', 0, 0)"
        << "1=CreateOrder 22=OM 2=A1 3=XAU/ABC 5=S 6=i1";
    // Lower case finds no offer, so this takes the same path as an unknown symbol: field 3 holds
    // the text as typed, not 22.
    QTest::newRow("instrument lookup is case-sensitive")
        << "Order.createTrueMarketOrder('aud/usd', 'A1', 1, 'B', 0, 0)"
        << "1=CreateOrder 22=OM 2=A1 3=aud/usd 5=B 6=i1";
    QTest::newRow("market close")
        << "Order.createMarketCloseOrder('AUD/USD', 'A1', 'T1', 1000, 1.25, 'B')"
        << "1=CreateOrder 22=C 2=A1 3=22 4=T1 5=B 6=i1000 7=d1.25";
    QTest::newRow("stop limit")
        << "Order.createStopLimitOrder('AUD/USD', 'A1', 'T1', 1000, 1.25, 'S', 'S')"
        << "1=CreateOrder 22=S 2=A1 3=22 4=T1 5=S 6=i1000 7=d1.25";
    // The script gives the amount before the rate, but the command carries the rate (7) before the
    // amount (6).
    QTest::newRow("edit") << "Order.editOrder('O1', 'A1', 2000, 1.3)" << "1=EditOrder 14=O1 2=A1 7=d1.3 6=i2000";
    QTest::newRow("entry, time in force before the rates")
        << "Order.createEntryLimitStopOrder('AUD/USD', 'A1', 1000, 1.2, 'S', 'SE', 1.3, 1.1, 'GTC')"
        << "1=CreateOrder 22=SE 2=A1 3=22 5=S 7=d1.2 6=i1000 12=GTC 8=d1.3 9=d1.1";
    // Without a time in force field 12 is missing altogether, and the two zero rates again leave
    // out 8 and 9.
    QTest::newRow("entry, short form") << "Order.createEntryLimitStopOrder('AUD/USD', 'A1', 1000, 1.2, 'B', 'LE', 0, 0)"
                                       << "1=CreateOrder 22=LE 2=A1 3=22 5=B 7=d1.2 6=i1000";
    QTest::newRow("delete") << "Order.deleteOrder('O1', 'A1')" << "1=DeleteOrder 14=O1 2=A1";
    // The stop of 1.0 is sent as d1, while the limit of 0 is left out. The time in force is the
    // last argument but goes ahead of the amount in the command.
    QTest::newRow("range") << "Order.createRangeOrder('AUD/USD', 'A1', 1000, 1.1, 1.2, 'S', 1.0, 0, 'IOC')"
                           << "1=CreateOrder 22=OR 2=A1 3=22 5=S 23=d1.1 24=d1.2 8=d1 12=IOC 6=i1000";
    QTest::newRow("range close") << "Order.createRangeCloseOrder('AUD/USD', 'A1', 'T1', 1000, 1.1, 1.2, 'B')"
                                 << "1=CreateOrder 22=CR 2=A1 3=22 4=T1 5=B 6=i1000 23=d1.1 24=d1.2";
    QTest::newRow("true market close") << "Order.createTrueMarketCloseOrder('AUD/USD', 'A1', 'T1', 1000, 'S')"
                                       << "1=CreateOrder 22=CM 2=A1 3=22 4=T1 6=i1000 5=S";
    // 2^31 - 1 is the largest value a signed 32-bit integer holds. The symbol has no offer on
    // purpose: for EUR/USD the broker's maximum of 50,000,000 would refuse the amount first and
    // the integer limit would not be reached.
    QTest::newRow("largest whole amount, bounds unknown")
        << "Order.createTrueMarketOrder('XAU/ABC', 'A1', Math.pow(2, 31) - 1, 'S', 0, 0)"
        << "1=CreateOrder 22=OM 2=A1 3=XAU/ABC 5=S 6=i2147483647";
}

void tst_ScriptObjects::orderCommands()
{
    QFETCH(QString, script);
    QFETCH(QString, sent);
    ScriptedBroker rig;
    // The login has to come before the globals are installed and the script runs, because "Order"
    // does not exist in an engine until the tables are loaded.
    rig.login();
    QJSEngine engine;
    installApplicationGlobals(&engine, rig.facade.get());

    const QJSValue result = engine.evaluate(script);
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    // An order call returns nothing to the script, so success shows only as the absence of an
    // error and in the recorded command.
    QVERIFY(result.isUndefined());
    // Comparing the whole list also catches a call that sends its order twice or sends something
    // else along with it.
    QCOMPARE(rig.commands(1), QStringList{sent});
}

// The amounts and rates here are ones the broker's settings accept, which leaves the side as the
// only cause of a refusal. Sides are neither trimmed nor changed in case: ' S' and 'b' are refused
// just like 'buy' and the empty text.
void tst_ScriptObjects::sideOtherThanBuyOrSellSendsNothing_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("buy") << "Order.createTrueMarketOrder('AUD/USD', 'A1', 10000, 'buy', 0, 0)";
    QTest::newRow("lower case b") << "Order.createTrueMarketOrderPegged('AUD/USD', 'A1', 10000, 'b', -25, 50)";
    QTest::newRow("empty") << "Order.createRangeOrder('AUD/USD', 'A1', 1000, 1.1, 1.2, '', 0, 0)";
    QTest::newRow("close with blank") << "Order.createTrueMarketCloseOrder('AUD/USD', 'A1', 'T1', 1000, ' S')";
}

void tst_ScriptObjects::sideOtherThanBuyOrSellSendsNothing()
{
    QFETCH(QString, script);
    ScriptedBroker rig;
    rig.login();
    QJSEngine engine;
    installApplicationGlobals(&engine, rig.facade.get());

    // The text after the call is the script's value if the call returns normally. Getting an error
    // instead proves that the call threw and the script stopped there.
    const QJSValue result = engine.evaluate(script + QStringLiteral("; 'went on'"));
    QVERIFY(result.isError());
    // A wrong side is a TypeError, a mistake in the argument itself, whereas a refused rate or
    // amount arrives as a plain Error starting with "Order: ".
    QCOMPARE(result.errorType(), QJSValue::TypeError);
    QVERIFY2(result.toString().contains(QLatin1String("\"B\" or \"S\"")), qPrintable(result.toString()));
    QCOMPARE(rig.commands(0), QStringList());
}

// The reason column need only be a part of the message, so some rows give just the piece that
// tells one refusal from another.
void tst_ScriptObjects::refusedOrderThrowsAndSendsNothing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    QTest::newRow("NaN rate") << "Order.editOrder('O1', 'A1', 1000, NaN)" << "invalid rate: nan is not a finite number";
    // A text that is no number becomes NaN on its way to the rate parameter, so it ends in the
    // same refusal as the row above.
    QTest::newRow("text rate") << "Order.editOrder('O1', 'A1', 1000, 'abc')" << "is not a finite number";
    QTest::newRow("infinite stop") << "Order.createEntryLimitStopOrder('AUD/USD', 'A1', 1000, 1.2, 'B', 'LE', Infinity, 0, 'GTC')"
                                   << "invalid stop rate: inf is not a finite number";
    QTest::newRow("negative amount") << "Order.createTrueMarketOrderPegged('EUR/USD', 'A1', -5000, 'B', 0, 0)"
                                     << "The amount -5,000 is not above 0. Nothing was sent.";
    // 60,000,000 is whole, fits an integer and is a multiple of 1,000, so the maximum is the only
    // rule left to refuse it.
    QTest::newRow("above the broker's maximum")
        << "Order.createTrueMarketOrderPegged('EUR/USD', 'A1', 60000000, 'B', 0, 0)"
        << "The amount 60,000,000 is above the broker's maximum of 50,000,000";
    QTest::newRow("entry below the minimum") << "Order.createEntryLimitStopOrder('AUD/USD', 'A2', 500, 0.7, 'B', 'LE', 0, 0)"
                                             << "The amount 500 is below the broker's minimum of 1,000";
    // 1500 leaves a remainder of 500 over the base unit of 1,000.
    QTest::newRow("range off the base unit") << "Order.createRangeOrder('EUR/USD', 'A1', 1500, 0.69, 0.71, 'S', 0, 0)"
                                             << "not a multiple of the broker's base unit of 1,000";
    QTest::newRow("close of nothing") << "Order.createTrueMarketCloseOrder('AUD/USD', 'A1', 'T1', 0, 'S')"
                                      << "The amount 0 is not above 0.";
}

// An order the builder refuses (a rate that is no finite number, an amount outside the broker's
// trading settings) never reaches the broker, and the script learns why: the call throws, and
// nothing after it in the script runs.
void tst_ScriptObjects::refusedOrderThrowsAndSendsNothing()
{
    QFETCH(QString, script);
    QFETCH(QString, reason);
    ScriptedBroker rig;
    rig.login();
    QJSEngine engine;
    installApplicationGlobals(&engine, rig.facade.get());
    // The spy has to exist before the script runs, since the refusal is signalled during the call.
    QSignalSpy refused(rig.facade.get(), &QForexConnect::orderRequestError);

    const QJSValue result = engine.evaluate(script + QStringLiteral("; 'went on'"));
    QVERIFY2(result.isError(), qPrintable(result.toString()));
    // The engine puts "Error: " in front of the thrown message, so the message itself begins with
    // "Order: ".
    QVERIFY2(result.toString().startsWith(QLatin1String("Error: Order: ")), qPrintable(result.toString()));
    QVERIFY2(result.toString().contains(reason), qPrintable(result.toString()));
    // A refusal is reported twice over, once by this signal and once as the script's exception.
    // Exactly one signal is expected for one call.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(rig.commands(0), QStringList());
}

void tst_ScriptObjects::wholeBeforeInteger_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    // The common end of the messages for amounts above 2^31 - 1; the rows add the amount as the
    // message prints it, with grouped digits.
    const QString tooLarge = QStringLiteral("is more than an order can carry. Nothing was sent.");
    // One more than the largest amount orderCommands sends, so the two rows together fix the limit
    // exactly.
    QTest::newRow("2^31") << "Order.createTrueMarketOrder('AUD/USD', 'A1', Math.pow(2, 31), 'B', 0, 0)"
                          << "The amount 2,147,483,648 " + tooLarge;
    // Modulo 2^32 this is 1000, an amount the broker accepts for AUD/USD. Taken as an int it would
    // go out as a valid order for 1,000 units.
    QTest::newRow("2^32 + 1000")
        << "Order.createTrueMarketOrderPegged('AUD/USD', 'A1', Math.pow(2, 32) + 1000, 'B', 0, 0)"
        << "The amount 4,294,968,296 " + tooLarge;
    // This one also wraps to 1000, from below. The message shows that the sign is judged on the
    // unwrapped value.
    QTest::newRow("1000 - 2^32")
        << "Order.createRangeOrder('AUD/USD', 'A1', 1000 - Math.pow(2, 32), 1.1, 1.2, 'S', 0, 0)"
        << "The amount -4,294,966,296 is not above 0. Nothing was sent.";
    // The message must spell out all the digits; an exponent such as 1e+20 would fail the
    // comparison.
    QTest::newRow("1e20") << "Order.createEntryLimitStopOrder('AUD/USD', 'A1', 1e20, 1.2, 'B', 'LE', 0, 0)"
                          << "The amount 100,000,000,000,000,000,000 " + tooLarge;
    // Negative zero counts as zero, and the message shows it without a sign.
    QTest::newRow("-0") << "Order.createTrueMarketOrder('AUD/USD', 'A1', -0, 'B', 0, 0)"
                        << "The amount 0 is not above 0. Nothing was sent.";
    QTest::newRow("NaN") << "Order.editOrder('O1', 'A1', NaN, 1.3)" << "The amount is not a number. Nothing was sent.";
    QTest::newRow("text") << "Order.createMarketCloseOrder('AUD/USD', 'A1', 'T1', 'lots', 1.25, 'B')"
                          << "The amount is not a number. Nothing was sent.";
    // An infinite amount gets the same words as NaN, unlike an infinite rate, whose message names
    // inf.
    QTest::newRow("Infinity") << "Order.createTrueMarketCloseOrder('AUD/USD', 'A1', 'T1', Infinity, 'S')"
                              << "The amount is not a number. Nothing was sent.";
    // Cutting off the fraction would send 1000, an acceptable amount that the script did not ask
    // for.
    QTest::newRow("1000.5") << "Order.createStopLimitOrder('AUD/USD', 'A1', 'T1', 1000.5, 1.25, 'S', 'S')"
                            << "The amount 1,000.5 is not a whole number of units. Nothing was sent.";
    QTest::newRow("2^32 + 1000 to close")
        << "Order.createRangeCloseOrder('AUD/USD', 'A1', 'T1', Math.pow(2, 32) + 1000, 1.1, 1.2, 'B')"
        << "The amount 4,294,968,296 " + tooLarge;
    // A peg's pips would wrap the same way: 2^32 - 25 pips would go out as a stop of -25.
    QTest::newRow("stop peg 2^32 - 25")
        << "Order.createTrueMarketOrderPegged('AUD/USD', 'A1', 1000, 'B', Math.pow(2, 32) - 25, 50)"
        << "The stop peg of 4,294,967,271 pips is not a whole number of pips an order can carry. Nothing was sent.";
    // The stop of -25 is good, so the refusal shows that the limit peg is checked on its own.
    QTest::newRow("limit peg NaN") << "Order.createTrueMarketOrderPegged('AUD/USD', 'A1', 1000, 'B', -25, NaN)"
                                   << "The limit peg is not a number. Nothing was sent.";
    QTest::newRow("stop peg 2.5") << "Order.createTrueMarketOrderPegged('AUD/USD', 'A1', 1000, 'B', 2.5, 0, 'IOC')"
                                  << "The stop peg of 2.5 pips is not a whole number of pips an order can carry. "
                                     "Nothing was sent.";
}

// A script's amount (and a peg's pips) is a number, a double: taken as an int by the engine it
// would wrap modulo 2^32 and pass the broker's bounds as another amount, or lose its fraction.
// Every order call refuses what is no whole number before anything is converted, and says why.
void tst_ScriptObjects::wholeBeforeInteger()
{
    QFETCH(QString, script);
    QFETCH(QString, reason);
    ScriptedBroker rig;
    rig.login();
    QJSEngine engine;
    installApplicationGlobals(&engine, rig.facade.get());

    const QJSValue result = engine.evaluate(script + QStringLiteral("; 'went on'"));
    QVERIFY2(result.isError(), qPrintable(result.toString()));
    // The whole message is compared here, so a change of wording or of number grouping has to be
    // made in the rows as well.
    QCOMPARE(result.toString(), QStringLiteral("Error: Order: ") + reason);
    QCOMPARE(rig.commands(0), QStringList());
}

void tst_ScriptObjects::globalsAppearWhenTablesLoad()
{
    ScriptedBroker rig;
    QJSEngine engine;
    // Installed before the login on purpose: the application object and debug are there at once,
    // and the rest must follow when the tables load.
    installApplicationGlobals(&engine, rig.facade.get());
    QCOMPARE(engine.evaluate("typeof Orvane + ' ' + typeof debug").toString(), QStringLiteral("object function"));
    QCOMPARE(engine.evaluate("typeof Order").toString(), QStringLiteral("undefined"));
    const QJSValue early = engine.evaluate("Order.deleteOrder('O1', 'A1')");
    // A ReferenceError means the name is not defined at all. A global set to null or undefined
    // would give a TypeError at the method call instead.
    QCOMPARE(early.errorType(), QJSValue::ReferenceError);

    rig.login();
    for (const QString &name : kTables + QStringList{"Order"})
        QVERIFY2(engine.globalObject().property(name).isQObject(), qPrintable(name));
    QCOMPARE(engine.evaluate("AccountTable.accounts.join(',')").toString(), QStringLiteral("A1,A2"));
    // The row number is passed straight to the other lookups and not compared, so the test does
    // not depend on the order of the offers.
    QCOMPARE(engine.evaluate("var row = OfferTable.findRowByInstrument('EUR/USD'); "
                             "OfferTable.instrument(row) + ' ' + OfferTable.offerId(row) + ' ' + OfferTable.ask(row)")
                 .toString(),
             QStringLiteral("EUR/USD 23 0.7002"));

    // A later load (after a reconnection) puts a fresh order object in place.
    const QObject *first = engine.globalObject().property("Order").toQObject();
    // Emitting the signal directly repeats the load without a second login. The first order object
    // is kept only to compare its address.
    emit rig.facade->tablesLoaded();
    QVERIFY(engine.globalObject().property("Order").toQObject() != first);
    // The table global is the facade's own model, not a copy, and stays so after the second load.
    QCOMPARE(engine.globalObject().property("OfferTable").toQObject(), rig.facade->offerTableModel());
}

void tst_ScriptObjects::globalsAtOnceWhenTablesAreLoaded()
{
    ScriptedBroker rig;
    rig.login();
    QJSEngine engine;
    installApplicationGlobals(&engine, rig.facade.get());
    for (const QString &name : kTables + QStringList{"Order"})
        QVERIFY2(engine.globalObject().property(name).isQObject(), qPrintable(name));

    // Without a session an engine holds the application object and debug only.
    QJSEngine offline;
    // A null facade is a valid argument and means there is no session.
    installApplicationGlobals(&offline, nullptr);
    QCOMPARE(offline.evaluate("typeof Orvane + typeof Order + typeof OfferTable").toString(),
             QStringLiteral("objectundefinedundefined"));
}

void tst_ScriptObjects::debugPreludeEmitsTheText()
{
    QJSEngine engine;
    ScriptOrvaneObject *orvane = installApplicationGlobals(&engine, nullptr);
    // The engine owns the application object through the parent, so callers must not delete the
    // returned pointer.
    QCOMPARE(orvane->parent(), &engine);
    QSignalSpy output(orvane, &ScriptOrvaneObject::scriptOutput);
    // The free function and the method end in the same signal, and a number is turned into text on
    // the way.
    const QJSValue result = engine.evaluate("debug('first'); Orvane.debug('second'); debug(42)");
    QVERIFY(result.isUndefined());
    QCOMPARE(output.count(), 3);
    QCOMPARE(output.at(0).at(0).toString(), QStringLiteral("first"));
    QCOMPARE(output.at(1).at(0).toString(), QStringLiteral("second"));
    QCOMPARE(output.at(2).at(0).toString(), QStringLiteral("42"));
    // The collector leaves the application object alone.
    engine.collectGarbage();
    // Had the collector deleted the object behind Orvane, its debug method could no longer be
    // found here.
    QCOMPARE(engine.evaluate("typeof Orvane.debug").toString(), QStringLiteral("function"));
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(tst_ScriptObjects)
#include "tst_scriptobjects.moc"
