// The order request builder against the scripted backend: every operation's parameters
// against a golden file, how answers, refusals and bad sides are reported, and the amounts it
// holds to the broker's trading settings whoever calls it.

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <limits>

#include "broker/session/amountbounds.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"
#include "broker/session/updatemarginrequirements.h"
#include "platform/forexconnect/scriptedbackend.h"
#include "recordedcommand.h"
#include "support/recordinglog.h"

using namespace o2gstandin;
using namespace cxdata::trading;
using Operation = std::function<QByteArray(OrderRequestManager *)>;
// QTest keeps each cell of a data table as a metatype value, so the std::function type has to be
// declared before addColumn<Operation> and QFETCH can use it. The macro specialises a Qt template
// and must therefore stay outside any namespace.
Q_DECLARE_METATYPE(Operation)

namespace {

// Reads the golden file into a map from data row name to expected parameter text. A file that
// can't be opened gives an empty map, which parameters() turns into a failure at its contains()
// check, so a missing file can't pass unnoticed.
QMap<QString, QString> goldenLines()
{
    QMap<QString, QString> lines;
    QFile file(QFINDTESTDATA("data/order_requests.golden"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Empty lines and lines starting with # carry no expectation; the trimming above means an
        // indented # counts as well.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first colon separates name from text, so the text may contain colons of its
        // own. A line without a colon gives -1, and then left(-1) and mid(0) both return the whole
        // line, making it its own key.
        const int colon = line.indexOf(QLatin1Char(':'));
        // Inserting a name again replaces its earlier text: with duplicate names in the file, the
        // last line counts.
        lines.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return lines;
}

// Fixed and in UTC, so the expected text does not depend on the clock or time zone of the machine.
// Month, day, minute and second are below ten, where zero padding makes a difference.
const QDateTime kExpiry(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);

// One facade on its own scripted backend, with its log recorded. The facade is declared last and
// so destroyed first, while the log records it may still write to are alive.
struct Rig
{
    // Not owned: the factory hands the backend over to its caller and keeps just this pointer. It
    // is null until the factory has run and must not be used once the facade is gone.
    ScriptedBackend *backend = nullptr;
    QSharedPointer<RecordingLogHandler> records;
    std::unique_ptr<QForexConnect> facade;

    // With login false the facade is built but stays logged out, for the tests of what happens
    // without a session. The rows are what the library's tables will show, so they have to be
    // given here, before the login.
    explicit Rig(bool login = true, const QVector<RowData> &rows = {})
    {
        // The factory has to be in place before the facade is constructed, since it is taken away
        // again straight afterwards. It takes the rows by copy but writes the backend pointer
        // through this.
        setBackendFactory([this, rows] {
            auto made = std::make_unique<ScriptedBackend>();
            made->setTableRows(rows);
            // The address is taken before the return moves the ownership out of this function.
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(recordingLog(&records));
        // The factory is global and holds a pointer to this Rig. Left installed, it would write
        // into a destroyed Rig the next time a backend is made.
        setBackendFactory(nullptr);
        facade->setConnection(QStringLiteral("Demo"));
        if (login) {
            facade->login();
            // The session reads connected on the library's thread before its status change,
            // with the log line it makes, reaches this one: wait for the line, so that it
            // does not land among the records of the test.
            QTRY_VERIFY(facade->isConnected());
            QTRY_VERIFY(records->messages().contains(QStringLiteral("Connected")));
        }
        // Drops the lines of the login, so that tests can compare the complete log with what their
        // own operation wrote.
        records->records.clear();
    }
    OrderRequestManager *orders() const { return facade->orderRequestManager(); }
};

} // namespace

// QTest runs the private slots, and a slot with a matching _data slot runs once per row of that
// table. The tests that talk to a backend build their own Rig each time, so replies, commands and
// log records do not carry over between rows.
class TestOrderRequests : public QObject
{
    Q_OBJECT

private slots:
    void parameters_data();
    void parameters();
    void completedAndFailedAnswers();
    void refusalLogNamesTheOrder_data();
    void refusalLogNamesTheOrder();
    void nothingIsSentWhenRefused();
    void nonFiniteRatesAreRefused_data();
    void nonFiniteRatesAreRefused();
    void amountsAreHeldToTheTradingSettings_data();
    void amountsAreHeldToTheTradingSettings();
    void typedThousandsAreWholeUnits_data();
    void typedThousandsAreWholeUnits();
    void marginRefreshCleansUpAfterItself();
};

// Each row name is also the key of a line in the golden file, so a new row needs a line there. The
// literals choose the overload: whole numbers such as 10 and -5 select stop and limit in pips,
// decimals such as 1.1 and 0.0 select them as rates. Writing 0 for 0.0 would test the other
// function.
void TestOrderRequests::parameters_data()
{
    QTest::addColumn<Operation>("operation");
    // The parameter type turns each lambda into an Operation before it is streamed. A lambda
    // streamed directly would have its own type, which does not match the column.
    const auto row = [](const char *name, Operation operation) { QTest::newRow(name) << operation; };
    row("market_pips", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 1000, Buy, 10, -5); });
    row("market_pips_tif", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 1000, Sell, 0, 0, "GTC"); });
    // Without stop, limit or time in force the call resolves to the overload taking rates, so this
    // row covers that overload's defaults.
    row("market_rates_defaults", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 1000, Sell); });
    row("market_rates_stop_only", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 1000, Buy, 1.1, 0.0); });
    row("market_rates_gtd", [](OrderRequestManager *m) {
        return m->createTrueMarketOrder("1", "A1", 1000, Buy, 1.1, 1.3, "GTD", kExpiry);
    });
    // The same time in force in lower case, with an expiry: together with the rows around it, it
    // pins down how case and a missing expiry affect the parameters.
    row("market_rates_gtd_lower_case", [](OrderRequestManager *m) {
        return m->createTrueMarketOrder("1", "A1", 1000, Buy, 0.0, 0.0, "gtd", kExpiry);
    });
    row("market_rates_gtd_no_expiry", [](OrderRequestManager *m) {
        return m->createTrueMarketOrder("1", "A1", 1000, Buy, 0.0, 0.0, "GTD");
    });
    row("range_pips", [](OrderRequestManager *m) { return m->createRangeOrder("1", "A1", 1000, 1.1, 1.2, Buy, 10, 20); });
    row("range_rates_defaults", [](OrderRequestManager *m) { return m->createRangeOrder("1", "A1", 1000, 1.1, 1.2, Sell); });
    row("range_rates_stop_tif", [](OrderRequestManager *m) {
        return m->createRangeOrder("1", "A1", 1000, 1.1, 1.2, Sell, 1.0, 0.0, "IOC");
    });
    row("range_close_gtd", [](OrderRequestManager *m) {
        return m->createRangeCloseOrder("1", "A1", "T1", 1000, 1.1, 1.2, Buy, "GTD");
    });
    row("true_market_close", [](OrderRequestManager *m) { return m->createTrueMarketCloseOrder("1", "A1", "T1", 1000, Sell); });
    row("market_close", [](OrderRequestManager *m) { return m->createMarketCloseOrder("1", "A1", "T1", 1000, 1.25, Buy); });
    row("stop_limit", [](OrderRequestManager *m) { return m->createStopLimitOrder("1", "A1", "T1", 1000, 1.25, Sell, "S"); });
    row("edit", [](OrderRequestManager *m) { return m->editOrder("O1", "A1", 2000, 1.3); });
    // Here the order type is given as text; the entry_enum rows below reach the overload that
    // takes an OrderType and has to translate it.
    row("entry_text", [](OrderRequestManager *m) { return m->createEntryLimitStopOrder("1", "A1", 1000, 1.2, Buy, "LE"); });
    row("entry_enum_gtd", [](OrderRequestManager *m) {
        return m->createEntryLimitStopOrder("1", "A1", 1000, 1.2, Sell, StopEntryOrder, "GTD", 1.3, 1.1, kExpiry);
    });
    row("entry_enum_market", [](OrderRequestManager *m) {
        return m->createEntryLimitStopOrder("1", "A1", 1000, 1.2, Buy, MarketOrder);
    });
    row("entry_enum_unknown", [](OrderRequestManager *m) {
        // 0 is no order type but lies within the enumeration's range (1-3); a value outside it
        // would be undefined behaviour in the test itself.
        return m->createEntryLimitStopOrder("1", "A1", 1000, 1.2, Buy, static_cast<OrderType>(0));
    });
    row("delete", [](OrderRequestManager *m) { return m->deleteOrder("O1", "A1"); });
}

void TestOrderRequests::parameters()
{
    QFETCH(Operation, operation);
    const QMap<QString, QString> golden = goldenLines();
    // Checked first because value() returns an empty string for an unknown name, which would show
    // up below as a puzzling difference instead of a missing golden line.
    QVERIFY(golden.contains(QString::fromLatin1(QTest::currentDataTag())));

    Rig rig;
    const QByteArray id = operation(rig.orders());
    // The returned id tells success from refusal: it is empty when nothing was sent.
    QVERIFY(!id.isEmpty());
    // The command may reach the backend after the operation has returned, so the test waits for
    // it. Comparing the size with 1 also catches an order that goes out as more than one command.
    QTRY_COMPARE(rig.backend->commands().size(), 1);
    QCOMPARE(describe(rig.backend->commands().at(0)), golden.value(QString::fromLatin1(QTest::currentDataTag())));
}

void TestOrderRequests::completedAndFailedAnswers()
{
    Rig rig;
    QSignalSpy completed(rig.facade.get(), &QForexConnect::orderCompleted);
    const QByteArray id = rig.orders()->createTrueMarketOrder("1", "A1", 1000, Buy);
    QTRY_COMPARE(completed.count(), 1);
    // The first argument of the signal is the id the operation returned, which is how a caller
    // matches an answer to its order.
    QCOMPARE(completed.at(0).at(0).toString(), QString::fromLatin1(id));
    QVERIFY(!completed.at(0).at(1).toString().isEmpty());

    // The reply is changed after the first order has been answered, so it applies to the deletion
    // alone. The two failure spies are created after that order too and start from zero.
    rig.backend->setReply(ScriptedBackend::Reply::Fail, "Not enough margin");
    QSignalSpy requestFailed(rig.facade.get(), &QForexConnect::requestFailed);
    QSignalSpy orderFailed(rig.facade.get(), &QForexConnect::orderFailed);
    const QByteArray failedId = rig.orders()->deleteOrder("O1", "A1");
    QTRY_COMPARE(orderFailed.count(), 1);
    // Compared without waiting: requestFailed has to be emitted no later than orderFailed. Both
    // carry the same id and text.
    QCOMPARE(requestFailed.count(), 1);
    const QList<QVariant> expected{QString::fromLatin1(failedId), QStringLiteral("Not enough margin")};
    QCOMPARE(requestFailed.at(0), expected);
    QCOMPARE(orderFailed.at(0), expected);
    // One refusal emits two signals but must write a single log record.
    QCOMPARE(rig.records->records.size(), 1);
    QCOMPARE(rig.records->records.at(0).first, kestal::LogLevel::Error);
    // The log says what was refused, with the broker's text.
    QCOMPARE(rig.records->records.at(0).second,
             QStringLiteral("Deletion of order O1 refused by the broker: Not enough margin"));
}

void TestOrderRequests::refusalLogNamesTheOrder_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("logged");
    // Appends the ending shared by all rows, where "No" is the text the scripted broker replies
    // with. The first row thus expects "Market order Buy 1000 EUR/USD refused by the broker: No".
    const auto row = [](const char *name, Operation operation, const char *logged) {
        QTest::newRow(name) << operation << QString::fromLatin1(logged) + QStringLiteral(" refused by the broker: No");
    };
    row("market", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 1000, Buy, -50, 200); },
        "Market order Buy 1000 EUR/USD");
    row("range", [](OrderRequestManager *m) { return m->createRangeOrder("1", "A1", 2000, 1.1, 1.2, Sell, 0.0, 0.0); },
        "Range order Sell 2000 EUR/USD at 1.1 to 1.2");
    // The type code is put into words for the log: "LE" reads as a limit entry order here, and "S"
    // in the next row as the stop of a trade.
    row("entry", [](OrderRequestManager *m) { return m->createEntryLimitStopOrder("1", "A1", 1000, 1.05, Buy, "LE"); },
        "Limit entry order Buy 1000 EUR/USD at 1.05");
    row("stop", [](OrderRequestManager *m) { return m->createStopLimitOrder("1", "A1", "T1", 1000, 1.09, Sell, "S"); },
        "Stop of trade T1 on EUR/USD at 1.09");
    row("close", [](OrderRequestManager *m) { return m->createTrueMarketCloseOrder("1", "A1", "T1", 1000, Sell); },
        "Close of trade T1, Sell 1000 EUR/USD");
    // The edit call names no instrument. It is found through the order table, where E1 has offer
    // 1, and from there in the offer table as EUR/USD.
    row("edit of a known order", [](OrderRequestManager *m) { return m->editOrder("E1", "A1", 1000, 1.04); },
        "Change of order E1 (EUR/USD)");
    // With no row for offer 9 there is no instrument name, so the log falls back to the offer id.
    row("offer not in the table",
        [](OrderRequestManager *m) { return m->createTrueMarketOrder("9", "A1", 1000, Sell); },
        "Market order Sell 1000 offer 9");
}

// The log of a refusal says what was refused: the kind of order, its side, amount and
// instrument, the trade or order it acts on.
void TestOrderRequests::refusalLogNamesTheOrder()
{
    QFETCH(Operation, operation);
    QFETCH(QString, logged);
    // Offer 1 and order E1 are the only rows, which makes them the known instrument and the known
    // order; 9 stays unknown on purpose.
    Rig rig(true, {RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray("1")},
                                         {IO2GOfferRow::Instrument, QByteArray("EUR/USD")},
                                         {IO2GOfferRow::PointSize, 0.0001}}),
                   RowData(OrdersTable, {{IO2GOrderRow::OrderID, QByteArray("E1")},
                                         {IO2GOrderRow::OfferID, QByteArray("1")},
                                         {IO2GOrderRow::Type, QByteArray("LE")}})});
    rig.backend->setReply(ScriptedBackend::Reply::Fail, "No");
    QSignalSpy failed(rig.facade.get(), &QForexConnect::orderFailed);
    QVERIFY(!operation(rig.orders()).isEmpty());
    QTRY_COMPARE(failed.count(), 1);
    // Compares the whole list, so an additional line fails as well. It is read right after the
    // signal, so the line has to be logged by the time orderFailed arrives.
    QCOMPARE(rig.records->messages(), QStringList{logged});
}

// Covers three ways to be refused before sending: no login, a bad side, and a session that rejects
// the request. Each returns an empty id, but only the last two emit orderRequestError.
void TestOrderRequests::nothingIsSentWhenRefused()
{
    {
        Rig loggedOut(false);
        QSignalSpy errors(loggedOut.facade.get(), &QForexConnect::orderRequestError);
        QVERIFY(loggedOut.orders()->createTrueMarketOrder("1", "A1", 1000, Buy).isEmpty());
        // Being logged out is reported by the empty id alone.
        QCOMPARE(errors.count(), 0);
    }

    Rig rig;
    QSignalSpy errors(rig.facade.get(), &QForexConnect::orderRequestError);
    // Any side but buy or sell would go out as a sell.
    QVERIFY(rig.orders()->createTrueMarketOrder("1", "A1", 1000, static_cast<BuySell>(3)).isEmpty());
    QVERIFY(rig.orders()->createStopLimitOrder("1", "A1", "T1", 1000, 1.2, BuySellNotSet, "S").isEmpty());
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("invalid side"));

    static_cast<StandInSession *>(rig.facade->session())->setRequestRefusal("Amount is below the minimum");
    QVERIFY(rig.orders()->createTrueMarketOrder("1", "A1", 1, Buy).isEmpty());
    QCOMPARE(errors.count(), 3);
    QCOMPARE(errors.at(2).at(0).toString(), QStringLiteral("Amount is below the minimum"));
    // Gives a command sent by mistake time to arrive. A QTRY macro would not help, as it would
    // accept the still empty list at once.
    QTest::qWait(50);
    QVERIFY(rig.backend->commands().isEmpty());
}

// Puts the bad number into a different rate parameter from row to row, as the message has to name
// the rate at fault: plain, stop, limit, lowest or highest. Infinity keeps its sign in the text,
// as the "-inf" row shows.
void TestOrderRequests::nonFiniteRatesAreRefused_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("error");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto row = [](const char *name, Operation operation, const char *error) {
        QTest::newRow(name) << operation << QString::fromLatin1(error);
    };
    row("edit_nan", [nan](OrderRequestManager *m) { return m->editOrder("O1", "A1", 1000, nan); },
        "invalid rate: nan is not a finite number");
    row("entry_stop_inf", [inf](OrderRequestManager *m) {
        return m->createEntryLimitStopOrder("1", "A1", 1000, 1.2, Buy, "LE", "GTC", inf);
    }, "invalid stop rate: inf is not a finite number");
    row("market_limit_minus_inf", [inf](OrderRequestManager *m) {
        return m->createTrueMarketOrder("1", "A1", 1000, Sell, 0.0, -inf);
    }, "invalid limit rate: -inf is not a finite number");
    row("range_min_nan", [nan](OrderRequestManager *m) { return m->createRangeOrder("1", "A1", 1000, nan, 1.2, Buy); },
        "invalid lowest rate: nan is not a finite number");
    row("range_close_max_inf", [inf](OrderRequestManager *m) {
        return m->createRangeCloseOrder("1", "A1", "T1", 1000, 1.1, inf, Buy);
    }, "invalid highest rate: inf is not a finite number");
    row("market_close_nan", [nan](OrderRequestManager *m) {
        return m->createMarketCloseOrder("1", "A1", "T1", 1000, nan, Sell);
    }, "invalid rate: nan is not a finite number");
    row("stop_limit_nan", [nan](OrderRequestManager *m) {
        return m->createStopLimitOrder("1", "A1", "T1", 1000, nan, Sell, "S");
    }, "invalid rate: nan is not a finite number");
}

// Whatever the caller (a script's text turned into a number, a division by zero in a dialog),
// no NaN or infinite number reaches a request: the operation sends nothing and says why.
void TestOrderRequests::nonFiniteRatesAreRefused()
{
    QFETCH(Operation, operation);
    QFETCH(QString, error);
    Rig rig;
    QSignalSpy errors(rig.facade.get(), &QForexConnect::orderRequestError);
    QVERIFY(operation(rig.orders()).isEmpty());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), error);
    QTest::qWait(50);
    QVERIFY(rig.backend->commands().isEmpty());

    // The edit-order dialogs write their own maps through the same writer: it refuses too.
    const OrderRequestManager::Parameters parameters{OrderRequestManager::Parameter::textValue(1, "EditOrder"),
                                                     OrderRequestManager::Parameter::realValue(7, qQNaN())};
    const O2G2Ptr<IO2GRequestFactory> factory(rig.facade->session()->getRequestFactory());
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    // The valid text parameter comes first in the list, yet the map has to stay empty: a refused
    // list leaves no half-filled map that could still be sent.
    QVERIFY(!OrderRequestManager::writeParameters(map, parameters));
    QCOMPARE(map->size(), 0);
    // The same check gives the message for callers that fill maps themselves, worded exactly as in
    // the edit_nan row.
    QCOMPARE(OrderRequestManager::nonFiniteError(parameters), QStringLiteral("invalid rate: nan is not a finite number"));
}

// An empty error means the amount is accepted and must be sent; otherwise the text is the complete
// message expected.
void TestOrderRequests::amountsAreHeldToTheTradingSettings_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("error");
    const auto row = [](const char *name, Operation operation, const char *error) {
        QTest::newRow(name) << operation << QString::fromLatin1(error);
    };
    // The session's settings: 1,000 to 50,000,000 in steps of 1,000, for every instrument.
    row("market_negative", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", -5000, Buy, 0, 0); },
        "The amount -5,000 is not above 0. Nothing was sent.");
    row("market_pips_above_maximum",
        [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 60000000, Buy, 0, 0); },
        "The amount 60,000,000 is above the broker's maximum of 50,000,000 for this instrument and account. "
        "Nothing was sent.");
    row("market_rates_above_maximum",
        [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 60000000, Sell, 1.3, 1.1); },
        "The amount 60,000,000 is above the broker's maximum of 50,000,000 for this instrument and account. "
        "Nothing was sent.");
    // 500 breaks two rules, being below 1,000 and no multiple of it. The message expected is the
    // one about the minimum, which fixes the order of the checks.
    row("range_below_minimum", [](OrderRequestManager *m) { return m->createRangeOrder("1", "A1", 500, 1.1, 1.2, Buy); },
        "The amount 500 is below the broker's minimum of 1,000 for this instrument and account. Nothing was sent.");
    // 1,500 lies between minimum and maximum, so the step of 1,000 is the only rule it breaks.
    row("entry_off_the_base_unit",
        [](OrderRequestManager *m) { return m->createEntryLimitStopOrder("1", "A1", 1500, 1.2, Buy, "LE"); },
        "The amount 1,500 is not a multiple of the broker's base unit of 1,000. Nothing was sent.");
    // An edit passes just an order id, so the kind of order comes from the order table. O1 is an
    // entry order ("LE") there and is held to all bounds, unlike the stop O2 further down.
    row("edit_of_an_entry_order_above_maximum",
        [](OrderRequestManager *m) { return m->editOrder("O1", "A1", 60000000, 1.2); },
        "The amount 60,000,000 is above the broker's maximum of 50,000,000 for this instrument and account. "
        "Nothing was sent.");
    // Closing is exempt from the broker's bounds but not from the check of the sign, and 0 fails
    // that check too.
    row("close_of_nothing", [](OrderRequestManager *m) { return m->createTrueMarketCloseOrder("1", "A1", "T1", 0, Sell); },
        "The amount 0 is not above 0. Nothing was sent.");
    row("stop_negative", [](OrderRequestManager *m) { return m->createStopLimitOrder("1", "A1", "T1", -1000, 1.2, Sell, "S"); },
        "The amount -1,000 is not above 0. Nothing was sent.");
    // What closes or protects a trade carries the trade's amount: only its sign is checked, so
    // a setting changed since the trade opened never keeps it from being closed.
    row("close_off_the_base_unit",
        [](OrderRequestManager *m) { return m->createTrueMarketCloseOrder("1", "A1", "T1", 1500, Sell); }, "");
    row("edit_of_a_stop", [](OrderRequestManager *m) { return m->editOrder("O2", "A1", 1500, 1.05); }, "");
    // An offer the session does not show has no known bounds: the broker decides.
    row("market_unknown_offer",
        [](OrderRequestManager *m) { return m->createTrueMarketOrder("99", "A1", 1500, Buy, 0, 0); }, "");
    // Exactly the maximum: the upper bound is inclusive.
    row("market_within", [](OrderRequestManager *m) { return m->createTrueMarketOrder("1", "A1", 50000000, Buy, 0, 0); },
        "");
}

// A basket's cells take thousands: their decimals times 1,000 must give the units typed, not
// the binary product's noise (1.1 * 1000 is 1100.0000000000002).
void TestOrderRequests::typedThousandsAreWholeUnits_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("units");
    QTest::newRow("1.1 K") << QVariant(1.1) << QString() << 1100;
    QTest::newRow("1.1 K typed as text") << QVariant(QStringLiteral("1.1")) << QString() << 1100;
    QTest::newRow("0.29 K") << QVariant(0.29) << QString() << 290;
    QTest::newRow("4.35 K") << QVariant(4.35) << QString() << 4350;
    // 1.0005 thousands are 1,000.5 units, far more than rounding noise, so the amount has to be
    // refused and not rounded to a whole unit. The -1 says that no amount is handed out.
    QTest::newRow("a real half unit") << QVariant(1.0005) << QStringLiteral(
        "The amount 1,000.50 is not a multiple of the broker's base unit of 1. Nothing was sent.") << -1;
}

void TestOrderRequests::typedThousandsAreWholeUnits()
{
    QFETCH(QVariant, typed);
    QFETCH(QString, error);
    QFETCH(int, units);
    // The bounds are filled by hand, without a session. A base unit of 1 leaves whole units as the
    // only step rule, so the rows test the rounding and nothing else.
    AmountBounds bounds;
    bounds.known = true;
    bounds.minimum = 1;
    bounds.maximum = 50000000;
    bounds.baseUnit = 1;
    // Starts at a value no accepted row expects, so the comparison shows whether refusal() wrote
    // an amount: 1100 for an accepted 1.1, still -1 after a refusal.
    int sent = -1;
    // The factor 1000.0 turns the typed thousands into units. The result is the message, empty
    // when the amount is accepted.
    QCOMPARE(bounds.refusal(typed, 1000.0, &sent), error);
    QCOMPARE(sent, units);
}

void TestOrderRequests::amountsAreHeldToTheTradingSettings()
{
    QFETCH(Operation, operation);
    QFETCH(QString, error);
    // Builds an order on account A1 and offer 1 that differs only in id and type, because the type
    // decides how an edited amount is checked.
    const auto order = [](const QByteArray &id, const QByteArray &type) {
        return RowData(OrdersTable, {{IO2GOrderRow::OrderID, id},
                                     {IO2GOrderRow::AccountID, "A1"},
                                     {IO2GOrderRow::OfferID, "1"},
                                     {IO2GOrderRow::Type, type}});
    };
    Rig rig(true, {RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}}),
                   RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}}), order("O1", "LE"), order("O2", "S")});
    // The checks depend on table rows. Before the tables are loaded, offer 1 could pass for one
    // the session does not show, and an amount meant to be refused would go out.
    QTRY_VERIFY(rig.facade->isTablesLoaded());
    QSignalSpy errors(rig.facade.get(), &QForexConnect::orderRequestError);
    const QByteArray id = operation(rig.orders());
    // Accepted rows end here with exactly one command and no error; the rest of the function is
    // for the refused ones.
    if (error.isEmpty()) {
        QVERIFY(!id.isEmpty());
        QCOMPARE(errors.count(), 0);
        QTRY_COMPARE(rig.backend->commands().size(), 1);
        return;
    }
    QVERIFY(id.isEmpty());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), error);
    QTest::qWait(50);
    QVERIFY(rig.backend->commands().isEmpty());
}

void TestOrderRequests::marginRefreshCleansUpAfterItself()
{
    {
        // Its own scope destroys the logged-out facade before the next Rig is built. Starting a
        // refresh without a session must simply send nothing.
        Rig loggedOut(false);
        UpdateMarginRequirements::start(loggedOut.facade->client());
        QTest::qWait(20);
        QVERIFY(loggedOut.backend->commands().isEmpty());
    }

    Rig rig;
    // Each refresh in progress is a child object of the client, so counting those children shows
    // how many still wait for an answer.
    const auto waiters = [&rig] { return rig.facade->client()->findChildren<UpdateMarginRequirements *>().size(); };
    // Taken after the login, since the session holds library objects of its own: the count has to
    // return to this number, not to zero.
    const int before = o2gstandin::liveObjectCount();
    UpdateMarginRequirements::start(rig.facade->client());
    // Switched between the two starts, so that one refresh is answered normally and the other
    // fails.
    rig.backend->setReply(ScriptedBackend::Reply::Fail, "Margin service down");
    UpdateMarginRequirements::start(rig.facade->client());
    // Checked before the event loop runs again, while both refreshes are still waiting for their
    // answers.
    QCOMPARE(waiters(), 2);
    QTRY_COMPARE(rig.backend->commands().size(), 2);
    QCOMPARE(describe(rig.backend->commands().at(0)), QStringLiteral("1=UpdateMarginRequirements"));
    // Both the answered and the failed request end and give back every library object and
    // their waiters (the objects may be back before the last answer is delivered here).
    QTRY_COMPARE(o2gstandin::liveObjectCount(), before);
    QTRY_COMPARE(waiters(), 0);

    // A request that is never answered: its waiter goes with the session.
    rig.backend->setReply(ScriptedBackend::Reply::Never);
    UpdateMarginRequirements::start(rig.facade->client());
    // The backend keeps its earlier commands, so the unanswered request is the third.
    QTRY_COMPARE(rig.backend->commands().size(), 3);
    QCOMPARE(waiters(), 1);
    // A QPointer becomes null when its object is deleted, so it can still be checked after the
    // client is gone.
    QPointer<UpdateMarginRequirements> unanswered = rig.facade->client()->findChild<UpdateMarginRequirements *>();
    // Destroys the facade and its client with the request still open. From here on rig.backend
    // must not be used.
    rig.facade.reset();
    // No event loop runs in between, so the waiter has to be deleted during the reset itself and
    // not by a deferred delete.
    QVERIFY(unanswered.isNull());
}

// Supplies main() with an application object, whose event loop the waiting macros and qWait() run.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestOrderRequests)
#include "tst_orderrequests.moc"
