// The edit-order dialogs against a scripted broker, made by the FXCM widget factory as every
// caller gets them. Stop and limit dialogs of entry orders and open trades: the pips and rate
// kept in step in the order's favour, what an existing stop or limit opens as, the one request
// each OK sends (as the broker recorded it), failures, and that a pip size of 0 or a missing
// offer never puts inf or NaN into a field or a request. The entry order dialog: its fields,
// the pip value and margin in the account's currency, its request and its replies. Every
// dialog keeps its order and what was typed while the tables reload under it.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <functional>

#include "broker/session/ordertableproxymodel.h"
#include "broker/session/tradetableproxymodel.h"
#include "brokerdialogrig.h"
#include "wrongsideanswers.h"
#include "platform/forexconnect/standinsession.h"
#include "trading_gui/editpositionstoporderdialog.h"
#include "trading_gui/editstoporderdialog.h"
#include "trading_gui/fxcmbrokerwidgetfactory.h"
#include "../broker/recordedcommand.h"
#include "broker/scriptedsession.h"

using namespace o2gstandin;

namespace {

// Bid 1.1001 and ask 1.1003 are the same for both listed instruments, and the tests count on them:
// the wrong-side questions quote them, and the entry dialog's highest rate is checked as 3 *
// 1.1003. The point size and digits are parameters so that one offer can come without a pip size.
RowData offer(const QByteArray &id, const QByteArray &instrument, double pointSize, int digits)
{
    return RowData(OffersTable, {{IO2GOfferRow::OfferID, id},
                                 {IO2GOfferRow::Instrument, instrument},
                                 {IO2GOfferRow::Bid, 1.1001},
                                 {IO2GOfferRow::Ask, 1.1003},
                                 {IO2GOfferRow::Digits, digits},
                                 {IO2GOfferRow::PointSize, pointSize},
                                 {IO2GOfferRow::InstrumentType, 1},
                                 {IO2GOfferRow::PipCost, 0.1}});
}

// Filled by position in book(), so the order of the fields is part of the contract: a field put in
// the middle shifts the values behind it. In S4, for example, "E4" is primaryId, {} leaves tradeId
// empty, 12 is trailStep, "O" is pegType and 25 is pegOffset.
struct OrderRow
{
    QByteArray id;
    QByteArray type;
    QByteArray side = "B";
    QByteArray offerId = "1";
    double rate = 1.1;
    // Ties a stop or limit to its entry order: S3 and L3 carry "E3" here, and the dialogs opened
    // for E3 edit those two orders.
    QByteArray primaryId = QByteArray();
    // For L30 this is the trade the limit belongs to (T3). E1 to E3 carry T100 to T300, which have
    // no row in the trades table.
    QByteArray tradeId = QByteArray();
    // Decides how the trailing box opens: 0 gives None, 1 gives Dynamic, and 12 gives Fixed with
    // 12 pips.
    int trailStep = 0;
    QByteArray pegType = QByteArray();
    // Stored without the sign the dialog shows: the stop S4 has 25 here and opens as -25 pips,
    // while the limit L30 has 20 and opens as 20.
    double pegOffset = 0;
    // Links a separate order to an entry order as its stop. X6 and X7 differ in id, link and
    // contingencyType, and only X6, of type 3, is taken as a stop.
    QByteArray contingentId = QByteArray();
    int contingencyType = 0;
    double stop = 0; // an entry order's own stop and limit
    double limit = 0;
};

// The account A1 and the amount 10000 are fixed for each order, which is why the entry order tests
// start from 10000 and why an unchanged amount is sent as 10000.
RowData order(const OrderRow &o)
{
    return RowData(OrdersTable, {{IO2GOrderRow::OrderID, o.id},
                                 {IO2GOrderRow::AccountID, "A1"},
                                 {IO2GOrderRow::OfferID, o.offerId},
                                 {IO2GOrderRow::TradeID, o.tradeId},
                                 {IO2GOrderRow::BuySell, o.side},
                                 {IO2GOrderRow::Type, o.type},
                                 {IO2GOrderRow::Rate, o.rate},
                                 {IO2GOrderRow::Amount, 10000},
                                 {IO2GOrderRow::TrailStep, o.trailStep},
                                 {IO2GOrderRow::PrimaryID, o.primaryId},
                                 {IO2GOrderRow::PegType, o.pegType},
                                 {IO2GOrderRow::PegOffset, o.pegOffset},
                                 {IO2GOrderRow::ContingentOrderID, o.contingentId},
                                 {IO2GOrderRow::ContingencyType, o.contingencyType},
                                 {IO2GOrderRow::Stop, o.stop},
                                 {IO2GOrderRow::Limit, o.limit},
                                 {IO2GOrderRow::WorkingIndicator, true}});
}

RowData trade(const QByteArray &id, const QByteArray &side, const QByteArray &offerId = "1")
{
    return RowData(TradesTable, {{IO2GTradeRow::TradeID, id},
                                 {IO2GTradeRow::AccountID, "A1"},
                                 {IO2GTradeRow::OfferID, offerId},
                                 {IO2GTradeRow::Amount, 10000},
                                 {IO2GTradeRow::BuySell, side},
                                 {IO2GTradeRow::OpenRate, 1.1}});
}

// Entry orders E1 (buy) and E2 (sell) without stops or limits; E3 (buy) with a dynamic
// rate stop S3 and a limit L3; E4 (sell) with a pegged stop of fixed trailing step 12; E5
// with only a trailing stop "ST"; E6 with a contingent "SE" stop, E7 with one that is not of
// contingency type 3; E8 on an offer without pip size. Trades T1 (buy), T2 (sell), T3 with a
// pegged limit, T8 on the offer without pip size, T9 on an offer the broker does not list.
QVector<RowData> book()
{
    // The list holds 16 orders and 5 trades; initTestCase(), reload() and positionHints() check
    // these counts, so a row added here must be counted there too. E1 and T1 have to stay the
    // first of their kind, because the reload tests use the second rows to notice a dialog that
    // fell back to the first.
    return {offer("1", "EUR/USD", 0.0001, 5),
            offer("2", "XAU/USD", 0.0, 2),
            RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}, {IO2GAccountRow::BaseUnitSize, 1000}}),
            order({"E1", "SE", "B", "1", 1.1, {}, "T100"}),
            order({"E2", "SE", "S", "1", 1.1, {}, "T200"}),
            order({"E3", "LE", "B", "1", 1.1, {}, "T300"}),
            order({"S3", "S", "S", "1", 1.095, "E3", {}, 1}),
            order({"L3", "L", "S", "1", 1.105, "E3"}),
            order({"E4", "SE", "S", "1", 1.1}),
            order({"S4", "S", "B", "1", 1.1025, "E4", {}, 12, "O", 25}),
            order({"E5", "SE", "B", "1", 1.1}),
            order({"S5", "ST", "S", "1", 1.097, "E5"}),
            order({"E6", "SE", "B", "1", 1.1}),
            order({"X6", "SE", "S", "1", 1.096, {}, {}, 0, {}, 0, "E6", 3}),
            order({"E7", "SE", "B", "1", 1.1}),
            order({"X7", "SE", "S", "1", 1.096, {}, {}, 0, {}, 0, "E7", 1}),
            order({"E8", "SE", "B", "2", 1.1}),
            order({"E9", "LE", "B", "1", 1.1, {}, {}, 0, {}, 0, {}, 0, 1.097, 1.104}),
            trade("T1", "B"),
            trade("T2", "S"),
            trade("T3", "B"),
            order({"L30", "L", "S", "1", 1.102, {}, "T3", 0, "O", 20}),
            trade("T8", "B", "2"),
            trade("T9", "B", "9")};
}

// The named widgets of either form, whichever kind it is.
struct Form
{
    // The dialog and the prefix must stay the first two members: members are initialised in the
    // order of declaration, and the lookups below use both. The form does not own the dialog, and
    // its pointers dangle once the dialog is deleted.
    QDialog *dialog;
    QString prefix;
    QComboBox *orderId = child<QComboBox>(dialog, "orderId");
    // The prefix picks the widget set: "stop" looks up "stopGroup", "stopRate" and so on, "limit"
    // the same names starting with "limit".
    QGroupBox *group = child<QGroupBox>(dialog, qPrintable(prefix + "Group"));
    QRadioButton *inPrice = child<QRadioButton>(dialog, qPrintable(prefix + "InPrice"));
    QRadioButton *inPips = child<QRadioButton>(dialog, qPrintable(prefix + "InPips"));
    QDoubleSpinBox *rate = child<QDoubleSpinBox>(dialog, qPrintable(prefix + "Rate"));
    QDoubleSpinBox *pips = child<QDoubleSpinBox>(dialog, qPrintable(prefix + "Pips"));
    QLabel *rateHint = child<QLabel>(dialog, qPrintable(prefix + "RateDistance"));
    QLabel *pipHint = child<QLabel>(dialog, "pipCondition");
    QLabel *error = child<QLabel>(dialog, "errorLabel");
    QDialogButtonBox *buttons = child<QDialogButtonBox>(dialog, "buttonBox");

    Form(QDialog *d, const QString &p) : dialog(d), prefix(p) {}
    // Looked up when called and not on construction, because only the stop cases have trailing
    // settings to look at.
    QComboBox *trailingType() const { return child<QComboBox>(dialog, "trailingType"); }
    QDoubleSpinBox *trailingPips() const { return child<QDoubleSpinBox>(dialog, "trailingPips"); }
    // A click goes through the button as a user's would, so it does nothing while OK is disabled.
    void ok() { buttons->button(QDialogButtonBox::Ok)->click(); }
    // True when the group, OK and Cancel are all enabled. A false result says that at least one of
    // them is disabled, not that all three are.
    bool inputsEnabled() const
    {
        return group->isEnabled() && buttons->button(QDialogButtonBox::Ok)->isEnabled()
            && buttons->button(QDialogButtonBox::Cancel)->isEnabled();
    }
    // The order follows a user's: a checkable group keeps its contents disabled until it is
    // checked, then the mode is chosen, and the value comes last so that it is entered in pips
    // mode and the rate follows from it.
    void pipsMode(double value)
    {
        group->setChecked(true);
        inPips->setChecked(true);
        pips->setValue(value);
    }
};

// What every order window's refusal brings besides its own text: the log's line naming the
// order, the status line (requestFailed) and the order-fail sound (orderFailed), heard from the
// moment it is made; and the text in red.
struct RefusalHeard
{
    // Make it after the dialog is set up and before OK is clicked: the spies count from here on,
    // and the size of the log taken here marks where the new lines begin.
    explicit RefusalHeard(BrokerDialogRig *rig)
        : rig(rig), statusLine(rig->facade.get(), &QForexConnect::requestFailed),
          sound(rig->facade.get(), &QForexConnect::orderFailed), logged(rig->records->messages().size())
    {
    }
    // A failed check returns from this function only; the test that called it runs on with the
    // failure recorded.
    void verify(QLabel *error, const QString &logLine) const
    {
        // The one check that waits. The status line and the log line are compared right after it,
        // so both must have arrived by the time the sound is heard.
        QTRY_COMPARE(sound.count(), 1);
        QCOMPARE(statusLine.count(), 1);
        // The whole rest of the log is compared, so a second line about the same refusal fails as
        // well as a wrong one.
        QCOMPARE(rig->records->messages().mid(logged), QStringList{logLine});
        // A widget that was never shown may not be polished yet, and a colour from a style sheet
        // reaches the palette only with polishing. Without this call the default text colour could
        // be read.
        error->ensurePolished();
        QCOMPARE(error->palette().color(QPalette::WindowText), QColor(255, 48, 18));
    }

    BrokerDialogRig *rig;
    QSignalSpy statusLine;
    QSignalSpy sound;
    int logged;
};

} // namespace

// One rig, one login and one factory serve all tests, which run in the order of their declaration.
// A test that changes the scripted reply, the system properties or the prepared answer therefore
// puts it back, and one that sends requests reads them through newCommands(), or the next test
// would find them as its own.
class TestEditOrderDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pipsAndRateInTheOrdersFavour_data();
    void pipsAndRateInTheOrdersFavour();
    void existingStopOrLimitOpensAsItIs_data();
    void existingStopOrLimitOpensAsItIs();
    void okSendsOneRequest_data();
    void okSendsOneRequest();
    void positionHints_data();
    void positionHints();
    void noPipSizeNoInfinity_data();
    void noPipSizeNoInfinity();
    void deleteWithoutStopSendsNothingAndCloses();
    void failureShowsBrokerTextAndAllowsAnotherTry();
    void unknownIdDisablesTheGroup();
    void factoryPresetsRateOnlyWhenGiven();
    void entryOrderFieldsFollowTheOrder();
    void entryOrderAmountUpdatesPipValueAndMargin_data();
    void entryOrderAmountUpdatesPipValueAndMargin();
    void entryOrderUnknownIdDisablesFrameAndOk();
    void entryOrderOkSendsEditAndCloses();
    void entryOrderFailureAndForeignReplies();
    void factorySlotsMakeTheirDialogs_data();
    void factorySlotsMakeTheirDialogs();
    void wrongSideIsAskedFirst_data();
    void wrongSideIsAskedFirst();
    void entryOrderAmountOutsideTheBrokersBounds_data();
    void entryOrderAmountOutsideTheBrokersBounds();
    void reloadKeepsTheDialogsOrder_data();
    void reloadKeepsTheDialogsOrder();
    void reloadKeepsTheEntryOrderEdit();

private:
    // Every table reloaded, as a reconnection or a new login brings; whileGone runs while the
    // rows are gone, for the caller to look at its dialog then.
    void reload(const std::function<void()> &whileGone);
    // The dialog of that kind ("stop", "limit", "position stop", "position limit") for the id,
    // made by the factory as every caller gets it.
    QDialog *open(const QString &kind, const QString &id, double rate = 0.0);
    QStringList newCommands(int expected);
    QStringList settledNewCommands();
    StandInSession *standIn() const { return static_cast<StandInSession *>(m_rig->facade->session()); }

    // Made in initTestCase() and deleted in cleanupTestCase(); the factory holds its facade and
    // must go first.
    BrokerDialogRig *m_rig = nullptr;
    std::shared_ptr<FxcmBrokerWidgetFactory> m_factory;
    // Parent of the dialogs the factory makes. It is never shown, so the tests ask isHidden()
    // about labels and progress bars: isVisible() would be false for any child of a dialog that is
    // not on screen.
    QWidget m_window;
    // Answers the "Send anyway?" questions in place of a user: answer() sets the reply beforehand,
    // takeQuestions() hands over the texts asked since it was last called.
    WrongSideAnswers m_answers;
    // How many of the backend's recorded commands the tests have already read. The backend's list
    // runs on through all tests, so this index is what separates one test's requests from those
    // before.
    int m_seen = 0;
};

void TestEditOrderDialogs::initTestCase()
{
    m_rig = new BrokerDialogRig;
    // The rows must be in the backend before the login, since the login is what loads the tables.
    m_rig->backend->setTableRows(book());
    loginAndLoadTables(m_rig->facade.get());
    // The rows arrive through the event loop, hence the waiting compare. Should the counts not be
    // reached, Qt Test skips the test functions, which could not find their orders and trades
    // anyway.
    QTRY_COMPARE(m_rig->facade->orderModel()->rowCount(), 16);
    QTRY_COMPARE(m_rig->facade->tradeModel()->rowCount(), 5);
    m_factory = std::make_shared<FxcmBrokerWidgetFactory>(m_rig->facade.get(), m_rig->services);
    // The currency the entry dialog writes behind pip value and margin; the test without a
    // currency clears it and sets it again.
    standIn()->setSystemProperties({{"BASE_CRNCY", "USD"}});
}

void TestEditOrderDialogs::cleanupTestCase()
{
    // The factory was built on the rig's facade and is released before the rig that owns it is
    // deleted.
    m_factory.reset();
    delete m_rig;
}

// The caller has to see to the dialog's end: a unique_ptr where it stays open, a QPointer where OK
// closes it, because a dialog deletes itself on closing. A rate of 0.0 means no preset.
QDialog *TestEditOrderDialogs::open(const QString &kind, const QString &id, double rate)
{
    const QString account = QStringLiteral("A1");
    if (kind == QLatin1String("stop"))
        return m_factory->createEditStopOrderDialog(account, id, rate, &m_window);
    if (kind == QLatin1String("limit"))
        return m_factory->createEditLimitOrderDialog(account, id, rate, &m_window);
    if (kind == QLatin1String("position stop"))
        return m_factory->createEditPositionStopOrderDialog(account, id, rate, &m_window);
    // Reached by "position limit" and by any other text, so a misspelt kind in a table shows up as
    // a trade's limit dialog and not as an error.
    return m_factory->createEditPositionLimitOrderDialog(account, id, rate, &m_window);
}

// Returns all commands recorded since the last call, waiting up to five seconds for the expected
// number. With 3 already read and 1 expected it waits for a total of 4; had 5 come by then, both
// new ones are returned, so a request sent twice fails the caller's compare. A timeout is not
// reported here but shows as a list that is too short.
QStringList TestEditOrderDialogs::newCommands(int expected)
{
    (void)QTest::qWaitFor([&] { return m_rig->backend->commands().size() >= m_seen + expected; }, 5000);
    QStringList lines;
    // One copy serves both the loop and the new m_seen, so the mark matches exactly what was
    // returned.
    const QVector<RecordedValueMap> all = m_rig->backend->commands();
    for (int i = m_seen; i < all.size(); ++i)
        lines << describe(all.at(i));
    m_seen = all.size();
    return lines;
}

// For proving that nothing was sent: the event loop runs for 50 ms so that a late request can
// still arrive, then newCommands(0) returns at once with whatever is there.
QStringList TestEditOrderDialogs::settledNewCommands()
{
    QTest::qWait(50);
    return newCommands(0);
}

// Maps the four kinds to the two widget prefixes: "stop" and "position stop" both end in "stop",
// the other two give "limit".
static QString prefixOf(const QString &kind)
{
    return kind.endsWith(QLatin1String("stop")) ? QStringLiteral("stop") : QStringLiteral("limit");
}

void TestEditOrderDialogs::pipsAndRateInTheOrdersFavour_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("pips");
    // Kept as text so that the compare covers the offer's five digits as well as the value.
    QTest::addColumn<QString>("rate");
    // Pips count in the order's favour. A buy at 1.1 with -20 pips gives 1.1 - 20 * 0.0001 =
    // 1.098, and the sell below mirrors it to 1.1 + 0.002 = 1.102.
    QTest::newRow("buy entry, stop -20") << "stop" << "E1" << -20.0 << "1.09800";
    QTest::newRow("sell entry, stop -20") << "stop" << "E2" << -20.0 << "1.10200";
    QTest::newRow("buy entry, limit +20") << "limit" << "E1" << 20.0 << "1.10200";
    QTest::newRow("sell entry, limit +20") << "limit" << "E2" << 20.0 << "1.09800";
    // Trades are measured from their open rate of 1.1 and not from the market: from the bid of
    // 1.1001 the result would be 1.0981.
    QTest::newRow("buy trade, stop -20") << "position stop" << "T1" << -20.0 << "1.09800";
    QTest::newRow("sell trade, stop -20") << "position stop" << "T2" << -20.0 << "1.10200";
    QTest::newRow("buy trade, limit +20") << "position limit" << "T1" << 20.0 << "1.10200";
    QTest::newRow("sell trade, limit +20") << "position limit" << "T2" << 20.0 << "1.09800";
}

void TestEditOrderDialogs::pipsAndRateInTheOrdersFavour()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(double, pips);
    QFETCH(QString, rate);
    // Nothing here closes the dialog, so the unique_ptr is its sole deleter.
    std::unique_ptr<QDialog> dialog(open(kind, id));
    Form form(dialog.get(), prefixOf(kind));
    QCOMPARE(form.orderId->currentText(), id);
    // E1, E2, T1 and T2 have neither stop nor limit, so the group has to open unchecked.
    QVERIFY(!form.group->isChecked());
    form.pipsMode(pips);
    QVERIFY(form.pips->isEnabled());
    QVERIFY(!form.rate->isEnabled());
    QCOMPARE(form.rate->text(), rate);
    // And back: the rate gives the same pips.
    form.inPrice->setChecked(true);
    // The field already holds the expected rate, and a spin box does not signal a value that stays
    // the same. Going to 0 first makes the next line a real change, from which the pips must be
    // worked out again.
    form.rate->setValue(0);
    form.rate->setValue(rate.toDouble());
    QCOMPARE(form.pips->value(), pips);
}

void TestEditOrderDialogs::existingStopOrLimitOpensAsItIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("pipsMode");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<double>("pips");
    QTest::addColumn<QString>("trailing");
    QTest::addColumn<double>("trailingPips");
    // The pips come from the rate: (1.095 - 1.1) / 0.0001 = -50 for a buy. The trail step of 1
    // shows as Dynamic with 0.1 in the field.
    QTest::newRow("rate stop, trail step 1: Dynamic")
        << "stop" << "E3" << true << false << "1.09500" << -50.0 << "Dynamic" << 0.1;
    // For a sell the sign turns: the stop at 1.1025 lies 25 pips against the order and shows as
    // -25. The peg makes the dialog open in pips mode, unlike the rate stop of E3.
    QTest::newRow("pegged stop of a sell entry, trail step 12: Fixed")
        << "stop" << "E4" << true << true << "1.10250" << -25.0 << "Fixed" << 12.0;
    // E5 has no order of type "S"; its stop must be found through the type "ST" alone.
    QTest::newRow("only a trailing stop ST") << "stop" << "E5" << true << false << "1.09700" << -30.0 << "None" << 0.0;
    QTest::newRow("contingent SE of type 3") << "stop" << "E6" << true << false << "1.09600" << -40.0 << "None" << 0.0;
    // X7 points at E7 but has contingency type 1, so E7 must look like an order without a stop:
    // unchecked, with zero in both fields.
    QTest::newRow("contingent SE of another type") << "stop" << "E7" << false << false << "0.00000" << 0.0 << "None"
                                                   << 0.0;
    // The empty trailing text marks the limit rows, for which the trailing widgets are not looked
    // up.
    QTest::newRow("rate limit") << "limit" << "E3" << true << false << "1.10500" << 50.0 << "" << 0.0;
    // E9 keeps its stop and limit on its own row, 1.097 and 1.104, so no second order is involved
    // in finding them.
    QTest::newRow("entry order's own stop") << "stop" << "E9" << true << false << "1.09700" << -30.0 << "None" << 0.0;
    QTest::newRow("entry order's own limit") << "limit" << "E9" << true << false << "1.10400" << 40.0 << "" << 0.0;
    QTest::newRow("pegged limit of a trade") << "position limit" << "T3" << true << true << "1.10200" << 20.0 << ""
                                             << 0.0;
}

void TestEditOrderDialogs::existingStopOrLimitOpensAsItIs()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(bool, checked);
    QFETCH(bool, pipsMode);
    QFETCH(QString, rate);
    QFETCH(double, pips);
    QFETCH(QString, trailing);
    QFETCH(double, trailingPips);
    std::unique_ptr<QDialog> dialog(open(kind, id));
    Form form(dialog.get(), prefixOf(kind));
    QCOMPARE(form.group->isChecked(), checked);
    QCOMPARE(form.inPips->isChecked(), pipsMode);
    QCOMPARE(form.rate->text(), rate);
    QCOMPARE(form.pips->value(), pips);
    if (!trailing.isEmpty()) {
        QCOMPARE(form.trailingType()->currentText(), trailing);
        QCOMPARE(form.trailingPips()->value(), trailingPips);
        // The number can be edited under Fixed only; None and Dynamic leave the field disabled.
        QCOMPARE(form.trailingPips()->isEnabled(), trailing == QLatin1String("Fixed"));
    }
}

void TestEditOrderDialogs::okSendsOneRequest_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    // "pips:<n>", "rate:<r>", "uncheck", "fixed:<n>" or "keep"
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    // An entry order's new stop goes out as an edit of the entry order itself, already turned into
    // a rate: 1.1 - 0.002 = 1.098.
    QTest::newRow("new stop in pips, buy entry")
        << "stop" << "E1" << "pips:-20" << "1=EditOrder 14=E1 2=A1 8=d1.098";
    QTest::newRow("new stop in pips, sell entry")
        << "stop" << "E2" << "pips:-20" << "1=EditOrder 14=E2 2=A1 8=d1.102";
    // The same request as for -20 pips: whether the user typed pips or a rate makes no difference
    // to what is sent.
    QTest::newRow("new stop as a rate") << "stop" << "E1" << "rate:1.098" << "1=EditOrder 14=E1 2=A1 8=d1.098";
    QTest::newRow("new limit in pips") << "limit" << "E1" << "pips:20" << "1=EditOrder 14=E1 2=A1 9=d1.102";
    // The entry order's own stop and limit (on its row, no order of their own) change with it.
    QTest::newRow("own stop of an entry order moved") << "stop" << "E9" << "rate:1.0965"
                                                      << "1=EditOrder 14=E9 2=A1 8=d1.0965";
    QTest::newRow("own stop of an entry order kept") << "stop" << "E9" << "keep" << "1=EditOrder 14=E9 2=A1 8=d1.097";
    // There is no separate order to delete here, so the limit is removed by an edit of E9 that
    // sets it to 0. Compare E3 below, where unchecking the group deletes the order S3.
    QTest::newRow("own limit of an entry order removed") << "limit" << "E9" << "uncheck"
                                                         << "1=EditOrder 14=E9 2=A1 9=d0";
    // E3's stop is an order of its own, so the edit names S3 and not E3. Its trail step of 1 has
    // to be sent back unchanged.
    QTest::newRow("existing dynamic stop kept") << "stop" << "E3" << "keep" << "1=EditOrder 14=S3 2=A1 7=d1.095 11=i1";
    // The step is sent as a whole number: 10.5 typed in the field becomes 10 in the request.
    QTest::newRow("existing stop made fixed 10.5")
        << "stop" << "E3" << "fixed:10.5" << "1=EditOrder 14=S3 2=A1 7=d1.095 11=i10";
    QTest::newRow("existing stop unchecked") << "stop" << "E3" << "uncheck" << "1=DeleteOrder 14=S3 2=A1";
    QTest::newRow("existing limit moved") << "limit" << "E3" << "rate:1.107" << "1=EditOrder 14=L3 2=A1 7=d1.107";
    // A trade without a stop gets a new order on the opposite side, S for the buy trade T1 and B
    // for the sell trade T2, over the trade's full amount of 10000.
    QTest::newRow("buy trade, new stop -20 pips: a rate, no peg")
        << "position stop" << "T1" << "pips:-20"
        << "1=CreateOrder 22=S 38=EUR/USD 2=A1 4=T1 5=S 6=i10000 7=d1.098 11=i0";
    QTest::newRow("sell trade, new stop -20 pips")
        << "position stop" << "T2" << "pips:-20"
        << "1=CreateOrder 22=S 38=EUR/USD 2=A1 4=T2 5=B 6=i10000 7=d1.102 11=i0";
    QTest::newRow("buy trade, new limit +20 pips")
        << "position limit" << "T1" << "pips:20" << "1=CreateOrder 22=L 38=EUR/USD 2=A1 4=T1 5=S 6=i10000 7=d1.102";
    // L30 is pegged at 20 pips and opens in pips mode, yet an unchanged OK sends the rate 1.1 + 20
    // * 0.0001 = 1.102.
    QTest::newRow("trade's pegged limit edited as a rate")
        << "position limit" << "T3" << "keep" << "1=EditOrder 14=L30 2=A1 7=d1.102";
}

void TestEditOrderDialogs::okSendsOneRequest()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    // OK closes the dialog and the dialog then deletes itself, so a unique_ptr would delete it a
    // second time. The QPointer turns null instead, which is how the end of the dialog is noticed.
    QPointer<QDialog> dialog(open(kind, id));
    Form form(dialog, prefixOf(kind));
    // "pips:-20" splits into the verb "pips" and the value -20. "keep" and "uncheck" have no
    // second part, which gives 0 and is not used; "keep" matches no branch, so OK is clicked on
    // the dialog as it opened.
    const QString verb = action.section(QLatin1Char(':'), 0, 0);
    const double value = action.section(QLatin1Char(':'), 1).toDouble();
    if (verb == QLatin1String("pips")) {
        form.pipsMode(value);
    } else if (verb == QLatin1String("rate")) {
        form.group->setChecked(true);
        form.inPrice->setChecked(true);
        form.rate->setValue(value);
    } else if (verb == QLatin1String("uncheck")) {
        form.group->setChecked(false);
    } else if (verb == QLatin1String("fixed")) {
        // Index 2 is Fixed. It is chosen before the value so that the number is entered under the
        // type it belongs to.
        form.trailingType()->setCurrentIndex(2);
        form.trailingPips()->setValue(value);
    }
    form.ok();
    // Checked before the event loop runs again, so no reply can have come yet: the dialog has to
    // lock itself in the click, or a second click could send the request twice.
    QVERIFY(!form.inputsEnabled());
    QCOMPARE(newCommands(1), QStringList{expected});
    QTRY_VERIFY(dialog.isNull()); // closed (and deleted) once the broker confirms
    // Closing must not send anything more. The form's pointers dangle by now, so nothing may be
    // read through it here.
    QCOMPARE(settledNewCommands(), QStringList());
}

void TestEditOrderDialogs::positionHints_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("rateHint");
    QTest::addColumn<QString>("pipHint");
    // A trade's stop or limit is compared with the side it closes at, the bid for a buy and the
    // ask for a sell. The pip hint is the same for both sides because pips count in the trade's
    // favour: a stop is below 0, a limit above.
    QTest::newRow("stop of a buy trade") << "position stop" << "T1" << "< Bid" << "< 0.0";
    QTest::newRow("stop of a sell trade") << "position stop" << "T2" << "> Ask" << "< 0.0";
    QTest::newRow("limit of a buy trade") << "position limit" << "T1" << "> Bid" << "> 0.0";
    QTest::newRow("limit of a sell trade") << "position limit" << "T2" << "< Ask" << "> 0.0";
    // An entry order has not opened yet, so its hint names the entry rate in place of bid or ask.
    QTest::newRow("stop of a buy entry") << "stop" << "E1" << "< Entry" << "< 0.0";
    QTest::newRow("limit of a sell entry") << "limit" << "E2" << "< Entry" << "> 0.0";
}

void TestEditOrderDialogs::positionHints()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, rateHint);
    QFETCH(QString, pipHint);
    std::unique_ptr<QDialog> dialog(open(kind, id));
    Form form(dialog.get(), prefixOf(kind));
    QCOMPARE(form.rateHint->text(), rateHint);
    QCOMPARE(form.pipHint->text(), pipHint);
    const bool stop = prefixOf(kind) == QLatin1String("stop");
    QCOMPARE(dialog->windowTitle(), stop ? QStringLiteral("Edit Stop Order") : QStringLiteral("Edit Limit Order"));
    // Title and field names are shared by the entry order and trade forms; this label is what
    // tells the user which kind of id the box lists.
    QCOMPARE(child<QLabel>(dialog.get(), "label")->text(),
             kind.startsWith(QLatin1String("position")) ? QStringLiteral("Trade ID") : QStringLiteral("Order ID"));
    if (kind.startsWith(QLatin1String("position")))
        QCOMPARE(form.orderId->count(), 5); // every open trade
}

void TestEditOrderDialogs::noPipSizeNoInfinity_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected"); // the request, or empty when nothing may be sent
    QTest::addColumn<QString>("named");    // what the error names when nothing is sent
    // E8 is on offer 2, whose point size is 0: pips cannot be turned into a rate, and dividing a
    // rate difference by it would give infinity or NaN.
    QTest::newRow("entry stop: no rate can be made") << "stop" << "E8" << QString() << "pip size";
    QTest::newRow("trade stop: no rate can be made") << "position stop" << "T8" << QString() << "XAU/USD";
    // T9 refers to offer 9, which has no row, so there is no instrument name to show and the error
    // has to name the offer's id.
    QTest::newRow("trade stop: no offer at all") << "position stop" << "T9" << QString() << "offer 9";
}

void TestEditOrderDialogs::noPipSizeNoInfinity()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QFETCH(QString, named);
    QPointer<QDialog> dialog(open(kind, id));
    Form form(dialog, prefixOf(kind));
    form.pipsMode(-20);
    QVERIFY(std::isfinite(form.rate->value()));
    // With no pip size the rate stays at 0 and does not take a value that looks usable.
    QCOMPARE(form.rate->value(), 0.0);
    form.inPrice->setChecked(true);
    form.rate->setValue(1.2);
    QVERIFY(std::isfinite(form.pips->value()));
    // The rate of 1.2 cannot be turned into pips, so the pips keep the -20 typed before.
    QCOMPARE(form.pips->value(), -20.0);
    // Back to pips mode, so that OK has to make a rate out of pips and must refuse. In rate mode
    // the typed 1.2 would need no pip size.
    form.inPips->setChecked(true);
    form.ok();
    if (expected.isEmpty()) {
        QCOMPARE(settledNewCommands(), QStringList());
        QVERIFY(!form.error->isHidden());
        QVERIFY2(form.error->text().contains(named), qPrintable(form.error->text()));
        QVERIFY(form.inputsEnabled());
        // The refused dialog stays open and nothing else deletes it.
        delete dialog;
    } else {
        QCOMPARE(newCommands(1), QStringList{expected});
        QTRY_VERIFY(dialog.isNull());
    }
}

// E1 has no stop and the group is left unchecked, so there is nothing to create, edit or delete;
// OK then just closes the dialog.
void TestEditOrderDialogs::deleteWithoutStopSendsNothingAndCloses()
{
    QPointer<QDialog> dialog(open(QStringLiteral("stop"), QStringLiteral("E1")));
    Form form(dialog, QStringLiteral("stop"));
    QVERIFY(!form.group->isChecked());
    dialog->show();
    form.ok();
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(settledNewCommands(), QStringList());
}

void TestEditOrderDialogs::failureShowsBrokerTextAndAllowsAnotherTry()
{
    // The failure is scripted before OK, since the backend answers the request with the reply set
    // at that time.
    m_rig->backend->setReply(ScriptedBackend::Reply::Fail, "Stop is too close to the market");
    std::unique_ptr<QDialog> dialog(open(QStringLiteral("position stop"), QStringLiteral("T1")));
    Form form(dialog.get(), QStringLiteral("stop"));
    form.pipsMode(-20);
    const RefusalHeard heard(m_rig);
    form.ok();
    // In the words of every order window; the factory's own refusal below is no broker's.
    QTRY_COMPARE(form.error->text(), QStringLiteral("Order refused by the broker: Stop is too close to the market"));
    QVERIFY(!form.error->isHidden());
    heard.verify(form.error, QStringLiteral("Stop of trade T1 on EUR/USD at 1.098 refused by the broker: Stop is "
                                            "too close to the market"));
    QVERIFY(form.inputsEnabled());
    QVERIFY(child<QProgressBar>(dialog.get(), "progressBar")->isHidden());
    // The refused request did reach the broker and is recorded. Reading it here also clears the
    // way for the check further down that the next refusal sends nothing.
    QCOMPARE(newCommands(1).size(), 1);
    // The factory refusing the map shows its own text.
    standIn()->setRequestRefusal("Amount is below the minimum");
    form.ok();
    QTRY_COMPARE(form.error->text(), QStringLiteral("Amount is below the minimum"));
    QVERIFY(form.inputsEnabled());
    standIn()->setRequestRefusal(QByteArray());
    QCOMPARE(settledNewCommands(), QStringList());
    form.ok();
    QCOMPARE(newCommands(1).size(), 1);
    // Puts back the normal reply for the later tests. The request just sent is still answered with
    // the failure, as the next line shows: a confirmed request would have closed the dialog rather
    // than enabled it again.
    m_rig->backend->setReply(ScriptedBackend::Reply::Complete);
    QTRY_VERIFY(form.inputsEnabled());
}

void TestEditOrderDialogs::unknownIdDisablesTheGroup()
{
    // S3 is in the orders table but is a stop, so finding the id is not enough: the dialog has to
    // take entry orders only.
    std::unique_ptr<QDialog> dialog(open(QStringLiteral("stop"), QStringLiteral("S3"))); // not an entry order
    Form form(dialog.get(), QStringLiteral("stop"));
    QVERIFY(!form.group->isEnabled());
    QVERIFY(!form.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    // Cancel stays usable, or the user could not leave a dialog that has nothing to edit.
    QVERIFY(form.buttons->button(QDialogButtonBox::Cancel)->isEnabled());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // The factory only makes the dialog; showing it is left to the caller.
    QVERIFY(!dialog->isVisible());
}

void TestEditOrderDialogs::factoryPresetsRateOnlyWhenGiven()
{
    // A preset switches the pegged stop of E4 to rate mode; -0.0 counts as no rate.
    std::unique_ptr<QDialog> preset(open(QStringLiteral("stop"), QStringLiteral("E4"), 1.2345));
    Form form(preset.get(), QStringLiteral("stop"));
    QVERIFY(form.inPrice->isChecked());
    QCOMPARE(form.rate->text(), QStringLiteral("1.23450"));
    std::unique_ptr<QDialog> none(open(QStringLiteral("stop"), QStringLiteral("E4"), -0.0));
    QVERIFY(Form(none.get(), QStringLiteral("stop")).inPips->isChecked());
    // Without a stop the group stays unchecked under a preset.
    std::unique_ptr<QDialog> fresh(open(QStringLiteral("stop"), QStringLiteral("E1"), 1.2345));
    // A preset rate alone must not add a stop: with the group unchecked, OK would send none.
    QVERIFY(!Form(fresh.get(), QStringLiteral("stop")).group->isChecked());
    // Invoked by name at once, the dialog sends what it was given: the trade's limit at the rate.
    QPointer<QDialog> direct(open(QStringLiteral("position limit"), QStringLiteral("T3"), 1.1234));
    // Calls the slot by name without showing the dialog. The limit of T3 is pegged at 1.102, and
    // the given 1.1234 has to win over it in the request.
    QVERIFY(QMetaObject::invokeMethod(direct, "accept"));
    QCOMPARE(newCommands(1), QStringList{"1=EditOrder 14=L30 2=A1 7=d1.1234"});
    QTRY_VERIFY(direct.isNull());
}

namespace {

// The counterpart of Form for the entry order dialog, but this one owns its dialog. A test whose
// OK succeeds must release it first or use a QPointer, because the closing dialog deletes itself.
struct EntryForm
{
    // Must stay the first member: the lookups below run in the order of declaration and read it.
    std::unique_ptr<QDialog> dialog;
    QComboBox *orderId = child<QComboBox>(dialog.get(), "orderId");
    QFrame *frame = child<QFrame>(dialog.get(), "frame");
    QDoubleSpinBox *amount = child<QDoubleSpinBox>(dialog.get(), "amount");
    QDoubleSpinBox *rate = child<QDoubleSpinBox>(dialog.get(), "rate");
    QLabel *pipValue = child<QLabel>(dialog.get(), "pipValue");
    QLabel *usedMargin = child<QLabel>(dialog.get(), "usedMargin");
    QLabel *error = child<QLabel>(dialog.get(), "errorLabel");
    QDialogButtonBox *buttons = child<QDialogButtonBox>(dialog.get(), "buttonBox");

    explicit EntryForm(QDialog *made) : dialog(made) {}
    void ok() { buttons->button(QDialogButtonBox::Ok)->click(); }
    bool inputsEnabled() const
    {
        return frame->isEnabled() && buttons->button(QDialogButtonBox::Ok)->isEnabled()
            && buttons->button(QDialogButtonBox::Cancel)->isEnabled();
    }
};

} // namespace

void TestEditOrderDialogs::entryOrderFieldsFollowTheOrder()
{
    const QString account = QStringLiteral("A1");
    EntryForm current(m_factory->createEditEntryOrderDialog(account, QStringLiteral("E2"), 0.0, &m_window));
    QCOMPARE(current.dialog->windowTitle(), QStringLiteral("Edit Entry Order"));
    QVERIFY(current.dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(current.orderId->currentText(), QStringLiteral("E2"));
    QCOMPARE(current.amount->value(), 10000.0);
    QCOMPARE(current.rate->text(), QStringLiteral("1.10000"));
    // The broker's trading settings and the offer bound the fields.
    QCOMPARE(current.amount->minimum(), 0.0); // below the broker's minimum OK refuses it
    // The largest amount and the step of 1,000 come from the broker's trading settings, whereas
    // the minimum stays at 0 so that a small amount can be typed and then refused with a reason.
    QCOMPARE(current.amount->maximum(), 50000000.0);
    QCOMPARE(current.amount->singleStep(), 1000.0);
    QCOMPARE(current.rate->maximum(), 3 * 1.1003);
    // Above the limit the spin box clamps: 4.0 becomes 3 * 1.1003 = 3.3009.
    current.rate->setValue(4.0);
    QCOMPARE(current.rate->value(), 3.3009);
    EntryForm preset(m_factory->createEditEntryOrderDialog(account, QStringLiteral("E2"), 1.2345, &m_window));
    QCOMPARE(preset.rate->text(), QStringLiteral("1.23450"));
    // The variant without a rate has to behave as a rate of 0.0 does: the order's own 1.1 is
    // shown.
    EntryForm noRate(m_factory->createEditEntryOrderDialogNoRate(account, QStringLiteral("E2"), &m_window));
    QCOMPARE(noRate.rate->text(), QStringLiteral("1.10000"));
}

void TestEditOrderDialogs::entryOrderAmountUpdatesPipValueAndMargin_data()
{
    QTest::addColumn<QByteArray>("currency");
    QTest::addColumn<QString>("pipValue");
    QTest::addColumn<QString>("usedMargin");
    // 20,000 units are 20 lots of 1,000: 20 * 0.1 = 2.00 for the pip value and 20 * 20 = 400.00
    // for the margin.
    QTest::newRow("base currency USD") << QByteArray("USD") << "2.00USD" << "400.00USD";
    QTest::newRow("no base currency") << QByteArray() << "2.00" << "400.00";
}

void TestEditOrderDialogs::entryOrderAmountUpdatesPipValueAndMargin()
{
    QFETCH(QByteArray, currency);
    QFETCH(QString, pipValue);
    QFETCH(QString, usedMargin);
    if (currency.isEmpty())
        standIn()->setSystemProperties({});
    EntryForm form(m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), QStringLiteral("E1"), 0.0, &m_window));
    // 10,000 units in lots of 1,000, a pip cost of 0.1 and a margin of 20 a lot.
    form.amount->setValue(20000);
    QCOMPARE(form.pipValue->text(), pipValue);
    QCOMPARE(form.usedMargin->text(), usedMargin);
    // Pip value and margin depend on the amount here; a new rate has to leave both as they are.
    form.rate->setValue(1.2);
    QCOMPARE(form.pipValue->text(), pipValue);
    QCOMPARE(form.usedMargin->text(), usedMargin);
    // The session is shared, so the currency is put back for the tests that follow.
    standIn()->setSystemProperties({{"BASE_CRNCY", "USD"}});
}

void TestEditOrderDialogs::entryOrderUnknownIdDisablesFrameAndOk()
{
    EntryForm form(m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), QStringLiteral("S3"), 0.0, &m_window));
    QVERIFY(!form.frame->isEnabled());
    QVERIFY(!form.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(form.buttons->button(QDialogButtonBox::Cancel)->isEnabled());
}

void TestEditOrderDialogs::entryOrderOkSendsEditAndCloses()
{
    QPointer<QDialog> dialog(
        m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), QStringLiteral("E1"), 0.0, &m_window));
    auto *amount = child<QDoubleSpinBox>(dialog, "amount");
    auto *rate = child<QDoubleSpinBox>(dialog, "rate");
    amount->setValue(20000);
    rate->setValue(1.1045);
    dialog->show();
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    // Read right after accept() returns and before the event loop runs, so the frame is locked by
    // the sending itself and not by a reply.
    QVERIFY(!child<QFrame>(dialog, "frame")->isEnabled());
    // Amount and rate go out together in one edit of the entry order, with the values typed and
    // not those of its row.
    QCOMPARE(newCommands(1), QStringList{"1=EditOrder 14=E1 2=A1 7=d1.1045 6=i20000"});
    QTRY_VERIFY(dialog.isNull());
}

void TestEditOrderDialogs::entryOrderFailureAndForeignReplies()
{
    m_rig->backend->setReply(ScriptedBackend::Reply::Fail, "Rate is too far from the market");
    // The dialog stays open to the end of the test, after a failure and then a reply that never
    // comes, so the form can own it.
    EntryForm form(m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), QStringLiteral("E3"), 0.0, &m_window));
    const RefusalHeard heard(m_rig);
    form.ok();
    QTRY_COMPARE(form.error->text(), QStringLiteral("Order refused by the broker: Rate is too far from the market"));
    QVERIFY(!form.error->isHidden());
    heard.verify(form.error,
                 QStringLiteral("Change of order E3 (EUR/USD) refused by the broker: Rate is too far from the market"));
    QVERIFY(form.inputsEnabled());
    QCOMPARE(newCommands(1).size(), 1);

    // A second OK sends a new request; replies to ids the dialog did not send change nothing.
    m_rig->backend->setReply(ScriptedBackend::Reply::Never);
    form.ok();
    QCOMPARE(newCommands(1).size(), 1);
    QVERIFY(!form.inputsEnabled());
    OrderRequestManager *orders = m_rig->facade->orderRequestManager();
    // Emitted straight from the request manager, to which the dialogs listen: one that did not
    // compare the request id would show "not ours" here or close on the next line.
    emit orders->requestFailed(QStringLiteral("foreign"), QStringLiteral("not ours"));
    emit orders->requestCompleted(QStringLiteral("foreign"), QStringLiteral("7"));
    QVERIFY(!form.inputsEnabled());
    // The text of the first refusal is still there, neither replaced by the foreign one nor
    // cleared by the second OK.
    QCOMPARE(form.error->text(), QStringLiteral("Order refused by the broker: Rate is too far from the market"));
    QVERIFY(!child<QProgressBar>(form.dialog.get(), "progressBar")->isHidden());
    m_rig->backend->setReply(ScriptedBackend::Reply::Complete);
}

void TestEditOrderDialogs::factorySlotsMakeTheirDialogs_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("className");
    // The numbers only tell the six factory functions apart for the switch below. 9 and 12 lead to
    // the same class, once with a rate argument and once without.
    QTest::newRow("9") << 9 << "E1" << "EditEntryOrderDialog";
    QTest::newRow("10") << 10 << "E1" << "EditLimitOrderDialog";
    QTest::newRow("11") << 11 << "E1" << "EditStopOrderDialog";
    QTest::newRow("12") << 12 << "E1" << "EditEntryOrderDialog";
    QTest::newRow("13") << 13 << "T1" << "EditPositionStopOrderDialog";
    QTest::newRow("14") << 14 << "T1" << "EditPositionLimitOrderDialog";
}

void TestEditOrderDialogs::factorySlotsMakeTheirDialogs()
{
    QFETCH(int, slot);
    QFETCH(QString, id);
    QFETCH(QString, className);
    const QString account = QStringLiteral("A1");
    std::unique_ptr<QDialog> dialog;
    switch (slot) {
    case 9:
        dialog.reset(m_factory->createEditEntryOrderDialog(account, id, 0.0, &m_window));
        break;
    case 10:
        dialog.reset(m_factory->createEditLimitOrderDialog(account, id, 0.0, &m_window));
        break;
    case 11:
        dialog.reset(m_factory->createEditStopOrderDialog(account, id, 0.0, &m_window));
        break;
    case 12:
        dialog.reset(m_factory->createEditEntryOrderDialogNoRate(account, id, &m_window));
        break;
    case 13:
        dialog.reset(m_factory->createEditPositionStopOrderDialog(account, id, 0.0, &m_window));
        break;
    default:
        dialog.reset(m_factory->createEditPositionLimitOrderDialog(account, id, 0.0, &m_window));
        break;
    }
    // The class name is compared exactly, so a dialog of a related class returned by the wrong
    // function fails.
    QCOMPARE(QString::fromLatin1(dialog->metaObject()->className()), className);
    QCOMPARE(dialog->parentWidget(), &m_window);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(child<QComboBox>(dialog.get(), "orderId")->currentText(), id);
}

void TestEditOrderDialogs::wrongSideIsAskedFirst_data()
{
    // The offer's bid is 1.10010 and its ask 1.10030; the entry orders wait at 1.10000.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("sent");
    // A buy trade closes at the bid, so its stop belongs below 1.1001; 1.101 is past it and would
    // trigger at once.
    QTest::newRow("stop of a buy trade above the bid")
        << "position stop" << "T1" << 1.101
        << "The stop 1.10100 is above the bid 1.10010: the trade would close at once. Send anyway?"
        << "1=CreateOrder 22=S 38=EUR/USD 2=A1 4=T1 5=S 6=i10000 7=d1.101 11=i0";
    // A sell trade closes at the ask: 1.1 is below 1.1003, although it is the trade's own open
    // rate.
    QTest::newRow("stop of a sell trade below the ask")
        << "position stop" << "T2" << 1.1
        << "The stop 1.10000 is below the ask 1.10030: the trade would close at once. Send anyway?"
        << "1=CreateOrder 22=S 38=EUR/USD 2=A1 4=T2 5=B 6=i10000 7=d1.1 11=i0";
    QTest::newRow("limit of a buy trade below the bid")
        << "position limit" << "T1" << 1.0995
        << "The limit 1.09950 is below the bid 1.10010: the trade would close at once. Send anyway?"
        << "1=CreateOrder 22=L 38=EUR/USD 2=A1 4=T1 5=S 6=i10000 7=d1.0995";
    // For an entry order the measure is its own rate of 1.1 and not the market, because the stop
    // starts to count when the order fills.
    QTest::newRow("stop of a buy entry order above its rate")
        << "stop" << "E1" << 1.1005
        << "The stop 1.10050 is above the entry rate 1.10000: the trade would close as soon as it opens. Send anyway?"
        << "1=EditOrder 14=E1 2=A1 8=d1.1005";
    QTest::newRow("limit of a sell entry order above its rate")
        << "limit" << "E2" << 1.1005
        << "The limit 1.10050 is above the entry rate 1.10000: the trade would close as soon as it opens. Send "
           "anyway?"
        << "1=EditOrder 14=E2 2=A1 9=d1.1005";
    // E3 is a limit entry ("LE") and E2 below a stop entry ("SE"). A limit buy waits below the ask
    // and a stop sell below the bid, so 1.1005 is on the wrong side for both.
    QTest::newRow("buy limit entry above the ask")
        << "entry" << "E3" << 1.1005
        << "The limit entry rate 1.10050 is above the ask 1.10030: the order would fill at once. Send anyway?"
        << "1=EditOrder 14=E3 2=A1 7=d1.1005 6=i10000";
    QTest::newRow("sell stop entry above the bid")
        << "entry" << "E2" << 1.1005
        << "The stop entry rate 1.10050 is above the bid 1.10010: the order would fill at once. Send anyway?"
        << "1=EditOrder 14=E2 2=A1 7=d1.1005 6=i10000";
}

// A rate past the market (or the entry rate) goes only after a Yes; No keeps the dialog as it
// was, nothing sent.
void TestEditOrderDialogs::wrongSideIsAskedFirst()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(double, rate);
    QFETCH(QString, question);
    QFETCH(QString, sent);
    const bool entry = kind == QLatin1String("entry");
    QPointer<QDialog> dialog(entry ? m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), id, rate, &m_window)
                                   : open(kind, id, rate));
    if (!entry)
        Form(dialog, prefixOf(kind)).group->setChecked(true);
    auto *ok = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    // Drops questions left by earlier tests, so that the compare below sees this click's question
    // alone.
    m_answers.takeQuestions();
    // The answer has to be ready before the click, because the question is asked and answered
    // inside it.
    m_answers.answer(false);
    ok->click();
    QCOMPARE(m_answers.takeQuestions(), QStringList{question});
    QCOMPARE(settledNewCommands(), QStringList());
    QVERIFY(ok->isEnabled());
    QVERIFY(child<QProgressBar>(dialog, "progressBar")->isHidden());

    // The same question must come again: the No before is not remembered, and nothing in the
    // dialog was changed by it.
    m_answers.answer(true);
    ok->click();
    QCOMPARE(m_answers.takeQuestions(), QStringList{question});
    QCOMPARE(newCommands(1), QStringList{sent});
    QTRY_VERIFY(dialog.isNull());
    // Leaves No as the prepared answer, so that an unexpected question in a later test sends
    // nothing.
    m_answers.answer(false);
}

void TestEditOrderDialogs::entryOrderAmountOutsideTheBrokersBounds_data()
{
    // The broker takes 1,000 to 50,000,000 units of EUR/USD in lots of 1,000.
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("reason");
    QTest::newRow("0") << 0.0 << "The amount 0 is not above 0. Nothing was sent.";
    // 500 is not a whole number of lots either, and 0 is also below the minimum; the expected
    // texts fix the order of the checks: above 0 first, then the minimum, then the lots.
    QTest::newRow("below the minimum")
        << 500.0 << "The amount 500 is below the broker's minimum of 1,000 for this instrument and account. "
                    "Nothing was sent.";
    QTest::newRow("not whole lots")
        << 1500.0 << "The amount 1,500 is not a multiple of the broker's base unit of 1,000. Nothing was sent.";
}

void TestEditOrderDialogs::entryOrderAmountOutsideTheBrokersBounds()
{
    QFETCH(double, amount);
    QFETCH(QString, reason);
    EntryForm form(m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), QStringLiteral("E3"), 0.0, &m_window));
    form.amount->setValue(amount);
    QCOMPARE(form.amount->value(), amount); // kept as typed, not put back to the order's amount
    form.ok();
    QCOMPARE(settledNewCommands(), QStringList());
    QCOMPARE(form.error->text(), reason);
    QVERIFY(!form.error->isHidden());
    QVERIFY(form.inputsEnabled());
}

// The waits for empty tables come before whileGone, so that it sees the dialog with its row really
// gone. A failed check in here or in whileGone returns from that function only, and the calling
// test carries on.
void TestEditOrderDialogs::reload(const std::function<void()> &whileGone)
{
    m_rig->facade->logout();
    QTRY_VERIFY(!m_rig->facade->isConnected());
    QTRY_COMPARE(m_rig->facade->orderModel()->rowCount(), 0);
    QTRY_COMPARE(m_rig->facade->tradeModel()->rowCount(), 0);
    whileGone();
    loginAndLoadTables(m_rig->facade.get());
    QTRY_COMPARE(m_rig->facade->orderModel()->rowCount(), 16);
    QTRY_COMPARE(m_rig->facade->tradeModel()->rowCount(), 5);
}

void TestEditOrderDialogs::reloadKeepsTheDialogsOrder_data()
{
    // The second rows: a reload that moved the dialogs would land on the first (E1, T1).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sell entry's stop") << "stop" << "E2" << "1=EditOrder 14=E2 2=A1 8=d1.102";
    QTest::newRow("sell trade's stop") << "position stop" << "T2"
                                       << "1=CreateOrder 22=S 38=EUR/USD 2=A1 4=T2 5=B 6=i10000 7=d1.102 11=i0";
}

// A reconnection or a new login reloads the orders and trades: the dialog stays on its own
// (waiting, OK disabled, while it is missing) with the stop as typed, and sends that.
void TestEditOrderDialogs::reloadKeepsTheDialogsOrder()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QPointer<QDialog> dialog(open(kind, id));
    Form form(dialog, prefixOf(kind));
    form.pipsMode(-20);
    reload([&] {
        QVERIFY(!form.buttons->button(QDialogButtonBox::Ok)->isEnabled());
        // While its row is missing the box shows no id at all; showing another order's id would
        // mean that the dialog had moved.
        QCOMPARE(form.orderId->currentText(), QString());
    });
    // The id, the mode and the value must all come back by themselves, with no input from the test
    // after the reload.
    QCOMPARE(form.orderId->currentText(), id);
    QVERIFY(form.group->isChecked());
    QVERIFY(form.inPips->isChecked());
    QCOMPARE(form.pips->value(), -20.0);
    QVERIFY(form.inputsEnabled());
    form.ok();
    QCOMPARE(newCommands(1), QStringList{expected});
    QTRY_VERIFY(dialog.isNull());
}

void TestEditOrderDialogs::reloadKeepsTheEntryOrderEdit()
{
    EntryForm form(m_factory->createEditEntryOrderDialog(QStringLiteral("A1"), QStringLiteral("E2"), 0.0, &m_window));
    form.amount->setValue(20000);
    form.rate->setValue(1.095);
    // The typed amount and rate must outlive this moment, when the order they belong to has no
    // row.
    reload([&] { QVERIFY(!form.buttons->button(QDialogButtonBox::Ok)->isEnabled()); });
    QCOMPARE(form.orderId->currentText(), QStringLiteral("E2"));
    QCOMPARE(form.amount->value(), 20000.0);
    QCOMPARE(form.rate->value(), 1.095);
    QVERIFY(form.inputsEnabled());
    // OK will close and delete the dialog, so the form gives up its ownership first; the QPointer
    // then shows when it is gone.
    QPointer<QDialog> dialog(form.dialog.release());
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(newCommands(1), QStringList{"1=EditOrder 14=E2 2=A1 7=d1.095 6=i20000"});
    QTRY_VERIFY(dialog.isNull());
}

// The macro creates the application before the test object, which is needed because the class
// holds a QWidget as a member.
QTEST_MAIN(TestEditOrderDialogs)
#include "tst_editorderdialogs.moc"
