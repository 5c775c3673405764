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
// 3. prices stop for a while: the markets panel stands still, then moves again;
// 4. the session drops: the program logs in again by itself (its connection guards), sends no
//    order again, and the Trades tab lists the trade again;
// 5. a margin call: the broker closes the position; the Trades tab empties and the Closed
//    Trades tab lists it;
// 6. SIGTERM ends the program with status 0.
// A failing step keeps a picture of the screen ("broker-faults-failed-<step>.png").

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include "e2e/brokerdesktop.h"
#include "support/rawhttpclient.h"

namespace {

const QString kAccount = QStringLiteral("DEMO-1001");
// The blotter paints the side cell of a buy white on blue.
const QRgb kBuyCell = qRgb(0x00, 0x00, 0xff);

// One account, nothing traded yet, and the control on a free port.
bool describeControlledAccount(QJsonObject *root)
{
    QJsonArray accounts = root->value(QStringLiteral("accounts")).toArray();
    if (accounts.isEmpty())
        return false;
    while (accounts.size() > 1)
        accounts.removeLast();
    root->insert(QStringLiteral("accounts"), accounts);
    root->insert(QStringLiteral("book"), QJsonArray());
    root->insert(QStringLiteral("controlPort"), 0);
    return accounts.first().toObject().value(QStringLiteral("id")).toString() == kAccount;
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
    void endsCleanly();
    void cleanupTestCase();

private:
    // The first match of pattern in the program's error output, its captures (the match itself
    // without any); empty when none came within timeoutMs.
    QStringList waitForLine(const QString &pattern, int timeoutMs);
    int count(const QString &text) { return m_desktop.programErrors().count(text); }
    // A request of the demo's control; its HTTP status (0 without an answer).
    int control(const QByteArray &target);
    void moveMouseAway();
    void clickBuy();
    QRect firstRow() const { return QRect(m_blotterRect.left(), m_blotterRect.top() + 50, m_blotterRect.width(), 38); }
    QRect belowFirstRow() const
    {
        return QRect(QPoint(m_blotterRect.left(), firstRow().bottom() + 1), m_blotterRect.bottomRight());
    }
    // Waits until the blotter's current tab shows rows buy rows (0 or 1); false with what it
    // shows in why.
    bool waitForBuyRows(int rows, QString *why, int timeoutMs = 20000);

    e2e::BrokerDesktop m_desktop;
    quint16 m_controlPort = 0;
    QString m_main;
    QString m_blotter;
    QRect m_mainRect;
    QRect m_blotterRect;
    QString m_tradeId;
    bool m_stepFailed = false;
};

void tst_brokerfaults::initTestCase()
{
    E2E_START_BROKER_DESKTOP(m_desktop, true, describeControlledAccount);
    m_main = m_desktop.waitForMainWindow(60000);
    QVERIFY2(!m_main.isEmpty(), "the main window did not open");
    m_mainRect = m_desktop.windowRect(m_main);
    QVERIFY(!m_mainRect.isEmpty());
    const QStringList port = waitForLine(QStringLiteral("Demo broker: control at http://127\\.0\\.0\\.1:(\\d+)/control/"), 60000);
    QVERIFY2(!port.isEmpty(), qPrintable(m_desktop.programErrors().right(2000)));
    m_controlPort = quint16(port.first().toUInt());
    QVERIFY(!waitForLine(QStringLiteral("Demo broker: session connected \\(login 1\\)"), 60000).isEmpty());

    // The blotter beside the main window, on its Trades tab (after Accounts and Orders).
    m_blotter = m_desktop.openWindow(m_main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("t")},
                                     QStringLiteral("^Blotter$"));
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
    const QSize screen = m_desktop.grab().size();
    m_blotterRect = QRect(m_mainRect.right() + 1, 0, screen.width() - m_mainRect.right() - 1, screen.height());
    QVERIFY(m_desktop.placeWindow(m_blotter, m_blotterRect));
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("ctrl+Tab"), QStringLiteral("ctrl+Tab")});

    // The mini ticket's stop and limit pips to 0, so that a Buy opens a bare trade.
    QVERIFY(m_desktop.focus(m_main));
    for (const QPoint &field : {e2e::BrokerDesktop::share(m_mainRect, 0.76, 0.908, 0.76, 0.908).topLeft(),
                                e2e::BrokerDesktop::share(m_mainRect, 0.834, 0.908, 0.834, 0.908).topLeft()}) {
        QVERIFY(m_desktop.click(field));
        m_desktop.keys({QStringLiteral("ctrl+a")});
        QVERIFY(m_desktop.type(QStringLiteral("0")));
        m_desktop.keys({QStringLiteral("Tab")});
    }
}

void tst_brokerfaults::init()
{
    // The steps build on each other: after a failed one the rest have nothing to act on.
    if (m_stepFailed)
        QSKIP("an earlier step failed");
}

void tst_brokerfaults::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    m_stepFailed = true;
    const QImage shot = m_desktop.grab();
    if (!shot.isNull())
        shot.save(QDir(qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath()))
                      .filePath(QStringLiteral("broker-faults-failed-%1.png").arg(QLatin1String(QTest::currentTestFunction()))));
}

QStringList tst_brokerfaults::waitForLine(const QString &pattern, int timeoutMs)
{
    const QRegularExpression expression(pattern);
    QRegularExpressionMatch match;
    (void)QTest::qWaitFor([&] {
        match = expression.match(m_desktop.programErrors());
        return match.hasMatch() || !m_desktop.program().isRunning();
    }, testsupport::scaledMs(timeoutMs));
    if (!match.hasMatch())
        return {};
    // The captures; the whole line's match for a pattern without any.
    return expression.captureCount() > 0 ? match.capturedTexts().mid(1) : QStringList{match.captured(0)};
}

int tst_brokerfaults::control(const QByteArray &target)
{
    RawHttpClient client;
    if (!client.connectTo(m_controlPort))
        return 0;
    client.get(target);
    if (!client.waitForReplies(1, testsupport::scaledMs(10000)))
        return 0;
    return client.replies().first().status;
}

void tst_brokerfaults::moveMouseAway()
{
    m_desktop.xdotool({QStringLiteral("mousemove"), QString::number(m_mainRect.left() + 20),
                       QString::number(m_mainRect.bottom() + 150)});
    QTest::qWait(300);
}

void tst_brokerfaults::clickBuy()
{
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY(m_desktop.click(e2e::BrokerDesktop::share(m_mainRect, 0.929, 0.817, 0.929, 0.817).topLeft()));
}

bool tst_brokerfaults::waitForBuyRows(int rows, QString *why, int timeoutMs)
{
    moveMouseAway();
    int first = 0;
    int below = 0;
    const bool shown = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        first = e2e::countColour(shot, firstRow(), kBuyCell);
        below = e2e::countColour(shot, belowFirstRow(), kBuyCell);
        return (rows == 1 ? first >= 300 : first == 0) && below == 0;
    }, testsupport::scaledMs(timeoutMs));
    *why = QStringLiteral("%1 pixels of a \"B\" cell in the first row, %2 below it").arg(first).arg(below);
    return shown;
}

void tst_brokerfaults::refusedOrderOpensNothing()
{
    QCOMPARE(control("/control/refuse?text=Demo%20market%20closed"), 200);
    clickBuy();
    const QString received = QStringLiteral("Demo broker: received CreateOrder type OM account %1 offer 1 side B amount 1000\n")
                                 .arg(kAccount);
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: refused CreateOrder: Demo market closed"), 30000).isEmpty(),
             qPrintable(m_desktop.programErrors().right(2000)));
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
}

void tst_brokerfaults::rejectedStopKeepsTheDialogOpen()
{
    QCOMPARE(control("/control/rejectstop?text=Demo%20stop%20rejected"), 200);
    // The trade row's menu: Edit Stop Order... first; the Stop group checked, Pips, -20, OK.
    QVERIFY(m_desktop.focus(m_blotter));
    QVERIFY(m_desktop.click(firstRow().center() - QPoint(m_blotterRect.width() / 4, 0), 3));
    QTest::qWait(800);
    m_desktop.keys({QStringLiteral("Down"), QStringLiteral("Return")});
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
    const QRect panel = e2e::BrokerDesktop::share(m_mainRect, 0.75, 0.17, 0.99, 0.70);
    moveMouseAway();
    // Moving before: the demo's prices change every tick.
    QImage before = m_desktop.grab();
    QVERIFY(QTest::qWaitFor([&] {
        QTest::qWait(1000);
        const QImage later = m_desktop.grab();
        return !later.isNull() && later.size() == before.size() && e2e::changedPixels(before, later, panel) > 20;
    }, testsupport::scaledMs(20000)));

    QCOMPARE(control("/control/silent?ms=40000"), 200);
    QTest::qWait(3000); // the last tick's highlights fade
    before = m_desktop.grab();
    int changed = 0;
    for (int i = 0; i < 8 && changed <= 3; ++i) {
        QTest::qWait(1000);
        changed = e2e::changedPixels(before, m_desktop.grab(), panel);
    }
    QVERIFY2(changed <= 3, qPrintable(QStringLiteral("%1 pixels of the markets panel changed while silent").arg(changed)));

    // Moving again once the silence ends.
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
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder type CM")), 0);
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
