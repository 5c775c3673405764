// The order ticket over a scripted broker: what a new ticket shows, how the order type changes
// the form, the pip labels and the risk text, the requests Buy and Sell send (as the backend
// recorded them), refused ones included, and what a reload of the tables leaves of a prepared
// order.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <ctime>

#include "broker/session/orderrequestmanager.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/stoplimitrejections.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/tradingrecords.h"
#include "brokerdialogrig.h"
#include "ticketrig.h"
#include "wrongsideanswers.h"
#include "trading_gui/orderticketwidget.h"

namespace {

QStringList itemData(const QComboBox *box)
{
    QStringList codes;
    for (int i = 0; i < box->count(); ++i)
        codes << box->itemData(i).toString();
    return codes;
}

} // namespace

class tst_orderticket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newTicketShowsTheFirstOffer();
    void atMarketFollowsTheMid();
    void pipsAndRisk_data();
    void pipsAndRisk();
    void requestsSent_data();
    void requestsSent();
    void refusedOrderKeepsTheTicket();
    void amountOutsideTheBrokersBounds_data();
    void amountOutsideTheBrokersBounds();
    void wrongSideIsAskedFirst_data();
    void wrongSideIsAskedFirst();
    void followsTheOffersAfterALogin_data();
    void followsTheOffersAfterALogin();
    void reloadKeepsThePreparedOrder_data();
    void reloadKeepsThePreparedOrder();
    void newSymbolAfterAReloadStartsOnItsBid();
    void brokerRefusalIsShownOnTheTicket();
    void rejectedStopIsSaidOnTheTicket_data();
    void rejectedStopIsSaidOnTheTicket();
    void stopGivenLaterIsSaidOnTheTicket_data();
    void stopGivenLaterIsSaidOnTheTicket();
    void correctedAmountClearsItsRefusal();
    void noticeTakesNoRoomFromTheButtons();
    void wholeNoticeIsReadWhereItLies_data();
    void wholeNoticeIsReadWhereItLies();
    void escapeClosesOrRejects();
};

void tst_orderticket::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
    cxdata::trading::registerTradingMetaTypes();
    // Far from UTC, so an expiry taken as local time would show in the requests.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

void tst_orderticket::newTicketShowsTheFirstOffer()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    QCOMPARE(ticket.symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(child<QPushButton>(&ticket, "symbolBig")->text(), QStringLiteral("EUR/USD"));
    QCOMPARE(child<QComboBox>(&ticket, "symbol")->currentText(), QStringLiteral("EUR/USD"));
    QCOMPARE(child<QComboBox>(&ticket, "account")->currentText(), QStringLiteral("A1"));
    QCOMPARE(child<QComboBox>(&ticket, "orderType")->currentText(), QStringLiteral("Limit Entry"));
    QCOMPARE(child<QComboBox>(&ticket, "expiry")->currentData().toString(), QStringLiteral("GTC"));
    QVERIFY(child<QDateTimeEdit>(&ticket, "expiryDate")->isHidden());
    QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), 1);
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "rate")->value(), 1.105);
    QCOMPARE(child<QLabel>(&ticket, "bidRateBig")->text(), QStringLiteral("1.1050"));
    QCOMPARE(child<QLabel>(&ticket, "askRateBig")->text(), QStringLiteral("1.1052"));
    QVERIFY(child<QPushButton>(&ticket, "longBtn")->isEnabled());

    // The base unit decides the amount: 10,000 units are 10 K.
    TicketRig larger(10000);
    OrderTicketWidget second(nullptr, larger.facade.get());
    QCOMPARE(child<QSpinBox>(&second, "amount")->value(), 10);
    QCOMPARE(child<QSpinBox>(&second, "amount")->singleStep(), 10);
    // 0 stays as typed (sending refuses it), never put back to the previous amount.
    QCOMPARE(child<QSpinBox>(&second, "amount")->minimum(), 0);

    // Choosing a symbol in the combo box takes its offer.
    QComboBox *symbols = child<QComboBox>(&ticket, "symbol");
    QSignalSpy changes(&ticket, &OrderTicketWidget::symbolChanged);
    const int gbp = symbols->findText(QStringLiteral("GBP/USD"));
    symbols->setCurrentIndex(gbp);
    emit symbols->activated(gbp);
    QCOMPARE(ticket.symbol(), QStringLiteral("GBP/USD"));
    QCOMPARE(ticket.offerId(), QByteArray("2"));
    QCOMPARE(changes.count(), 1);
}

void tst_orderticket::atMarketFollowsTheMid()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    QComboBox *type = child<QComboBox>(&ticket, "orderType");
    QComboBox *expiry = child<QComboBox>(&ticket, "expiry");
    QDoubleSpinBox *rate = child<QDoubleSpinBox>(&ticket, "rate");

    // An entry ticket's rate is never moved by prices.
    rig.backend->pushUpdates({TicketRig::price("1", 1.1060, 1.1062)});
    QTRY_COMPARE(child<QLabel>(&ticket, "bidRateBig")->text(), QStringLiteral("1.1060"));
    QCOMPARE(rate->value(), 1.105);

    ticket.setOrderType(cxdata::trading::MarketOrder);
    QCOMPARE(type->currentText(), QStringLiteral("At Market"));
    QVERIFY(!rate->isEnabled());
    QCOMPARE(itemData(expiry), (QStringList{"GTC", "IOC", "FOK", "DAY", "GTD"}));
    QCOMPARE(expiry->currentData().toString(), QStringLiteral("IOC"));
    rig.backend->pushUpdates({TicketRig::price("1", 1.1070, 1.1074)});
    QTRY_COMPARE(rate->value(), 1.1072);
    QVERIFY(!child<QLabel>(&ticket, "lastUpdateTimeLlabel")->text().startsWith(QLatin1String("00:00:00")));

    // A price of another offer leaves the ticket alone.
    rig.backend->pushUpdates({TicketRig::price("2", 1.3000, 1.3004)});
    QTest::qWait(50);
    QCOMPARE(rate->value(), 1.1072);

    ticket.setOrderType(cxdata::trading::LimitEntryOrder);
    QVERIFY(rate->isEnabled());
    QCOMPARE(itemData(expiry), (QStringList{"GTC", "DAY", "GTD"}));
    QCOMPARE(expiry->currentData().toString(), QStringLiteral("GTC"));
    expiry->setCurrentIndex(2);
    QVERIFY(!child<QDateTimeEdit>(&ticket, "expiryDate")->isHidden());
    QCOMPARE(child<QDateTimeEdit>(&ticket, "expiryDate")->timeSpec(), Qt::UTC);
}

void tst_orderticket::pipsAndRisk_data()
{
    QTest::addColumn<int>("baseUnit");
    QTest::addColumn<bool>("useStop");
    QTest::addColumn<double>("stop");
    QTest::addColumn<bool>("useLimit");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("stopPips");
    QTest::addColumn<QString>("limitPips");
    QTest::addColumn<QString>("risk");

    // Rate 1.1050, 1 K on a base unit of 1,000 at a pip cost of 0.1: one pip is worth 0.10.
    QTest::newRow("neither") << 1000 << false << 0.0 << false << 0.0 << "" << ""
                             << "<b>Per Pip</b> 0.10<br><b>Unlimited Risk</b>. ";
    QTest::newRow("stop infers a buy") << 1000 << true << 1.1000 << false << 0.0 << "= 50 p" << ""
                                       << "<b>Per Pip</b> 0.10<br>Account Risk: 5.00 (0.05%). ";
    QTest::newRow("limit on the stop's side") << 1000 << true << 1.1000 << true << 1.1020 << "= 50 p" << "= -30 p"
                                              << "Invalid stop loss or limit rate.";
    QTest::newRow("stop and limit") << 1000 << true << 1.1000 << true << 1.1150 << "= 50 p" << "= 100 p"
                                    << "<b>Per Pip</b> 0.10<br>Account Risk: 5.00 (0.05%). R:R 2:1";
    QTest::newRow("stop on the rate") << 1000 << true << 1.1050 << false << 0.0 << "= 0 p" << ""
                                      << "<b>Per Pip</b> 0.10<br><b>Unlimited Risk</b>. ";
    QTest::newRow("limit alone infers a sell") << 1000 << false << 0.0 << true << 1.1000 << "" << "= 50 p"
                                               << "<b>Per Pip</b> 0.10<br><b>Unlimited Risk</b>. ";
    // 10 K on a base unit of 10,000: still one base unit, so one pip is worth 0.10.
    QTest::newRow("larger base unit") << 10000 << true << 1.1000 << false << 0.0 << "= 50 p" << ""
                                      << "<b>Per Pip</b> 0.10<br>Account Risk: 5.00 (0.05%). ";
    QTest::newRow("no base unit") << 0 << true << 1.1000 << false << 0.0 << "= 50 p" << ""
                                  << "<b>Per Pip</b> \u2014<br>Account Risk: \u2014 (\u2014%). ";
}

void tst_orderticket::pipsAndRisk()
{
    QFETCH(int, baseUnit);
    QFETCH(bool, useStop);
    QFETCH(double, stop);
    QFETCH(bool, useLimit);
    QFETCH(double, limit);
    QFETCH(QString, stopPips);
    QFETCH(QString, limitPips);
    QFETCH(QString, risk);

    TicketRig rig(baseUnit);
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setLocale(QLocale::c());
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(stop);
    child<QDoubleSpinBox>(&ticket, "limitRate")->setValue(limit);
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(useStop);
    child<QCheckBox>(&ticket, "useLimit")->setChecked(useLimit);
    QVERIFY(QMetaObject::invokeMethod(&ticket, "updateRiskLabel"));

    QLabel *stopLabel = child<QLabel>(&ticket, "stopPips");
    QLabel *limitLabel = child<QLabel>(&ticket, "limitPips");
    QCOMPARE(stopLabel->isHidden(), stopPips.isEmpty());
    if (!stopPips.isEmpty())
        QCOMPARE(stopLabel->text(), stopPips);
    QCOMPARE(limitLabel->isHidden(), limitPips.isEmpty());
    if (!limitPips.isEmpty())
        QCOMPARE(limitLabel->text(), limitPips);
    // The scripted session names no account currency: amounts are plain numbers.
    QCOMPARE(child<QLabel>(&ticket, "riskLabel")->text(), risk);
}

void tst_orderticket::requestsSent_data()
{
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("rate"); // 0: as the ticket sets it (the bid, 1.105)
    QTest::addColumn<int>("expiryItem");
    QTest::addColumn<bool>("useStop");
    QTest::addColumn<double>("stop");
    QTest::addColumn<QString>("command");

    QTest::newRow("limit entry buy") << 2 << "longBtn" << 0.0 << 0 << false << 0.0
                                     << "1=CreateOrder 22=LE 2=A1 3=1 5=B 7=d1.105 6=i1000 12=GTC";
    QTest::newRow("stop entry sell with stop") << 3 << "shortBtn" << 1.104 << 1 << true << 1.11
                                               << "1=CreateOrder 22=SE 2=A1 3=1 5=S 7=d1.104 6=i1000 12=DAY 8=d1.11";
    QTest::newRow("good till date in UTC") << 2 << "longBtn" << 0.0 << 2 << false << 0.0
                                           << "1=CreateOrder 22=LE 2=A1 3=1 5=B 7=d1.105 6=i1000 12=GTD "
                                              "82=20240305-14:07:09";
    QTest::newRow("stop on the rate is not sent") << 2 << "longBtn" << 0.0 << 0 << true << 1.105
                                                  << "1=CreateOrder 22=LE 2=A1 3=1 5=B 7=d1.105 6=i1000 12=GTC";
    QTest::newRow("at market sends no rate") << 1 << "shortBtn" << 0.0 << 1 << false << 0.0
                                             << "1=CreateOrder 22=OM 2=A1 3=1 5=S 6=i1000 12=IOC";
}

void tst_orderticket::requestsSent()
{
    QFETCH(int, orderType);
    QFETCH(QString, button);
    QFETCH(double, rate);
    QFETCH(int, expiryItem);
    QFETCH(bool, useStop);
    QFETCH(double, stop);
    QFETCH(QString, command);

    // Every row is on the right side of the market: a question would be a fault.
    WrongSideAnswers answers;
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setOrderType(cxdata::trading::OrderType(orderType));
    if (rate > 0)
        child<QDoubleSpinBox>(&ticket, "rate")->setValue(rate);
    child<QComboBox>(&ticket, "expiry")->setCurrentIndex(expiryItem);
    // The editor is in UTC, whatever the machine's zone (Tokyo here, see initTestCase).
    child<QDateTimeEdit>(&ticket, "expiryDate")->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(stop);
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(useStop);
    QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
    child<QPushButton>(&ticket, button.toLatin1().constData())->click();
    QCOMPARE(answers.takeQuestions(), QStringList());
    QCOMPARE(rig.commands(1), QStringList{command});
    QCOMPARE(sent.count(), 1);
    QVERIFY(child<QLabel>(&ticket, "errorLabel")->isHidden());
}

void tst_orderticket::refusedOrderKeepsTheTicket()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
    rig.backend->refuseRequests("Amount is out of range");
    child<QPushButton>(&ticket, "longBtn")->click();
    QCOMPARE(sent.count(), 0);
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QVERIFY(!error->isHidden());
    QCOMPARE(error->text(), QStringLiteral("Amount is out of range"));
    QCOMPARE(rig.commands(0), QStringList());

    // Without a session nothing leaves either, and the ticket says so.
    rig.facade->logout();
    QTRY_VERIFY(!rig.facade->isConnected());
    QTRY_VERIFY(!child<QPushButton>(&ticket, "longBtn")->isEnabled());
    QVERIFY(QMetaObject::invokeMethod(child<QPushButton>(&ticket, "longBtn"), "clicked"));
    QCOMPARE(sent.count(), 0);
}

void tst_orderticket::amountOutsideTheBrokersBounds_data()
{
    // The broker takes 1 K to 50,000 K of EUR/USD on the account.
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("reason");
    QTest::newRow("0") << 0 << "The amount 0 is not above 0. Nothing was sent.";
    QTest::newRow("above the maximum")
        << 147300
        << "The amount 147,300,000 is above the broker's maximum of 50,000,000 for this instrument and account. "
           "Nothing was sent.";
}

// The amount as typed is checked, never one the field put back in its place.
void tst_orderticket::amountOutsideTheBrokersBounds()
{
    QFETCH(int, amount);
    QFETCH(QString, reason);
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setLocale(QLocale::c());
    auto *field = child<QSpinBox>(&ticket, "amount");
    field->setValue(5);
    field->setValue(amount);
    QCOMPARE(field->value(), amount);
    QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
    child<QPushButton>(&ticket, "shortBtn")->click();
    QCOMPARE(rig.commands(0), QStringList());
    QCOMPARE(sent.count(), 0);
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QVERIFY(!error->isHidden());
    QCOMPARE(error->text(), reason);
}

void tst_orderticket::wrongSideIsAskedFirst_data()
{
    // EUR/USD stands at 1.10500 / 1.10520.
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("box");
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("command");
    QTest::newRow("market buy, stop above the bid")
        << 1 << "longBtn" << 0.0 << "useStopLoss" << 1.106
        << "The stop 1.10600 is above the bid 1.10500: the trade would close at once. Send anyway?"
        << "1=CreateOrder 22=OM 2=A1 3=1 5=B 6=i1000 8=d1.106 12=IOC";
    QTest::newRow("market sell, limit above the ask")
        << 1 << "shortBtn" << 0.0 << "useLimit" << 1.106
        << "The limit 1.10600 is above the ask 1.10520: the trade would close at once. Send anyway?"
        << "1=CreateOrder 22=OM 2=A1 3=1 5=S 6=i1000 9=d1.106 12=IOC";
    QTest::newRow("buy limit entry above the ask")
        << 2 << "longBtn" << 1.106 << "" << 0.0
        << "The limit entry rate 1.10600 is above the ask 1.10520: the order would fill at once. Send anyway?"
        << "1=CreateOrder 22=LE 2=A1 3=1 5=B 7=d1.106 6=i1000 12=GTC";
    // At the market is the wrong side too: the broker fills at equality.
    QTest::newRow("buy limit entry at the ask")
        << 2 << "longBtn" << 1.1052 << "" << 0.0
        << "The limit entry rate 1.10520 is at the ask 1.10520: the order would fill at once. Send anyway?"
        << "1=CreateOrder 22=LE 2=A1 3=1 5=B 7=d1.1052 6=i1000 12=GTC";
    QTest::newRow("market sell, stop at the ask")
        << 1 << "shortBtn" << 0.0 << "useStopLoss" << 1.1052
        << "The stop 1.10520 is at the ask 1.10520: the trade would close at once. Send anyway?"
        << "1=CreateOrder 22=OM 2=A1 3=1 5=S 6=i1000 8=d1.1052 12=IOC";
    QTest::newRow("sell stop entry, stop below its rate")
        << 3 << "shortBtn" << 1.1 << "useStopLoss" << 1.099
        << "The stop 1.09900 is below the entry rate 1.10000: the trade would close as soon as it opens. Send "
           "anyway?"
        << "1=CreateOrder 22=SE 2=A1 3=1 5=S 7=d1.1 6=i1000 12=GTC 8=d1.099";
}

// A rate past the market goes only after a Yes to the question that names it.
void tst_orderticket::wrongSideIsAskedFirst()
{
    QFETCH(int, orderType);
    QFETCH(QString, button);
    QFETCH(double, rate);
    QFETCH(QString, box);
    QFETCH(double, level);
    QFETCH(QString, question);
    QFETCH(QString, command);
    WrongSideAnswers answers;
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setLocale(QLocale::c());
    ticket.setOrderType(cxdata::trading::OrderType(orderType));
    if (rate > 0)
        child<QDoubleSpinBox>(&ticket, "rate")->setValue(rate);
    if (!box.isEmpty()) {
        child<QCheckBox>(&ticket, box.toLatin1().constData())->setChecked(true);
        child<QDoubleSpinBox>(&ticket, box == QLatin1String("useLimit") ? "limitRate" : "stopRate")->setValue(level);
    }
    QPushButton *send = child<QPushButton>(&ticket, button.toLatin1().constData());
    send->click();
    QCOMPARE(answers.takeQuestions(), QStringList{question});
    QCOMPARE(rig.commands(0), QStringList());
    answers.answer(true);
    send->click();
    QCOMPARE(answers.takeQuestions(), QStringList{question});
    QCOMPARE(rig.commands(1), QStringList{command});
}

void tst_orderticket::followsTheOffersAfterALogin_data()
{
    QTest::addColumn<bool>("hostSetsTheSymbol");
    QTest::newRow("left alone") << false;
    QTest::newRow("host sets the same symbol") << true;
}

// A logout and a new login reload the offers: the ticket shows the new session's row of its
// symbol (prices, time, per-pip value) and follows its prices, whether or not its host (the
// quotes panel) hands it the unchanged symbol again.
void tst_orderticket::followsTheOffersAfterALogin()
{
    QFETCH(bool, hostSetsTheSymbol);
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setLocale(QLocale::c());
    QSignalSpy changes(&ticket, &OrderTicketWidget::symbolChanged);
    rig.facade->logout();
    QTRY_VERIFY(!rig.facade->isConnected());
    QTRY_COMPARE(rig.facade->offerModel()->rowCount(), 0);

    using namespace o2gstandin;
    rig.backend->setTableRows({TicketRig::offer("2", "GBP/USD", 1.2500, 1.2503, 0.0001),
                               TicketRig::offer("1", "EUR/USD", 1.2000, 1.2002, 0.0001),
                               RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"},
                                                       {IO2GAccountRow::Balance, 10000.0},
                                                       {IO2GAccountRow::BaseUnitSize, 1000}})});
    loginAndLoadTables(rig.facade.get());
    if (hostSetsTheSymbol)
        ticket.setSymbol(QStringLiteral("EUR/USD"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(child<QLabel>(&ticket, "bidRateBig")->text(), QStringLiteral("1.2000"));
    QCOMPARE(child<QLabel>(&ticket, "askRateBig")->text(), QStringLiteral("1.2002"));
    QVERIFY(!child<QLabel>(&ticket, "lastUpdateTimeLlabel")->text().startsWith(QLatin1String("00:00:00")));
    QVERIFY2(child<QLabel>(&ticket, "riskLabel")->text().startsWith(QLatin1String("<b>Per Pip</b> 0.10<br>")),
             qPrintable(child<QLabel>(&ticket, "riskLabel")->text()));

    rig.backend->pushUpdates({TicketRig::price("1", 1.2010, 1.2012)});
    QTRY_COMPARE(child<QLabel>(&ticket, "bidRateBig")->text(), QStringLiteral("1.2010"));
    QCOMPARE(ticket.offerId(), QByteArray("1"));
    // The order goes out for the live offer.
    child<QPushButton>(&ticket, "longBtn")->click();
    const QStringList sent = rig.commands(1);
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().contains(QLatin1String(" 3=1 ")), qPrintable(sent.first()));
}

void tst_orderticket::reloadKeepsThePreparedOrder_data()
{
    // Prepared on account A2 of two, EUR/USD at 1.10500 / 1.10520, reloaded with the bid at
    // 1.10600: a reset would put the amount back to 1 K, the account to A1 and every rate on
    // the new bid.
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("stop");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("expiryItem");
    QTest::addColumn<QString>("command");
    QTest::newRow("limit entry buy, good till date")
        << 2 << "longBtn" << 1.1 << 1.097 << 1.11 << 2
        << "1=CreateOrder 22=LE 2=A2 3=1 5=B 7=d1.1 6=i10000 12=GTD 82=20240305-14:07:09 8=d1.097 9=d1.11";
    QTest::newRow("stop entry sell, day")
        << 3 << "shortBtn" << 1.1 << 1.103 << 1.095 << 1
        << "1=CreateOrder 22=SE 2=A2 3=1 5=S 7=d1.1 6=i10000 12=DAY 8=d1.103 9=d1.095";
    QTest::newRow("at market buy, fill or kill")
        << 1 << "longBtn" << 0.0 << 1.1 << 1.115 << 2
        << "1=CreateOrder 22=OM 2=A2 3=1 5=B 6=i10000 8=d1.1 9=d1.115 12=FOK";
}

// A reconnection or a new login reloads every table: the order the trader prepared stays as
// typed and goes out so.
void tst_orderticket::reloadKeepsThePreparedOrder()
{
    QFETCH(int, orderType);
    QFETCH(QString, button);
    QFETCH(double, rate);
    QFETCH(double, stop);
    QFETCH(double, limit);
    QFETCH(int, expiryItem);
    QFETCH(QString, command);
    WrongSideAnswers answers;
    TicketRig rig(1000, false);
    rig.backend->setTableRows(TicketRig::tableRows(1.1050, {"A1", "A2"}));
    loginAndLoadTables(rig.facade.get());
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    QComboBox *account = child<QComboBox>(&ticket, "account");
    const int second = account->findText(QStringLiteral("A2"));
    QVERIFY(second > 0);
    account->setCurrentIndex(second);
    emit account->activated(second);
    ticket.setOrderType(cxdata::trading::OrderType(orderType));
    child<QSpinBox>(&ticket, "amount")->setValue(10);
    if (rate > 0)
        child<QDoubleSpinBox>(&ticket, "rate")->setValue(rate);
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(stop);
    child<QCheckBox>(&ticket, "useLimit")->setChecked(true);
    child<QDoubleSpinBox>(&ticket, "limitRate")->setValue(limit);
    child<QComboBox>(&ticket, "expiry")->setCurrentIndex(expiryItem);
    const QDateTime expiry(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    child<QDateTimeEdit>(&ticket, "expiryDate")->setDateTime(expiry);
    const QString expiryCode = child<QComboBox>(&ticket, "expiry")->currentData().toString();
    // What the ticket shows each time account rows arrive: the session says its tables are
    // loaded only later, and a click in between must not send on the first account.
    QStringList shownOnArrival;
    connect(account->model(), &QAbstractItemModel::rowsInserted, &ticket,
            [&] { shownOnArrival << account->currentText(); });

    rig.reload(TicketRig::tableRows(1.1060, {"A1", "A2"}));
    QVERIFY(!shownOnArrival.isEmpty());
    QCOMPARE(shownOnArrival.last(), QStringLiteral("A2"));
    QTRY_VERIFY(child<QPushButton>(&ticket, button.toLatin1().constData())->isEnabled());
    QCOMPARE(child<QLabel>(&ticket, "bidRateBig")->text(), QStringLiteral("1.1060"));
    QCOMPARE(account->currentText(), QStringLiteral("A2"));
    QCOMPARE(child<QComboBox>(&ticket, "orderType")->currentData().toInt(), orderType);
    QCOMPARE(child<QComboBox>(&ticket, "symbol")->currentText(), QStringLiteral("EUR/USD"));
    QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), 10);
    if (rate > 0)
        QCOMPARE(child<QDoubleSpinBox>(&ticket, "rate")->value(), rate);
    QVERIFY(child<QCheckBox>(&ticket, "useStopLoss")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "stopRate")->value(), stop);
    QVERIFY(child<QCheckBox>(&ticket, "useLimit")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "limitRate")->value(), limit);
    QCOMPARE(child<QComboBox>(&ticket, "expiry")->currentData().toString(), expiryCode);
    QCOMPARE(child<QDateTimeEdit>(&ticket, "expiryDate")->dateTime(), expiry);

    child<QPushButton>(&ticket, button.toLatin1().constData())->click();
    QCOMPARE(answers.takeQuestions(), QStringList());
    QCOMPARE(rig.commands(1), QStringList{command});

    // A reload without the chosen account falls back to the first; the rest stays.
    rig.reload(TicketRig::tableRows(1.1060, {"A1"}));
    QTRY_COMPARE(account->currentText(), QStringLiteral("A1"));
    QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), 10);
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "stopRate")->value(), stop);
}

// Only another symbol puts the rates on its bid, reload or not.
void tst_orderticket::newSymbolAfterAReloadStartsOnItsBid()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.1);
    rig.reload(TicketRig::tableRows(1.1060));
    QTRY_COMPARE(child<QLabel>(&ticket, "bidRateBig")->text(), QStringLiteral("1.1060"));
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "stopRate")->value(), 1.1);
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "rate")->value(), 1.105);

    ticket.setSymbol(QStringLiteral("GBP/USD"));
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "rate")->value(), 1.25);
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "stopRate")->value(), 1.25);
    QCOMPARE(child<QDoubleSpinBox>(&ticket, "limitRate")->value(), 1.25);
    QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), 1);
}

// The broker's refusal reaches the ticket that sent the order (and the log), not only the
// status line; another window's refused order is not this ticket's to show.
void tst_orderticket::brokerRefusalIsShownOnTheTicket()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    rig.backend->setReply(o2gstandin::ScriptedBackend::Reply::Fail, "Trading halted by dealer");
    rig.facade->orderRequestManager()->createTrueMarketOrder("1", "A1", 1000, cxdata::trading::Buy);
    QTRY_VERIFY(rig.logLines().join(QLatin1Char('\n')).contains(QLatin1String("Trading halted by dealer")));
    QVERIFY(error->isHidden());

    child<QPushButton>(&ticket, "longBtn")->click();
    QCOMPARE(sent.count(), 1);
    QTRY_VERIFY(!error->isHidden());
    QCOMPARE(error->text(), QStringLiteral("Order refused by the broker: Trading halted by dealer"));
    QCOMPARE(rig.commands(2).size(), 2);
    QCOMPARE(rig.logLines().filter(QStringLiteral("Trading halted by dealer")).size(), 2);

    // The next order the broker takes clears it.
    rig.backend->setReply(o2gstandin::ScriptedBackend::Reply::Complete);
    child<QPushButton>(&ticket, "longBtn")->click();
    QVERIFY(error->isHidden());
    QCOMPARE(rig.commands(3).size(), 3);
    QTest::qWait(50);
    QVERIFY(error->isHidden());
}

void tst_orderticket::rejectedStopIsSaidOnTheTicket_data()
{
    QTest::addColumn<int>("orderType");
    // 0: the trade opens without the stop; 1: the entry order waits without it; 2: the entry
    // order waits with it and fills into a trade without it.
    QTest::addColumn<int>("broker");
    QTest::addColumn<QString>("said");
    QTest::newRow("at market") << 1 << 0
                               << "The broker rejected the stop of trade 50 (EUR/USD): Stop too close to market. The "
                                  "position has no stop.";
    QTest::newRow("limit entry, when placed")
        << 2 << 1
        << "The broker rejected the stop of order 51 (EUR/USD): Stop too close to market. The order has no stop.";
    QTest::newRow("limit entry, when it fills")
        << 2 << 2
        << "The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: Stop too close to market. The "
           "position has no stop.";
}

// The broker takes the ticket's order but rejects its stop, at once or when the entry order
// fills: the ticket says so until the trader clicks it, and asks its host to be seen.
void tst_orderticket::rejectedStopIsSaidOnTheTicket()
{
    QFETCH(int, orderType);
    QFETCH(int, broker);
    QFETCH(QString, said);
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setOrderType(cxdata::trading::OrderType(orderType));
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.1);
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    QSignalSpy notices(&ticket, &OrderTicketWidget::noticeAdded);
    child<QPushButton>(&ticket, "longBtn")->click();
    QCOMPARE(sent.size(), 1);
    QVERIFY(rig.commands(1).first().contains(QLatin1String("8=d1.1")));
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    const QByteArray why("Stop rejected: Stop too close to market");
    if (broker == 0) {
        rig.backend->pushUpdates(stoplimitrejections::tradeOpenedWithout(order, "50", why));
    } else if (broker == 1) {
        rig.backend->pushUpdates(stoplimitrejections::entryPlacedWithout(order, "51", why));
    } else {
        rig.backend->pushUpdates(stoplimitrejections::entryPlaced(order, "51", 1.1));
        QTRY_COMPARE(rig.facade->orderModel()->rowCount(), 1);
        QTest::qWait(50);
        QCOMPARE(notices.size(), 0);
        rig.backend->pushUpdates(stoplimitrejections::entryFilledWithout(order, "51", "52", why));
    }
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QTRY_VERIFY(!error->isHidden());
    QCOMPARE(error->text(), said);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(rig.logLines().filter(said).size(), 1);
    // The next order leaves it; a click reads it.
    child<QPushButton>(&ticket, "longBtn")->click();
    QCOMPARE(rig.commands(2).size(), 2);
    QCOMPARE(error->text(), said);
    QTest::mouseClick(error, Qt::LeftButton);
    QVERIFY(error->isHidden());
}

void tst_orderticket::stopGivenLaterIsSaidOnTheTicket_data()
{
    // The request id on the rows once the order was edited: the ticket's own, or the edit's.
    QTest::addColumn<QByteArray>("editedRequest");
    QTest::newRow("the row keeps the ticket's request") << QByteArray();
    QTest::newRow("the row carries the edit's request") << QByteArray("edit-7");
}

// The ticket's entry order left without a stop; another window (Edit Stop Order) gave it one
// while it waited, and the broker rejected that stop when the order filled. The ticket, still
// open, says so once, as the log does.
void tst_orderticket::stopGivenLaterIsSaidOnTheTicket()
{
    QFETCH(QByteArray, editedRequest);
    TicketRig rig;
    rig.backend->setReply(o2gstandin::ScriptedBackend::Reply::Complete, "51");
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    OrderTicketWidget other(nullptr, rig.facade.get());
    ticket.setOrderType(cxdata::trading::LimitEntryOrder);
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    QSignalSpy completed(rig.facade.get(), &QForexConnect::orderCompleted);
    child<QPushButton>(&ticket, "longBtn")->click();
    QCOMPARE(sent.size(), 1);
    QTRY_COMPARE(completed.size(), 1);
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    rig.backend->pushUpdates(stoplimitrejections::entryPlaced(order, "51", 0.0));
    if (!editedRequest.isEmpty())
        order.requestId = editedRequest;
    rig.backend->pushUpdates(stoplimitrejections::stopGiven(order, "51", 1.1));
    rig.backend->pushUpdates(
        stoplimitrejections::entryFilledWithout(order, "51", "52", "Stop rejected: Stop too close to market"));
    const QString said = QStringLiteral("The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: Stop "
                                        "too close to market. The position has no stop.");
    QTRY_COMPARE(rig.logLines().filter(said).size(), 1);
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QTRY_VERIFY(!error->isHidden());
    QCOMPARE(error->text(), said);
    QVERIFY(child<QLabel>(&other, "errorLabel")->isHidden());
}

// A refused amount's text goes as soon as the amount is changed; another refusal stays.
void tst_orderticket::correctedAmountClearsItsRefusal()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    auto *amount = child<QSpinBox>(&ticket, "amount");
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    amount->setValue(147300);
    // A buy limit entry at the bid, below the ask: no question comes between.
    child<QPushButton>(&ticket, "longBtn")->click();
    QVERIFY(!error->isHidden());
    QVERIFY2(error->text().contains(QLatin1String("maximum")), qPrintable(error->text()));
    amount->setValue(1);
    QVERIFY(error->isHidden());

    rig.backend->setReply(o2gstandin::ScriptedBackend::Reply::Fail, "Trading halted by dealer");
    child<QPushButton>(&ticket, "longBtn")->click();
    QTRY_VERIFY(!error->isHidden());
    amount->setValue(2);
    QVERIFY(!error->isHidden());
}

// Notices stay until clicked: one that took room in the layout would keep Sell and Buy where
// the trader's next click misses them. It lies over the risk text instead.
void tst_orderticket::noticeTakesNoRoomFromTheButtons()
{
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ticket));
    auto *sell = child<QPushButton>(&ticket, "shortBtn");
    auto *buy = child<QPushButton>(&ticket, "longBtn");
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QLabel *risk = child<QLabel>(&ticket, "riskLabel");
    const QRect sellBefore = sell->geometry();
    const QRect buyBefore = buy->geometry();
    const QSize sizeBefore = ticket.size();

    // A refused amount (a passing text), then the notice of a rejected stop under it.
    child<QSpinBox>(&ticket, "amount")->setValue(147300);
    buy->click();
    QVERIFY(!error->isHidden());
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    child<QSpinBox>(&ticket, "amount")->setValue(1);
    ticket.setOrderType(cxdata::trading::OrderType(1));
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.1);
    buy->click();
    QCOMPARE(sent.size(), 1);
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    rig.backend->pushUpdates(
        stoplimitrejections::tradeOpenedWithout(order, "50", "Stop rejected: Stop too close to market"));
    QTRY_VERIFY(!error->isHidden());
    ticket.layout()->activate();
    QCoreApplication::processEvents();
    QCOMPARE(sell->geometry(), sellBefore);
    QCOMPARE(buy->geometry(), buyBefore);
    QCOMPARE(ticket.size(), sizeBefore);
    // Over the risk text, and above it as far as its text needs; never lower.
    QCOMPARE(error->geometry().bottom(), risk->geometry().bottom());
    QCOMPARE(error->geometry().left(), risk->geometry().left());
    QCOMPARE(error->geometry().width(), risk->geometry().width());
    QVERIFY(error->geometry().top() <= risk->geometry().top());
    QVERIFY(error->isVisible());
}

void tst_orderticket::wholeNoticeIsReadWhereItLies_data()
{
    // 0: the entry order waits without its stop; 1: it filled into a trade without it.
    QTest::addColumn<int>("broker");
    QTest::addColumn<QString>("said");
    QTest::newRow("waiting order")
        << 0
        << "The broker rejected the stop of order 43 (EUR/USD): Ticket entry stop refused I8. The order has no stop.";
    QTest::newRow("filled order")
        << 1
        << "The broker rejected the stop of trade 44 (EUR/USD), opened by order 43: Ticket entry stop refused I8. "
           "The position has no stop.";
}

// The Order Entry window at the size it opens with: a notice longer than the risk text's two
// lines is read whole where it lies (its label as high as its text needs at its width, inside
// the window), above Sell and Buy, which stay where they were.
void tst_orderticket::wholeNoticeIsReadWhereItLies()
{
    QFETCH(int, broker);
    QFETCH(QString, said);
    TicketRig rig;
    OrderTicketWidget ticket(nullptr, rig.facade.get());
    ticket.setWindowFlags(Qt::Dialog);
    ticket.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ticket));
    auto *sell = child<QPushButton>(&ticket, "shortBtn");
    auto *buy = child<QPushButton>(&ticket, "longBtn");
    const QRect sellBefore = sell->geometry();
    const QRect buyBefore = buy->geometry();
    ticket.setOrderType(cxdata::trading::LimitEntryOrder);
    child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
    child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.1);
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    buy->click();
    QCOMPARE(sent.size(), 1);
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    const QByteArray why("Stop rejected: Ticket entry stop refused I8");
    if (broker == 0) {
        rig.backend->pushUpdates(stoplimitrejections::entryPlacedWithout(order, "43", why));
    } else {
        rig.backend->pushUpdates(stoplimitrejections::entryPlaced(order, "43", 1.1));
        rig.backend->pushUpdates(stoplimitrejections::entryFilledWithout(order, "43", "44", why));
    }
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), said);
    QCoreApplication::processEvents();
    const QRect area = error->geometry();
    QVERIFY2(error->heightForWidth(area.width()) <= area.height(),
             qPrintable(QStringLiteral("%1 px high for a text of %2 px at %3 px")
                            .arg(area.height())
                            .arg(error->heightForWidth(area.width()))
                            .arg(area.width())));
    QVERIFY(ticket.rect().contains(area));
    QVERIFY(!area.intersects(sell->geometry()) && !area.intersects(buy->geometry()));
    QCOMPARE(sell->geometry(), sellBefore);
    QCOMPARE(buy->geometry(), buyBefore);
    // Read: the rows it lay over are there again.
    QTest::mouseClick(error, Qt::LeftButton);
    QVERIFY(error->isHidden());
}

void tst_orderticket::escapeClosesOrRejects()
{
    TicketRig rig(1000, false);
    QWidget host;
    auto *embedded = new OrderTicketWidget(nullptr, rig.facade.get(), &host);
    QSignalSpy rejected(embedded, &OrderTicketWidget::rejected);
    embedded->reject();
    QCOMPARE(rejected.count(), 1);

    auto *window = new OrderTicketWidget(nullptr, rig.facade.get());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<OrderTicketWidget> guard(window);
    window->show();
    QSignalSpy windowRejected(window, &OrderTicketWidget::rejected);
    window->reject();
    QCOMPARE(windowRejected.count(), 0);
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(tst_orderticket)
#include "tst_orderticket.moc"
