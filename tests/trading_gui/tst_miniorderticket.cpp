// The mini order ticket over a scripted broker: what a fresh ticket shows, the market and
// range orders its buttons send (as the backend recorded them), when it sends nothing and what
// it says of a refusal, what a reload of the tables leaves, drops,
// the link channel, pending orders and its "*.ticket" file; and the quote button's colours,
// read from an offscreen rendering.

#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "app/facade/appcore.h"
#include "core/inisave.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/tradingrecords.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/stoplimitrejections.h"
#include "brokerdialogrig.h"
#include "ticketrig.h"
#include "trading_gui/miniorderticket.h"
#include "trading_gui/quotebutton.h"
#include "widgets/linksymbol.h"

namespace {

// The fill a quarter down the button's left part, inside its outline, where no text is. The
// fill darkens towards the bottom, so the colour is near the state's colour, not equal to it.
QColor paintedColor(QuoteButton *button)
{
    const QImage image = button->grab().toImage();
    const QColor painted = image.pixelColor(8, image.height() / 4);
    const QColor base = button->baseColor();
    const bool near = qAbs(painted.red() - base.red()) < 16 && qAbs(painted.green() - base.green()) < 16
                      && qAbs(painted.blue() - base.blue()) < 16;
    return near ? base : painted;
}

void drop(QWidget *target, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class tst_miniorderticket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshTicket();
    void marketOrders_data();
    void marketOrders();
    void sendsNothing_data();
    void sendsNothing();
    void amountRefusalClearsWhenCorrected();
    void refusalsMoveNothing();
    void rejectedStopIsKeptUntilRead_data();
    void rejectedStopIsKeptUntilRead();
    void reloadKeepsTheTicket();
    void closedOfferDisablesTheButtons();
    void dropsAndLinks();
    void pendingOrdersGoToTheOrderTicket();
    void ticketFile();
    void quoteButtonColours();
};

void tst_miniorderticket::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
    cxdata::trading::registerTradingMetaTypes();
}

void tst_miniorderticket::freshTicket()
{
    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    ticket.setLocale(QLocale::c());
    QCOMPARE(ticket.symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(child<QPushButton>(&ticket, "instrument")->text(), QStringLiteral("EUR/USD"));
    QCOMPARE(ticket.windowTitle(), QStringLiteral("EUR/USD"));
    QCOMPARE(child<QComboBox>(&ticket, "accounts")->currentText(), QStringLiteral("A1"));
    QCOMPARE(child<QSpinBox>(&ticket, "amount")->text(), QStringLiteral("1 K"));
    QCOMPARE(child<QSpinBox>(&ticket, "stopLossPips")->text(), QStringLiteral("50 p"));
    QCOMPARE(child<QSpinBox>(&ticket, "takeProfitPips")->text(), QStringLiteral("200 p"));
    QCOMPARE(child<QSpinBox>(&ticket, "rangePips")->text(), QStringLiteral("0 p"));
    QCOMPARE(child<QuoteButton>(&ticket, "sellAtMarketPushButton")->quote(), 1.105);
    QCOMPARE(child<QuoteButton>(&ticket, "buyAtMarketPushButton")->quote(), 1.1052);
    QCOMPARE(child<QuoteButton>(&ticket, "buyAtMarketPushButton")->digits(), 4);
    // 1 K at 0.10 a pip: a 50-pip stop risks 5.00 of 10,000, the 200-pip limit earns 4 times that.
    QTRY_COMPARE(child<QLabel>(&ticket, "riskLabel")->text(), QStringLiteral("Account Risk: 5.00 (0.05%). R:R 4:1"));
    QCOMPARE(child<QLabel>(&ticket, "high")->text(), QStringLiteral("1.1152"));

    // Prices follow the offer row.
    rig.backend->pushUpdates({TicketRig::price("1", 1.1040, 1.1043)});
    QTRY_COMPARE(child<QuoteButton>(&ticket, "sellAtMarketPushButton")->quote(), 1.104);
    QCOMPARE(child<QuoteButton>(&ticket, "sellAtMarketPushButton")->direction(), 2);
}

void tst_miniorderticket::marketOrders_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("command");

    QTest::newRow("buy") << "buyAtMarketPushButton" << 50 << 200 << 0
                         << "1=CreateOrder 22=OM 2=A1 3=1 5=B 6=i1000 17=M 15=d-50 18=O 16=d200";
    QTest::newRow("sell") << "sellAtMarketPushButton" << 50 << 200 << 0
                          << "1=CreateOrder 22=OM 2=A1 3=1 5=S 6=i1000 17=M 15=d50 18=O 16=d-200";
    QTest::newRow("no stop") << "buyAtMarketPushButton" << 0 << 200 << 0
                             << "1=CreateOrder 22=OM 2=A1 3=1 5=B 6=i1000 18=O 16=d200";
    QTest::newRow("neither") << "sellAtMarketPushButton" << 0 << 0 << 0 << "1=CreateOrder 22=OM 2=A1 3=1 5=S 6=i1000";
    // Around the ask of 1.1052 for a buy, the bid of 1.1050 for a sell: 5 pips each side.
    QTest::newRow("range buy") << "buyAtMarketPushButton" << 50 << 200 << 10
                               << "1=CreateOrder 22=OR 2=A1 3=1 5=B 23=d1.1047 24=d1.1057 17=M 15=d-50 18=O 16=d200 "
                                  "6=i1000";
    QTest::newRow("range sell") << "sellAtMarketPushButton" << 50 << 200 << 10
                                << "1=CreateOrder 22=OR 2=A1 3=1 5=S 23=d1.1045 24=d1.1055 17=M 15=d50 18=O 16=d-200 "
                                   "6=i1000";
}

void tst_miniorderticket::marketOrders()
{
    QFETCH(QString, button);
    QFETCH(int, stop);
    QFETCH(int, limit);
    QFETCH(int, range);
    QFETCH(QString, command);

    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    child<QSpinBox>(&ticket, "stopLossPips")->setValue(stop);
    child<QSpinBox>(&ticket, "takeProfitPips")->setValue(limit);
    child<QSpinBox>(&ticket, "rangePips")->setValue(range);
    child<QPushButton>(&ticket, button.toLatin1().constData())->click();
    QCOMPARE(rig.commands(1), QStringList{command});
}

void tst_miniorderticket::sendsNothing_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("reason");

    QTest::newRow("amount 0") << 0 << true << "The amount 0 is not above 0. Nothing was sent.";
    QTest::newRow("disconnected") << 1 << false << QString();
}

void tst_miniorderticket::sendsNothing()
{
    QFETCH(int, amount);
    QFETCH(bool, connected);
    QFETCH(QString, reason);

    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    child<QSpinBox>(&ticket, "amount")->setValue(amount);
    if (!connected) {
        rig.facade->logout();
        QTRY_VERIFY(!rig.facade->isConnected());
    }
    child<QPushButton>(&ticket, "buyAtMarketPushButton")->click();
    child<QPushButton>(&ticket, "sellAtMarketPushButton")->click();
    QCOMPARE(rig.commands(0), QStringList());
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QCOMPARE(error->isHidden(), reason.isEmpty());
    QCOMPARE(error->text(), reason);
}

// The amount's refusal goes once the amount changes; the broker's refusal of a sent order is
// said on the ticket.
void tst_miniorderticket::amountRefusalClearsWhenCorrected()
{
    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    auto *amount = child<QSpinBox>(&ticket, "amount");
    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    amount->setValue(0);
    child<QPushButton>(&ticket, "buyAtMarketPushButton")->click();
    QVERIFY(!error->isHidden());
    amount->setValue(1);
    QVERIFY(error->isHidden());
}

// Both refusals, the amount's before sending and the broker's after, are said over the risk
// line: the buttons stay where they were (the next click on Buy lands on Buy), the ticket asks
// for no more room, and the text goes once the trader changes the order or clicks it.
void tst_miniorderticket::refusalsMoveNothing()
{
    TicketRig rig;
    QWidget host;
    auto *ticket = new MiniOrderTicket(nullptr, rig.facade.get(), &host);
    host.resize(320, 240);
    ticket->resize(host.size());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto *buy = child<QPushButton>(ticket, "buyAtMarketPushButton");
    auto *amount = child<QSpinBox>(ticket, "amount");
    QLabel *error = child<QLabel>(ticket, "errorLabel");
    QLabel *risk = child<QLabel>(ticket, "riskLabel");
    const QRect buyBefore = buy->geometry();
    const QRect amountBefore = amount->geometry();
    const QSize hintBefore = ticket->sizeHint();
    const auto nothingMoved = [&] {
        QCoreApplication::processEvents();
        QCOMPARE(buy->geometry(), buyBefore);
        QCOMPARE(amount->geometry(), amountBefore);
        QCOMPARE(ticket->sizeHint(), hintBefore);
    };

    amount->setValue(0);
    buy->click();
    QVERIFY(error->isVisible());
    QCOMPARE(error->geometry(), risk->geometry());
    nothingMoved();
    amount->setValue(1);
    QVERIFY(error->isHidden());

    rig.backend->setReply(o2gstandin::ScriptedBackend::Reply::Fail, "Trading halted by dealer");
    buy->click();
    QTRY_VERIFY(error->isVisible());
    const QString said = QStringLiteral("Order refused by the broker: Trading halted by dealer");
    QCOMPARE(error->text(), said);
    QCOMPARE(error->toolTip(), said);
    QCOMPARE(error->geometry(), risk->geometry());
    nothingMoved();
    QCOMPARE(rig.commands(1).size(), 1);
    QCOMPARE(rig.logLines().filter(QStringLiteral("Trading halted by dealer")).size(), 1);
    // The trader's next change of the order puts the risk line back; so does a click.
    child<QSpinBox>(ticket, "takeProfitPips")->setValue(150);
    QVERIFY(error->isHidden());
    buy->click();
    QTRY_VERIFY(error->isVisible());
    QTest::mouseClick(error, Qt::LeftButton);
    QVERIFY(error->isHidden());
    nothingMoved();
}

void tst_miniorderticket::rejectedStopIsKeptUntilRead_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QByteArray>("rejected");
    QTest::addColumn<QString>("said");
    const QString stop = QStringLiteral("The broker rejected the stop of trade 50 (EUR/USD): Stop too close to market. "
                                        "The position has no stop.");
    QTest::newRow("market order, its stop") << 0 << QByteArray("Stop rejected: Stop too close to market") << stop;
    QTest::newRow("range order, its stop") << 4 << QByteArray("Stop rejected: Stop too close to market") << stop;
    QTest::newRow("market order, its limit")
        << 0 << QByteArray("Limit rejected: Limit too far")
        << "The broker rejected the limit of trade 50 (EUR/USD): Limit too far. The position has no limit.";
}

// The broker takes the order and opens the trade, but not with the stop (or limit) it was sent
// with: the ticket says so over its risk line, and keeps saying it through the trader's next
// changes and orders until the trader clicks it.
void tst_miniorderticket::rejectedStopIsKeptUntilRead()
{
    QFETCH(int, range);
    QFETCH(QByteArray, rejected);
    QFETCH(QString, said);
    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    child<QSpinBox>(&ticket, "rangePips")->setValue(range);
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    child<QPushButton>(&ticket, "buyAtMarketPushButton")->click();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(rig.commands(1).size(), 1);
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    rig.backend->pushUpdates(stoplimitrejections::tradeOpenedWithout(order, "50", rejected));

    QLabel *error = child<QLabel>(&ticket, "errorLabel");
    QTRY_VERIFY(!error->isHidden());
    QCOMPARE(error->text(), said);
    QCOMPARE(error->toolTip(), said);
    QCOMPARE(error->geometry(), child<QLabel>(&ticket, "riskLabel")->geometry());
    QCOMPARE(rig.logLines().filter(said).size(), 1);
    // Not read yet: another amount and another order leave it.
    child<QSpinBox>(&ticket, "amount")->setValue(2);
    child<QPushButton>(&ticket, "buyAtMarketPushButton")->click();
    QCOMPARE(rig.commands(2).size(), 2);
    QTest::qWait(50);
    QCOMPARE(error->text(), said);
    QTest::mouseClick(error, Qt::LeftButton);
    QVERIFY(error->isHidden());
}

// A reconnection or a new login reloads the tables: the account chosen, the amount and the
// pips stay, and the next order goes out with them.
void tst_miniorderticket::reloadKeepsTheTicket()
{
    TicketRig rig(1000, false);
    rig.backend->setTableRows(TicketRig::tableRows(1.1050, {"A1", "A2"}));
    loginAndLoadTables(rig.facade.get());
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    QComboBox *accounts = child<QComboBox>(&ticket, "accounts");
    const int second = accounts->findText(QStringLiteral("A2"));
    QVERIFY(second > 0);
    accounts->setCurrentIndex(second);
    emit accounts->activated(second);
    child<QSpinBox>(&ticket, "amount")->setValue(10);
    child<QSpinBox>(&ticket, "stopLossPips")->setValue(30);
    child<QSpinBox>(&ticket, "takeProfitPips")->setValue(60);
    // The session says its tables are loaded after their rows arrive: a click in between
    // must not send on the first account.
    QStringList shownOnArrival;
    connect(accounts->model(), &QAbstractItemModel::rowsInserted, &ticket,
            [&] { shownOnArrival << accounts->currentText(); });

    rig.reload(TicketRig::tableRows(1.1060, {"A1", "A2"}));
    QVERIFY(!shownOnArrival.isEmpty());
    QCOMPARE(shownOnArrival.last(), QStringLiteral("A2"));
    QTRY_COMPARE(child<QuoteButton>(&ticket, "sellAtMarketPushButton")->quote(), 1.106);
    QCOMPARE(accounts->currentText(), QStringLiteral("A2"));
    QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), 10);
    child<QPushButton>(&ticket, "buyAtMarketPushButton")->click();
    QCOMPARE(rig.commands(1),
             QStringList{QStringLiteral("1=CreateOrder 22=OM 2=A2 3=1 5=B 6=i10000 17=M 15=d-30 18=O 16=d60")});
}

void tst_miniorderticket::closedOfferDisablesTheButtons()
{
    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    const char *buttons[] = {"sellAtMarketPushButton", "buyAtMarketPushButton", "sellPendingPushButton",
                             "buyPendingPushButton"};
    for (const char *name : buttons)
        QVERIFY(child<QPushButton>(&ticket, name)->isEnabled());
    ticket.setCurrentSymbol(QStringLiteral("USD/JPY")); // trading status "C"
    QCOMPARE(ticket.symbol(), QStringLiteral("USD/JPY"));
    for (const char *name : buttons)
        QVERIFY(!child<QPushButton>(&ticket, name)->isEnabled());
}

void tst_miniorderticket::dropsAndLinks()
{
    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    drop(&ticket, QStringLiteral("GBP/USD,EUR/USD"));
    QCOMPARE(ticket.symbol(), QStringLiteral("GBP/USD"));
    drop(&ticket, QStringLiteral(","));
    QCOMPARE(ticket.symbol(), QStringLiteral("GBP/USD"));
    drop(&ticket, QStringLiteral("XAU/XAG"));
    QCOMPARE(ticket.symbol(), QStringLiteral("GBP/USD"));

    // On channel 2 a choice is announced once; a crypto symbol arriving is ignored.
    ticket.linkSymbol()->setChannel(2);
    QSignalSpy announced(ticket.linkSymbol(), &LinkSymbol::symbolChanged);
    ticket.setCurrentSymbol(QStringLiteral("EUR/USD"));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toInt(), 2);
    QCOMPARE(announced.at(0).at(1).value<fx::ChartSymbol>().symbol, QStringLiteral("EUR/USD"));
    ticket.linkSymbol()->changeSymbol(2, fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed(QStringLiteral("GDAX"))));
    QCOMPARE(ticket.symbol(), QStringLiteral("EUR/USD"));
    ticket.linkSymbol()->changeSymbol(2, fx::ChartSymbol(QStringLiteral("GBP/USD"), fx::DataFeed(QStringLiteral("FXCM"))));
    QCOMPARE(ticket.symbol(), QStringLiteral("GBP/USD"));
    // A price update re-reads the row without announcing it again.
    announced.clear();
    rig.backend->pushUpdates({TicketRig::price("2", 1.2510, 1.2513)});
    QTRY_COMPARE(child<QuoteButton>(&ticket, "sellAtMarketPushButton")->quote(), 1.251);
    QCOMPARE(announced.count(), 0);
}

void tst_miniorderticket::pendingOrdersGoToTheOrderTicket()
{
    TicketRig rig;
    MiniOrderTicket ticket(nullptr, rig.facade.get());
    QSignalSpy prefills(&ticket, &MiniOrderTicket::newEntryStopLimitOrder);
    child<QPushButton>(&ticket, "sellPendingPushButton")->click();
    child<QPushButton>(&ticket, "buyPendingPushButton")->click();
    QCOMPARE(prefills.count(), 2);
    const auto first = prefills.at(0).at(0).value<cxdata::trading::OrderTicketPrefill>();
    const auto second = prefills.at(1).at(0).value<cxdata::trading::OrderTicketPrefill>();
    QCOMPARE(first.symbol, QStringLiteral("EUR/USD"));
    QCOMPARE(first.orderType, int(cxdata::trading::LimitEntryOrder));
    QCOMPARE(first.buySell, int(cxdata::trading::Sell));
    QCOMPARE(first.rate, 0.0);
    QCOMPARE(second.buySell, int(cxdata::trading::Buy));
    QCOMPARE(rig.commands(0), QStringList());
}

void tst_miniorderticket::ticketFile()
{
    QTemporaryDir folder;
    TicketRig rig(1000, false);
    {
        QWidget host;
        host.move(40, 50);
        host.resize(330, 250);
        auto *ticket = new MiniOrderTicket(nullptr, rig.facade.get(), &host);
        QVERIFY(host.property("DontShowWindowTitle").toBool());
        QSettings restored(QFINDTESTDATA("data/restored.ticket"), QSettings::IniFormat);
        cxdata::useUtf8Ini(restored);
        ticket->readSettings(restored);
        QCOMPARE(ticket->symbol(), QStringLiteral("NZD/USD \u00e9"));
        QCOMPARE(ticket->linkSymbol()->channel(), 3);
        QVERIFY(ticket->writeToWorkspace(folder.path(), QStringLiteral("004")));
    }
    QFile written(folder.filePath(QStringLiteral("004.ticket")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY2(bytes.contains("symbol=NZD/USD \xc3\xa9"), bytes.constData()); // UTF-8, not escaped
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"004.ticket"});

    QWidget host;
    auto *ticket = new MiniOrderTicket(nullptr, rig.facade.get(), &host);
    QSettings settings(written.fileName(), QSettings::IniFormat);
    cxdata::useUtf8Ini(settings);
    ticket->readSettings(settings);
    ticket->readWindowSettings(settings);
    QCOMPARE(ticket->linkSymbol()->channel(), 3);
    QCOMPARE(host.pos(), QPoint(40, 50));
    QCOMPARE(host.size(), QSize(330, 250));

    // Without [window] the pane goes to (0, 0) at 320 x 240; a channel that is no number is
    // left alone.
    QSettings bare(QFINDTESTDATA("data/bare.ticket"), QSettings::IniFormat);
    QWidget other;
    other.move(70, 80);
    auto *restored = new MiniOrderTicket(nullptr, rig.facade.get(), &other);
    restored->readSettings(bare);
    restored->readWindowSettings(bare);
    QCOMPARE(restored->linkSymbol()->channel(), 0);
    QCOMPARE(restored->symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(other.pos(), QPoint(0, 0));
    QCOMPARE(other.size(), QSize(320, 240));
}

void tst_miniorderticket::quoteButtonColours()
{
    QuoteButton button;
    button.resize(120, 40);
    QCOMPARE(paintedColor(&button), QColor(165, 165, 165)); // disabled
    button.setEnabled(true);
    button.setDigits(4);
    button.setQuote(1.1000);
    QCOMPARE(button.text(), QStringLiteral("1.1000"));
    QCOMPARE(paintedColor(&button), QColor(141, 141, 141)); // first price after the digits
    button.setQuote(1.1005);
    QCOMPARE(paintedColor(&button), QColor(76, 142, 251));
    button.setQuote(1.1005);
    QCOMPARE(paintedColor(&button), QColor(76, 142, 251)); // an unchanged price keeps it
    button.setQuote(1.0990);
    QCOMPARE(paintedColor(&button), QColor(255, 48, 18));
    button.setDigits(2);
    button.setQuote(150.25);
    QCOMPARE(paintedColor(&button), QColor(141, 141, 141));
    QCOMPARE(button.text(), QStringLiteral("150.25"));
}

QTEST_MAIN(tst_miniorderticket)
#include "tst_miniorderticket.moc"
