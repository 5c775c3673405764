// The real broker program (broker type 0) when its broker misbehaves: the demo broker's control
// (a loopback port the demo announces on the program's error output) makes it refuse an order,
// reject a stop, stand its prices still, drop the session and call margin, while the program
// runs on a real X server (Xvfb) and is driven with the mouse and keys (xdotool). Judged from
// outside: the screen, what the demo broker says it received (each request once, never sent
// again after a fault or a reconnection) and the program's exit.
//
// In order, on one account with nothing traded:
// 1. the next order is refused: the mini ticket's Buy reaches the broker once, is refused with
//    the control's text, and the blotter's Trades tab stays empty; the next Buy opens a trade;
// 2. the next stop is rejected: the position's Edit Stop Order dialog sends the stop once, the
//    broker refuses it with the text and the dialog stays open;
// 3. prices stand still (the control holds them): the markets panel stands still, then moves
//    again once they are released;
// 4. the session drops: the program logs in again by itself (its connection guards), sends no
//    order again, and the Trades tab lists the trade again;
// 5. a margin call: the broker closes the position; the Trades tab empties and the Closed
//    Trades tab lists it;
//    the program tells it in a window titled with the account that stays through the next
//    trade until its OK is pressed; a second call on two trades lists both;
// 6. the broker refuses a change of the symbol subscriptions (the demo refuses every batch of
//    them: "Unknown offer"): the markets panel's Symbols... dialog sends it once, its busy bar
//    ends and it shows the broker's text;
// 7. a logout and a login (File > Broker): the markets panel's Order Ticket page follows the
//    new session's prices and time, with its per-pip value as before;
// 8. SIGTERM ends the program with status 0.
// Steps 1-5 build on each other; 6 and 7 stand alone. A failing step keeps a picture of the
// screen ("broker-faults-failed-<step>.png").

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;
using e2e::kBuyCell;

const QString kAccount = e2e::demoAccount();
// The demo refuses a subscription batch as a whole: its parent names no offer.
const QString kSubscriptionRefusal = QStringLiteral("Demo subscriptions closed");

// One account, nothing traded yet, and the control on a free port.
bool describeControlledAccount(QJsonObject *root)
{
    root->insert(QStringLiteral("controlPort"), 0);
    return BrokerDesktop::keepOneEmptyAccount(root);
}

// Is c the grey of a dialog's background (the program's dark palette)?
bool dialogGrey(QRgb c)
{
    return qRed(c) == 0x44 && qGreen(c) == 0x44 && qBlue(c) == 0x44;
}

bool lightGrey(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return r > 0x90 && qAbs(r - g) < 12 && qAbs(r - b) < 12;
}

// A line of text on the dialog's own grey above its buttons, from its left margin, as wide as
// a sentence: the broker's text. Rows of the busy bar or of the list are not the dialog's grey.
// The left six tenths only: the buttons stand on the right.
bool textAboveButtons(const QImage &shot, const QRect &dialog, QString *why)
{
    const QRect band = QRect(QPoint(dialog.left(), dialog.bottom() - 90),
                             QPoint(dialog.left() + dialog.width() * 6 / 10, dialog.bottom() - 30)) & shot.rect();
    int rows = 0;
    int left = band.right();
    int right = band.left();
    for (int y = band.top(); y <= band.bottom(); ++y) {
        int grey = 0;
        int light = 0;
        for (int x = band.left(); x <= band.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            grey += dialogGrey(c) ? 1 : 0;
            if (lightGrey(c)) {
                ++light;
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
        rows += grey >= band.width() / 2 && light > 0 ? 1 : 0;
    }
    *why = QStringLiteral("%1 rows of text on the dialog's grey, from %2 to %3 pixels of its left")
               .arg(rows).arg(left - dialog.left()).arg(right - dialog.left());
    return rows >= 5 && left - dialog.left() < 40 && right - left >= 150;
}

// The red of a refusal's text (and its edges on the dark theme).
bool refusalRed(QRgb c)
{
    return qRed(c) >= 0xa0 && qGreen(c) < 0x60 && qBlue(c) < 0x50;
}

} // namespace

class tst_brokerfaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedOrderOpensNothing();
    void rejectedStopKeepsTheDialogOpen();
    void silentPricesStandStill();
    void droppedSessionComesBackAsItWas();
    void marginCallClosesThePosition();
    void marginCallIsToldUntilRead();
    void refusedSubscriptionEndsTheWait();
    void orderTicketFollowsANewLogin();
    void endsCleanly();
    void cleanupTestCase();

private:
    QStringList waitForLine(const QString &pattern, int timeoutMs) { return m_desktop.waitForLine(pattern, timeoutMs); }
    int count(const QString &text) { return m_desktop.countLines(text); }
    int control(const QByteArray &target) const { return m_desktop.control(target); }
    void moveMouseAway() { m_desktop.moveMouseAway(m_mainRect); }
    void clickBuy() { QVERIFY(m_desktop.clickMiniTicketBuy(m_main, m_mainRect)); }
    // Waits until the blotter's current tab shows rows buy rows (0 or 1); false with what it
    // shows in why.
    bool waitForBuyRows(int rows, QString *why, int timeoutMs = 20000)
    {
        return m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, kBuyCell, rows, why, timeoutMs);
    }

    BrokerDesktop m_desktop;
    QString m_main;
    QString m_blotter;
    QRect m_mainRect;
    QRect m_blotterRect;
    QString m_tradeId;
    bool m_stepFailed = false;
};

void tst_brokerfaults::initTestCase()
{
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describeControlledAccount, BrokerDesktop::WithControl);
    m_main = m_desktop.mainWindow();
    m_mainRect = m_desktop.mainRect();

    // The blotter beside the main window, on its Trades tab (after Accounts and Orders).
    const QSize screen = m_desktop.grab().size();
    m_blotterRect = QRect(m_mainRect.right() + 1, 0, screen.width() - m_mainRect.right() - 1, screen.height());
    m_blotter = m_desktop.openBlotter(m_main, m_blotterRect);
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("ctrl+Tab"), QStringLiteral("ctrl+Tab")});

    QVERIFY(m_desktop.zeroMiniTicketPegs(m_main, m_mainRect));
}

void tst_brokerfaults::init()
{
    // The trade's steps build on each other: after a failed one they have nothing to act on.
    // The subscriptions and the new login stand alone, and the program must still end well.
    const QByteArray step(QTest::currentTestFunction());
    const bool alone = step == "refusedSubscriptionEndsTheWait" || step == "orderTicketFollowsANewLogin"
        || step == "endsCleanly";
    if (m_stepFailed && !alone)
        QSKIP("an earlier step failed");
}

void tst_brokerfaults::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-faults-failed")))
        m_stepFailed = true;
}

void tst_brokerfaults::refusedOrderOpensNothing()
{
    QCOMPARE(control("/control/refuse?text=Demo%20market%20closed"), 200);
    clickBuy();
    const QString received = QStringLiteral("Demo broker: received CreateOrder type OM account %1 offer 1 side B amount 1000\n")
                                 .arg(kAccount);
    const QString refused = QStringLiteral("Demo broker: refused CreateOrder: Demo market closed");
    QVERIFY2(!waitForLine(refused, 30000).isEmpty(), qPrintable(m_desktop.programErrors().right(2000)));
    // The ticket says it in red over its risk line, and nothing of it moved: the next click on
    // Buy (below) lands on Buy again.
    const QRect riskLine = BrokerDesktop::share(m_mainRect, 0.70, 0.92, 0.99, 0.96);
    moveMouseAway();
    int red = 0;
    QVERIFY2(QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        red = shot.isNull() ? 0 : e2e::countOf(shot, riskLine, refusalRed);
        return red > 20;
    }, testsupport::scaledMs(10000)), qPrintable(QStringLiteral("%1 red pixels on the ticket's risk line").arg(red)));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-faults-ticket-refused.png"));
    // Sent once; nothing opened, and the Trades tab stays empty a while after.
    QTest::qWait(3000);
    QCOMPARE(count(received), 1);
    QCOMPARE(count(QStringLiteral("Demo broker: opened trade")), 0);
    QString why;
    QVERIFY2(waitForBuyRows(0, &why), qPrintable(why));

    // The broker takes the next one.
    clickBuy();
    const QStringList opened = waitForLine(QStringLiteral("Demo broker: opened trade (\\S+), B 1000 of offer 1 at"), 30000);
    QCOMPARE(opened.size(), 1);
    m_tradeId = opened.first();
    QCOMPARE(count(received), 2);
    QVERIFY2(waitForBuyRows(1, &why), qPrintable(why));

    // Closed from the blotter's menu (Edit Stop, Edit Limit, Close Partial, Close Trade) and
    // refused: the blotter says it under its rows, and the trade stays where it was.
    const int closed = count(QStringLiteral("Demo broker: closed trade"));
    QCOMPARE(control("/control/refuse?text=Demo%20market%20closed"), 200);
    QVERIFY(m_desktop.focus(m_blotter));
    QVERIFY(m_desktop.openFirstRowMenu(m_blotterRect, {QStringLiteral("Down"), QStringLiteral("Down"),
                                                       QStringLiteral("Down"), QStringLiteral("Down"),
                                                       QStringLiteral("Return")}));
    QVERIFY2(QTest::qWaitFor([&] { return count(refused) == 2; }, testsupport::scaledMs(30000)),
             qPrintable(m_desktop.programErrors().right(2000)));
    const QRect underRows(QPoint(m_blotterRect.left(), m_blotterRect.bottom() - m_blotterRect.height() / 5),
                          m_blotterRect.bottomRight());
    moveMouseAway();
    red = 0;
    QVERIFY2(QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        red = shot.isNull() ? 0 : e2e::countOf(shot, underRows, refusalRed);
        return red > 20;
    }, testsupport::scaledMs(10000)), qPrintable(QStringLiteral("%1 red pixels under the blotter's rows").arg(red)));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-faults-blotter-refused.png"));
    QCOMPARE(count(QStringLiteral("Demo broker: closed trade")), closed);
    QVERIFY2(waitForBuyRows(1, &why), qPrintable(why));
}

void tst_brokerfaults::rejectedStopKeepsTheDialogOpen()
{
    QCOMPARE(control("/control/rejectstop?text=Demo%20stop%20rejected"), 200);
    // The trade row's menu: Edit Stop Order... first; the Stop group checked, Pips, -20, OK.
    QVERIFY(m_desktop.focus(m_blotter));
    QVERIFY(m_desktop.openFirstRowMenu(m_blotterRect, {QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString dialog = m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 20000);
    QVERIFY2(!dialog.isEmpty(), "the position's stop dialog did not open");
    QVERIFY(m_desktop.focus(dialog));
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("Down"),
                    QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(QStringLiteral("-20")));
    m_desktop.keys({QStringLiteral("Return")});

    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: refused CreateOrder: Demo stop rejected"), 30000).isEmpty(),
             qPrintable(m_desktop.programErrors().right(2000)));
    // The dialog stays, showing why; the stop went once and is not sent again.
    QTest::qWait(3000);
    QVERIFY(!m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 0).isEmpty());
    e2e::keepPicture(m_desktop.grab(), QStringLiteral("broker-faults-stop-rejected.png"));
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder type S account %1 trade %2").arg(kAccount, m_tradeId)), 1);
    QVERIFY(m_desktop.focus(dialog));
    m_desktop.keys({QStringLiteral("Escape")});
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 0).isEmpty(); },
                            testsupport::scaledMs(10000)));
}

void tst_brokerfaults::silentPricesStandStill()
{
    const QRect panel = BrokerDesktop::share(m_mainRect, 0.75, 0.17, 0.99, 0.70);
    moveMouseAway();
    // Moving before: the demo's prices change every tick.
    QImage before = m_desktop.grab();
    QVERIFY(QTest::qWaitFor([&] {
        QTest::qWait(1000);
        const QImage later = m_desktop.grab();
        return !later.isNull() && later.size() == before.size() && e2e::changedPixels(before, later, panel) > 20;
    }, testsupport::scaledMs(20000)));

    // Held until the panel was seen standing still (or the step failed), however long the
    // pictures take in a slow build; the demo's own test sees a silence end by itself.
    QString why;
    QVERIFY2(m_desktop.holdPrices(&why), qPrintable(why));
    auto release = qScopeGuard([this] { m_desktop.releasePrices(); });
    QTest::qWait(3000); // the last tick's highlights fade
    // A picture the loaded machine could not take tells nothing: it is taken again.
    QVERIFY(QTest::qWaitFor([&] { return !(before = m_desktop.grab()).isNull(); }, testsupport::scaledMs(10000)));
    int changed = 0;
    int compared = 0;
    for (int i = 0; i < 12 && compared < 8 && changed <= 3; ++i) {
        QTest::qWait(1000);
        const QImage later = m_desktop.grab();
        if (later.isNull() || later.size() != before.size())
            continue;
        ++compared;
        changed = e2e::changedPixels(before, later, panel);
    }
    QVERIFY2(compared > 0, "no picture of the screen while silent");
    QVERIFY2(changed <= 3, qPrintable(QStringLiteral("%1 pixels of the markets panel changed while silent").arg(changed)));

    // Moving again once the silence ends.
    release.dismiss();
    QVERIFY(m_desktop.releasePrices());
    QVERIFY(QTest::qWaitFor([&] {
        QTest::qWait(1000);
        const QImage later = m_desktop.grab();
        return !later.isNull() && later.size() == before.size() && e2e::changedPixels(before, later, panel) > 20;
    }, testsupport::scaledMs(60000)));
}

void tst_brokerfaults::droppedSessionComesBackAsItWas()
{
    const int orders = count(QStringLiteral("Demo broker: received CreateOrder"));
    QCOMPARE(control("/control/drop"), 200);
    QVERIFY(!waitForLine(QStringLiteral("Demo broker: dropped the session"), 10000).isEmpty());
    // The program's guards log in again at once; the tables load as they were.
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: session connected \\(login 2\\)"), 60000).isEmpty(),
             qPrintable(m_desktop.programErrors().right(2000)));
    QString why;
    QVERIFY2(waitForBuyRows(1, &why, 30000), qPrintable(why));
    // Nothing was sent again, and a few seconds on still nothing.
    QTest::qWait(5000);
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder")), orders);
    QCOMPARE(count(QStringLiteral("Demo broker: session connected")), 2);
    QCOMPARE(control("/control/state"), 200);
}

void tst_brokerfaults::marginCallClosesThePosition()
{
    // The refused close of the first step is the program's only one so far.
    const QString closes = QStringLiteral("Demo broker: received CreateOrder type CM");
    const int closesBefore = count(closes);
    QCOMPARE(control("/control/margincall?account=" + kAccount.toLatin1()), 200);
    QVERIFY(!waitForLine(QStringLiteral("Demo broker: closed trade %1 at").arg(m_tradeId), 30000).isEmpty());
    QVERIFY(!waitForLine(QStringLiteral("Demo broker: margin call on %1, 1 positions closed").arg(kAccount), 10000).isEmpty());
    QString why;
    QVERIFY2(waitForBuyRows(0, &why), qPrintable(why));
    // The Closed Trades tab, next to Trades, lists it.
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("ctrl+Tab")});
    QVERIFY2(waitForBuyRows(1, &why), qPrintable(why));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-faults-margin-call.png"));
    // The program asked for nothing itself.
    QCOMPARE(count(closes), closesBefore);
}

void tst_brokerfaults::marginCallIsToldUntilRead()
{
    const QString title = QStringLiteral("^Margin Call on %1$").arg(kAccount);
    // The call of the step before, on one trade.
    QString notice = m_desktop.findWindow(title, 20000);
    QVERIFY2(!notice.isEmpty(), "no window told the margin call");
    const int oneTradeHigh = m_desktop.windowRect(notice).height();
    QVERIFY(oneTradeHigh > 0);

    // A new trade brings new rows and messages; the window stays until it is read.
    const int opened = count(QStringLiteral("Demo broker: opened trade"));
    clickBuy();
    QVERIFY(QTest::qWaitFor([&] { return count(QStringLiteral("Demo broker: opened trade")) > opened; },
                            testsupport::scaledMs(30000)));
    QCOMPARE(m_desktop.findWindow(title, 0), notice);
    const QImage shot = m_desktop.grab();
    shot.save(QDir(qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath()))
                  .filePath(QStringLiteral("broker-faults-margin-call-notice.png")));
    QVERIFY(m_desktop.focus(notice));
    m_desktop.keys({QStringLiteral("Return")});
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(title, 0).isEmpty(); }, testsupport::scaledMs(10000)));

    // A second trade, and a call on both: one window lists the two.
    clickBuy();
    QVERIFY(QTest::qWaitFor([&] { return count(QStringLiteral("Demo broker: opened trade")) > opened + 1; },
                            testsupport::scaledMs(30000)));
    QCOMPARE(control("/control/margincall?account=" + kAccount.toLatin1()), 200);
    QVERIFY(!waitForLine(QStringLiteral("Demo broker: margin call on %1, 2 positions closed").arg(kAccount), 30000).isEmpty());
    notice = m_desktop.findWindow(title, 20000);
    QVERIFY2(!notice.isEmpty(), "no window told the second margin call");
    int twoTradesHigh = 0;
    QVERIFY2(QTest::qWaitFor([&] { return (twoTradesHigh = m_desktop.windowRect(notice).height()) > oneTradeHigh; },
                             testsupport::scaledMs(10000)),
             qPrintable(QStringLiteral("the window stays %1 pixels high, as for one trade").arg(twoTradesHigh)));
    QVERIFY(m_desktop.focus(notice));
    m_desktop.keys({QStringLiteral("Return")});
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(title, 0).isEmpty(); }, testsupport::scaledMs(10000)));
}

void tst_brokerfaults::refusedSubscriptionEndsTheWait()
{
    // The markets panel's first row's menu: Show Charts, Show Tickets, the two entry orders,
    // Remove, then Symbols....
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY2(m_desktop.contextMenu(BrokerDesktop::share(m_mainRect, 0.807, 0.224, 0.807, 0.224).topLeft(),
                                   {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                    QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}),
             "the markets panel's menu did not open or close");
    const QString dialog = m_desktop.findWindow(QStringLiteral("^Symbol Subscription List$"), 20000);
    QVERIFY2(!dialog.isEmpty(), "the subscription list did not open");
    const QRect rect = m_desktop.windowRect(dialog);
    QVERIFY(!rect.isEmpty());

    // Filtered down to XAU/USD (the filter has the focus), its tick taken off, Apply.
    QVERIFY(m_desktop.focus(dialog));
    QVERIFY(m_desktop.type(QStringLiteral("XAU")));
    QTest::qWait(1000);
    const int before = count(QStringLiteral("Demo broker: received SetSubscriptionStatus"));
    // The demo applies subscription changes; its control makes it refuse this one.
    QCOMPARE(control("/control/refuse?text=Demo%20subscriptions%20closed"), 200);
    QVERIFY(m_desktop.click(BrokerDesktop::share(rect, 0.353, 0.12, 0.353, 0.12).topLeft()));
    QTest::qWait(500);
    QVERIFY(m_desktop.click(BrokerDesktop::share(rect, 0.927, 0.95, 0.927, 0.95).topLeft()));

    const QStringList refused = waitForLine(QStringLiteral("Demo broker: refused SetSubscriptionStatus: ([^\\n]+)"), 30000);
    QCOMPARE(refused, QStringList{kSubscriptionRefusal});
    QCOMPARE(count(QStringLiteral("Demo broker: received SetSubscriptionStatus")), before + 1);

    // The wait ends: the dialog stays, stands still (no busy bar runs) and shows the text.
    moveMouseAway();
    QString why;
    QImage last = m_desktop.grab();
    const bool shown = QTest::qWaitFor([&] {
        QTest::qWait(1000);
        const QImage shot = m_desktop.grab();
        const int moving = e2e::changedPixels(last, shot, rect);
        const bool text = textAboveButtons(shot, rect, &why);
        why += QStringLiteral("; %1 pixels of the dialog changed in a second").arg(moving);
        last = shot;
        return text && moving == 0;
    }, testsupport::scaledMs(20000));
    QVERIFY2(shown, qPrintable(why));
    QVERIFY(!m_desktop.findWindow(QStringLiteral("^Symbol Subscription List$"), 0).isEmpty());
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-faults-subscription-refused.png"));
    // Sent once, not again.
    QTest::qWait(2000);
    QCOMPARE(count(QStringLiteral("Demo broker: received SetSubscriptionStatus")), before + 1);
    QVERIFY(m_desktop.focus(dialog));
    m_desktop.keys({QStringLiteral("Escape")});
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(QStringLiteral("^Symbol Subscription List$"), 0).isEmpty(); },
                            testsupport::scaledMs(10000)));
}

void tst_brokerfaults::orderTicketFollowsANewLogin()
{
    // The markets panel's page box, above its filter: Order Ticket (after Quotes).
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY2(m_desktop.listAt(BrokerDesktop::share(m_mainRect, 0.85, 0.108, 0.85, 0.108).topLeft(),
                              {QStringLiteral("Down"), QStringLiteral("Return")}),
             "the markets panel's page box did not open or close");
    moveMouseAway();
    // The ticket's big prices and their time; its risk text ("Per Pip ...", "Unlimited Risk").
    const QRect prices = BrokerDesktop::share(m_mainRect, 0.708, 0.20, 0.99, 0.305);
    const QRect risk = BrokerDesktop::share(m_mainRect, 0.708, 0.677, 0.87, 0.718);
    // Live before: the time changes with every price.
    const auto follows = [&](int timeoutMs) {
        const QImage first = m_desktop.grab();
        return QTest::qWaitFor([&] {
            QTest::qWait(500);
            const QImage later = m_desktop.grab();
            return !later.isNull() && e2e::changedPixels(first, later, prices) > 20;
        }, testsupport::scaledMs(timeoutMs));
    };
    QVERIFY2(follows(20000), "the order ticket does not follow the prices");
    const QImage riskBefore = m_desktop.lastPicture().copy(risk);
    QVERIFY2(e2e::countColour(riskBefore, riskBefore.rect(), riskBefore.pixel(0, 0))
                 < riskBefore.width() * riskBefore.height() * 95 / 100,
             "no risk text on the order ticket");

    // File > Broker > Logout (the first enabled entry, Reconnect, is highlighted), then Login...
    // (now the first) and the login dialog as remembered.
    const int logins = count(QStringLiteral("Demo broker: session connected"));
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+f"), QStringLiteral("b"), QStringLiteral("Down"), QStringLiteral("Return")}),
             "the File menu did not open or close");
    QTest::qWait(3000);
    const QString login = m_desktop.openWindow(m_main, {QStringLiteral("alt+f"), QStringLiteral("b"), QStringLiteral("Return")},
                                               QStringLiteral("^FXCM Login$"));
    QVERIFY2(!login.isEmpty(), "no login dialog after the logout");
    QVERIFY(m_desktop.focus(login));
    m_desktop.keys({QStringLiteral("Return")});
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: session connected \\(login %1\\)").arg(logins + 1), 60000).isEmpty(),
             qPrintable(m_desktop.programErrors().right(2000)));

    // The ticket follows the new session's prices at once and keeps following them, and its
    // per-pip value is the offer's again (the same 1 K as before the logout).
    moveMouseAway();
    QVERIFY2(follows(15000), "the order ticket stands still after the login");
    QVERIFY2(follows(15000), "the order ticket stopped following the prices");
    QString why;
    const bool sameRisk = QTest::qWaitFor([&] {
        const int changed = e2e::changedPixels(riskBefore, m_desktop.grab().copy(risk), riskBefore.rect());
        why = QStringLiteral("%1 pixels of the risk text differ from before the logout").arg(changed);
        return changed <= 3;
    }, testsupport::scaledMs(15000));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-faults-ticket-after-login.png"));
    QVERIFY2(sameRisk, qPrintable(why));
}

void tst_brokerfaults::endsCleanly()
{
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_desktop.program().process->exitCode(), 0);
}

void tst_brokerfaults::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokerfaults)
#include "tst_brokerfaults.moc"
