// The real broker program (broker type 0) when its broker takes an order but rejects the stop
// that came with it: the demo broker's control ("rejectstop", on a loopback port the demo
// announces on the program's error output) while the program runs on a real X server (Xvfb),
// driven with the mouse and keys (xdotool). Judged from outside: what the demo broker says it
// received and did (the order with its stop, the trade it opened, the stop it rejected) and
// the screen (the notice in red in the window the order was sent from).
//
// In order, on one account with nothing traded:
// 1. a mini-ticket Buy with its stop and limit (50 and 200 pips): the trade opens without the
//    stop; the ticket says so in red over its risk line, still after a changed stop box and
//    a few seconds, and the text goes once clicked;
// 2. a buy (or sell) limit entry with a stop and a limit from Order Entry, typed while the
//    demo's prices stand still, two ticks beyond them (BrokerDesktop::holdPricesForLimitEntry):
//    it waits with its stop, the next stop is rejected from then on, and when the prices move
//    again the walk fills it within seconds and the trade opens without the stop; the Order
//    Entry window shows the notice in red;
// 3. a limit entry with a limit and no stop from a new Order Entry window, typed while the
//    prices are held; the main window grown to the whole screen, whose Orders tab's row gives
//    it a stop with Edit Stop Order... (Pips, -30, OK: the dialog sends it with the order alone
//    and closes); the next stop is rejected from then on, and when the prices move again the
//    walk fills it without the stop: with no window of the order open, the main window's Logs
//    tab gains the notice's line and its status line shows it;
// 4. SIGTERM ends the program with status 0.
// A failing step keeps a picture of the screen ("broker-rejected-stops-failed-<step>.png").

#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <cmath>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;

const QString kAccount = e2e::demoAccount();
const QString kRejectedLine = QStringLiteral("Demo broker: rejected the stop of trade");
constexpr double kPoint = e2e::kDemoEurUsdPip;
// The walk is fixed (see BrokerDesktop::fixTheWalk), so that every run places the same kind
// of order, on a weekday clock (BrokerDesktop::runMidweek), as the other order entry test.
constexpr quint64 kSeed = 52260;

bool describeControlledAccount(QJsonObject *root)
{
    root->insert(QStringLiteral("controlPort"), 0);
    BrokerDesktop::runMidweek(root);
    return BrokerDesktop::keepOneEmptyAccount(root) && BrokerDesktop::fixTheWalk(root, kSeed);
}

QString text(double rate)
{
    return QString::number(std::round(rate * 1e5) / 1e5, 'f', e2e::kDemoEurUsdDigits);
}

// The notice's red (255, 48, 18), smoothed at its edges.
bool noticeRed(QRgb c)
{
    return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 100;
}

} // namespace

class tst_brokerrejectedstops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void miniTicketSaysTheRejectedStopUntilRead();
    void entryOrderStopRejectedWhenItFills();
    void editedStopRejectedWhenItFills();
    void endsCleanly();
    void cleanupTestCase();

private:
    QStringList waitForLine(const QString &pattern, int timeoutMs) { return m_desktop.waitForLine(pattern, timeoutMs); }
    int count(const QString &text) { return m_desktop.countLines(text); }
    int control(const QByteArray &target) const { return m_desktop.control(target); }
    // Red pixels of the notice in an area, once the screen shows more than least; the count.
    int waitForRed(const QRect &area, int least, int timeoutMs)
    {
        int red = 0;
        (void)QTest::qWaitFor([&] {
            const QImage shot = m_desktop.grab();
            red = shot.isNull() ? 0 : e2e::countOf(shot, area, noticeRed);
            return red > least;
        }, testsupport::scaledMs(timeoutMs));
        return red;
    }

    // The prices move again until the walk fills the planned entry and the demo rejects one
    // more stop than before: the trade it rejected it of, or empty when none came.
    QString filledWithoutStop(int rejectedBefore, const e2e::LimitEntry &plan)
    {
        if (!m_desktop.releasePrices()
            || !QTest::qWaitFor([&] { return count(kRejectedLine) > rejectedBefore; }, m_desktop.fillWaitMs(plan)))
            return {};
        QString tradeId;
        QRegularExpressionMatchIterator all =
            QRegularExpression(QStringLiteral("Demo broker: rejected the stop of trade (\\S+): Stop too close to market"))
                .globalMatch(m_desktop.programErrors());
        while (all.hasNext())
            tradeId = all.next().captured(1);
        return tradeId;
    }

    BrokerDesktop m_desktop;
    QString m_main;
    QRect m_mainRect;
    bool m_stepFailed = false;
};

void tst_brokerrejectedstops::initTestCase()
{
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describeControlledAccount, BrokerDesktop::WithControl);
    m_main = m_desktop.mainWindow();
    m_mainRect = m_desktop.mainRect();
}

void tst_brokerrejectedstops::init()
{
    if (m_stepFailed && QByteArray(QTest::currentTestFunction()) != "endsCleanly")
        QSKIP("an earlier step failed");
}

void tst_brokerrejectedstops::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-rejected-stops-failed")))
        m_stepFailed = true;
}

void tst_brokerrejectedstops::miniTicketSaysTheRejectedStopUntilRead()
{
    QCOMPARE(control("/control/rejectstop?text=Stop%20too%20close%20to%20market"), 200);
    // The markets panel's mini ticket, its pips as a fresh ticket has them: stop 50, limit 200.
    QVERIFY(m_desktop.clickMiniTicketBuy(m_main, m_mainRect));
    const QString received =
        QStringLiteral("Demo broker: received CreateOrder type OM account %1 offer 1 side B amount 1000 stop-pips -50 "
                       "limit-pips 200\n")
            .arg(kAccount);
    const QStringList rejected =
        waitForLine(QStringLiteral("Demo broker: rejected the stop of trade (\\S+): Stop too close to market"), 30000);
    QVERIFY2(rejected.size() == 1, qPrintable(m_desktop.programErrors().right(2000)));
    QVERIFY(count(QStringLiteral("Demo broker: opened trade %1, B 1000 of offer 1").arg(rejected.first())) == 1);
    QCOMPARE(count(received), 1);
    QCOMPARE(count(QStringLiteral("Demo broker: refused")), 0);

    // Said on the ticket, in red over its risk line.
    const QRect riskLine = BrokerDesktop::share(m_mainRect, 0.70, 0.92, 0.99, 0.96);
    m_desktop.moveMouseAway(m_mainRect);
    int red = waitForRed(riskLine, 20, 15000);
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-rejected-stop-ticket.png"));
    QVERIFY2(red > 20, qPrintable(QStringLiteral("%1 red pixels on the ticket's risk line").arg(red)));

    // Kept until read: a changed stop box and the seconds after leave it.
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY(m_desktop.click(BrokerDesktop::share(m_mainRect, 0.76, 0.908, 0.76, 0.908).topLeft()));
    m_desktop.keys({QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(QStringLiteral("40")));
    m_desktop.keys({QStringLiteral("Tab")});
    m_desktop.moveMouseAway(m_mainRect);
    QTest::qWait(3000);
    red = waitForRed(riskLine, 20, 5000);
    QVERIFY2(red > 20, qPrintable(QStringLiteral("%1 red pixels once the stop box changed").arg(red)));

    // Read: a click puts the risk line back.
    QVERIFY(m_desktop.click(riskLine.center()));
    m_desktop.moveMouseAway(m_mainRect);
    const bool gone = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        red = shot.isNull() ? -1 : e2e::countOf(shot, riskLine, noticeRed);
        return red == 0;
    }, testsupport::scaledMs(10000));
    QVERIFY2(gone, qPrintable(QStringLiteral("%1 red pixels after the click").arg(red)));
    QCOMPARE(count(received), 1);
}

void tst_brokerrejectedstops::entryOrderStopRejectedWhenItFills()
{
    const QString ticket = m_desktop.openWindow(m_main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("o")},
                                                QStringLiteral("^Order Entry$"));
    QVERIFY2(!ticket.isEmpty(), "the order entry did not open");
    const QRect window(1010, 60, 420, 620);
    QVERIFY(m_desktop.placeWindow(ticket, window));
    m_desktop.moveMouseAway(m_mainRect);
    QTest::qWait(1000);
    const int redBefore = e2e::countOf(m_desktop.grab(), window, noticeRed);

    // The prices stand still until the order waits with its stop, or the step fails; its rate
    // two ticks beyond them, its stop 30 pips and its limit 50 pips from its rate.
    e2e::LimitEntry plan;
    QString why;
    QVERIFY2(m_desktop.holdPricesForLimitEntry(&plan, &why), qPrintable(why));
    auto release = qScopeGuard([this] { m_desktop.releasePrices(); });
    const double stop = plan.buy ? plan.rate - 30 * kPoint : plan.rate + 30 * kPoint;
    const double limit = plan.buy ? plan.rate + 50 * kPoint : plan.rate - 50 * kPoint;
    const QString opened = QStringLiteral("Demo broker: opened trade");
    const int openedBefore = count(opened);
    // From the symbol button: account, order type, symbol, amount; then the rate, the expiry,
    // the stop box and its rate, the limit box and its rate; Sell, Buy.
    QVERIFY(m_desktop.focus(ticket));
    m_desktop.keys(BrokerDesktop::tabs(5), 150);
    m_desktop.keys({QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(text(plan.rate)));
    m_desktop.keys(BrokerDesktop::tabs(2), 150);
    m_desktop.keys({QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(text(stop)));
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(text(limit)));
    m_desktop.keys(plan.buy ? QStringList{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}
                            : QStringList{QStringLiteral("Tab"), QStringLiteral("space")});

    const QStringList sent = waitForLine(
        QStringLiteral("received CreateOrder type LE account %1 offer 1 side ([BS]) amount 1000 rate ([0-9.]+) "
                       "stop ([0-9.]+) limit ([0-9.]+)\\n")
            .arg(kAccount),
        20000);
    QVERIFY2(sent.size() == 4, qPrintable(m_desktop.programErrors().right(2000)));
    QCOMPARE(sent.at(0), QString(plan.buy ? QStringLiteral("B") : QStringLiteral("S")));
    QCOMPARE(text(sent.at(1).toDouble()), text(plan.rate));
    QCOMPARE(text(sent.at(2).toDouble()), text(stop));
    // It waits with its stop; the broker rejects the next stop from now on.
    QCOMPARE(count(opened), openedBefore);
    const int rejectedBefore = count(kRejectedLine);
    QCOMPARE(control("/control/rejectstop?text=Stop%20too%20close%20to%20market"), 200);
    QCOMPARE(count(QStringLiteral("Demo broker: rejected the stop of order")), 0);

    // The prices move again and the walk fills it within seconds: the trade opens without its
    // stop, and the ticket says so.
    release.dismiss();
    const QString tradeId = filledWithoutStop(rejectedBefore, plan);
    QVERIFY2(!tradeId.isEmpty(), qPrintable(m_desktop.programErrors().right(2000)));
    QCOMPARE(count(QStringLiteral("Demo broker: opened trade %1, %2 1000 of offer 1")
                       .arg(tradeId, plan.buy ? QStringLiteral("B") : QStringLiteral("S"))),
             1);
    m_desktop.moveMouseAway(m_mainRect);
    const int red = waitForRed(window, redBefore + 40, 20000);
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-rejected-stop-entry.png"));
    QVERIFY2(red > redBefore + 40,
             qPrintable(QStringLiteral("%1 red pixels on the Order Entry window, %2 before").arg(red).arg(redBefore)));
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder type LE")), 1);
}

void tst_brokerrejectedstops::editedStopRejectedWhenItFills()
{
    // A new Order Entry window, where the step before left its own: the one not there before.
    const QString name = QStringLiteral("^Order Entry$");
    QString found;
    QVERIFY(m_desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name},
                              &found));
    const QStringList before = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY(m_desktop.menu({QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("o")}));
    QString ticket;
    QVERIFY2(QTest::qWaitFor([&] {
        QString ids;
        m_desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name},
                          &ids);
        for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!before.contains(id))
                ticket = id;
        }
        return !ticket.isEmpty();
    }, testsupport::scaledMs(10000)), "no new order entry opened");
    QVERIFY(m_desktop.placeWindow(ticket, QRect(1010, 60, 420, 620)));

    // Its rate two ticks beyond the held prices, its limit 50 pips from it, its stop box left
    // unticked (its rate field is then out of the tab order).
    e2e::LimitEntry plan;
    QString why;
    QVERIFY2(m_desktop.holdPricesForLimitEntry(&plan, &why), qPrintable(why));
    auto release = qScopeGuard([this] { m_desktop.releasePrices(); });
    const double limit = plan.buy ? plan.rate + 50 * kPoint : plan.rate - 50 * kPoint;
    QVERIFY(m_desktop.focus(ticket));
    m_desktop.keys(BrokerDesktop::tabs(5), 150);
    m_desktop.keys({QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(text(plan.rate)));
    m_desktop.keys(BrokerDesktop::tabs(3), 150);
    m_desktop.keys({QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(text(limit)));
    m_desktop.keys(plan.buy ? QStringList{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}
                            : QStringList{QStringLiteral("Tab"), QStringLiteral("space")});
    const QStringList sent = waitForLine(
        QStringLiteral("received CreateOrder type LE account %1 offer 1 side ([BS]) amount 1000 rate ([0-9.]+) "
                       "limit ([0-9.]+)\\n")
            .arg(kAccount),
        20000);
    QVERIFY2(sent.size() == 3, qPrintable(m_desktop.programErrors().right(2000)));
    QCOMPARE(text(sent.at(1).toDouble()), text(plan.rate));

    // The main window on the whole screen with its mini blotter (View > Mini Blotter,
    // Ctrl+Shift+Y) under the charts: its Orders tab (the second) lists the order alone (the
    // trades' stops and limits are not listed there).
    const QRect screen(0, 0, 1600, 900);
    QVERIFY(m_desktop.placeWindow(m_main, screen));
    QVERIFY(m_desktop.xdotool({QStringLiteral("windowraise"), m_main}));
    QVERIFY(m_desktop.focus(m_main));
    m_desktop.keys({QStringLiteral("ctrl+shift+y")});
    QPoint grip;
    QVERIFY2(QTest::qWaitFor([&] {
        grip = BrokerDesktop::dockGrip(m_desktop.grab(), screen);
        return !grip.isNull();
    }, testsupport::scaledMs(10000)), "the mini blotter did not show");
    QVERIFY(m_desktop.click(QPoint(182, grip.y() + 20)));
    m_desktop.moveMouseAway(QRect(0, 0, 1600, 700));
    QVERIFY(m_desktop.contextMenu(QPoint(400, grip.y() + 68),
                                  {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString dialog = m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 20000);
    e2e::keepPicture(m_desktop.grab(), QStringLiteral("broker-rejected-stop-edit.png"));
    QVERIFY2(!dialog.isEmpty(), "the order's stop dialog did not open");
    QVERIFY(m_desktop.focus(dialog));
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("Down"),
                    QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(QStringLiteral("-30")));
    m_desktop.keys({QStringLiteral("Return")});
    const QStringList edited =
        waitForLine(QStringLiteral("received EditOrder account %1 order (\\S+) stop ([0-9.]+)\\n").arg(kAccount), 20000);
    QVERIFY2(edited.size() == 2, qPrintable(m_desktop.programErrors().right(2000)));
    const double stop = plan.buy ? plan.rate - 30 * kPoint : plan.rate + 30 * kPoint;
    QCOMPARE(text(edited.at(1).toDouble()), text(stop));
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 0).isEmpty(); },
                            testsupport::scaledMs(20000)));

    // The Logs tab in front; the status line and the log as they stand before the fill.
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY(m_desktop.click(QPoint(705, grip.y() + 20)));
    m_desktop.moveMouseAway(QRect(0, 0, 1600, 700));
    const QRect statusLine = BrokerDesktop::share(screen, 0.16, 0.972, 0.60, 0.998);
    const QRect logRows(QPoint(60, grip.y() + 45), QPoint(1300, 860));
    QImage quiet;
    QVERIFY(QTest::qWaitFor([&] { return !(quiet = m_desktop.grab()).isNull(); }, testsupport::scaledMs(10000)));
    const int rejectedBefore = count(kRejectedLine);
    QCOMPARE(control("/control/rejectstop?text=Stop%20too%20close%20to%20market"), 200);

    release.dismiss();
    const QString tradeId = filledWithoutStop(rejectedBefore, plan);
    QVERIFY2(!tradeId.isEmpty(), qPrintable(m_desktop.programErrors().right(2000)));
    QCOMPARE(count(QStringLiteral("Demo broker: opened trade %1, %2 1000 of offer 1")
                       .arg(tradeId, plan.buy ? QStringLiteral("B") : QStringLiteral("S"))),
             1);
    int statusChanged = 0;
    int logChanged = 0;
    const bool told = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        if (shot.isNull() || shot.size() != quiet.size())
            return false;
        statusChanged = e2e::changedPixels(quiet, shot, statusLine);
        logChanged = e2e::changedPixels(quiet, shot, logRows);
        return statusChanged > 200 && logChanged > 200;
    }, testsupport::scaledMs(20000));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-rejected-stop-edited.png"));
    QVERIFY2(told, qPrintable(QStringLiteral("%1 pixels of the status line changed, %2 of the log")
                                  .arg(statusChanged)
                                  .arg(logChanged)));
}

void tst_brokerrejectedstops::endsCleanly()
{
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_desktop.program().process->exitCode(), 0);
}

void tst_brokerrejectedstops::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokerrejectedstops)
#include "tst_brokerrejectedstops.moc"
