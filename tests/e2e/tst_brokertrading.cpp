// One market trade in the real broker program (broker type 0) against its demo broker, on a
// real X server (Xvfb), driven with the mouse and keys (xdotool) and watched from outside: its
// screen, what the demo broker says it received (its lines on the program's error output) and
// the files the program saves. The demo broker starts from a description of this test's own:
// one account and no trades, orders or closed trades, so every row and line on the screen is
// the test's, and a walk of a fixed seed on a clock of its own: the demo's market runs from
// the last Wednesday noon (UTC), its walk starting a week before, whatever the day of the run.
//
// In order, as a user does it:
// 1. the markets panel's mini ticket, with its stop and limit pips set to 0, buys 1,000 EUR/USD
//    at market (the blotter has no command that opens a trade);
// 2. Window > Extensions > Trade Blotter opens the blotter (placed beside the main window, as
//    there is no window manager); its Trades tab lists the trade (the "B" cell, white on blue);
// 3. Studies > Overlay Trades > Trades and > Closed Trades on the m15 chart: the entry line;
// 4. the trade row's menu, Edit Stop Order..., a stop 20 pips from the open rate in pips: the
//    demo broker receives the stop at the open rate less 20 pips, the chart shows its line;
// 5. with the selection tool the stop line is dragged further from the price: the demo broker
//    receives the new rate (lower) and the line stands where it was dropped;
// 6. the trade row's menu, Close Trade: the demo broker closes the trade, the Trades tab is
//    empty, the Closed Trades tab lists it, the chart's trade lines are gone and the closed-
//    trade overlay draws it (its green marks);
// 7. SIGTERM ends the program with status 0, and the saved m15 chart keeps both overlays.
// A failing step keeps a picture of the screen ("broker-trading-failed-<step>.png").

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <cmath>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;
using e2e::kBuyCell;

const QString kAccount = e2e::demoAccount();
constexpr double kPoint = 0.0001; // EUR/USD, offer 1 of the shipped description
constexpr int kStopPips = 20;

// The colours the program draws with: the trade overlay's entry and stop lines, the closed-
// trade overlay's marks of a buy, the trade tables' "B" cell.
const QRgb kEntryLine = qRgb(0xac, 0xd0, 0x93);
const QRgb kStopLine = qRgb(0xff, 0x5a, 0x5a);
const QRgb kClosedBuy = qRgb(0x00, 0xff, 0x00);

// The m15 chart fits its value axis to the bars it shows, and the stop goes kStopPips under
// the entry: when the walk sits near the lowest bar of the last hours, that line falls below
// the pane, and near the highest the entry line leaves it at the top. So the walk is fixed (see
// BrokerDesktop::fixTheWalk), with a seed whose price stays well clear of the lowest bid of the
// last three hours (an m15 chart shows more) for the minutes the test trades, and its ask
// under the highest; and those hours are a weekday's (BrokerDesktop::runMidweek), as the
// weekend has no bars.
constexpr quint64 kSeed = 38731;
const e2e::WalkRoom kRoom{kStopPips + 10, 2, 3, 10};

// One account, nothing traded yet, and room under the price for the stop line.
bool describeEmptyAccount(QJsonObject *root)
{
    BrokerDesktop::runMidweek(root);
    return BrokerDesktop::fixTheWalk(root, kSeed, {kRoom}) && BrokerDesktop::keepOneEmptyAccount(root);
}

// The rows of an area where a colour covers at least share of the width: a price line.
QVector<int> lineRows(const QImage &shot, const QRect &area, QRgb colour, double share = 0.6)
{
    QVector<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (e2e::countColour(shot, QRect(area.left(), y, area.width(), 1), colour) >= area.width() * share)
            rows << y;
    }
    return rows;
}

// A rate as the broker quotes EUR/USD: five decimals.
double quoted(double rate)
{
    return std::round(rate * 1e5) / 1e5;
}

} // namespace

class tst_brokertrading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensAMarketTradeFromTheTicket();
    void blotterListsTheTrade();
    void chartShowsTheTrade();
    void stopSetThroughThePositionDialog();
    void stopLineDraggedOnTheChart();
    void closedFromTheTradeTable();
    void savedWithTheOverlays();
    void cleanupTestCase();

private:
    QStringList waitForLine(const QString &pattern, int timeoutMs) { return m_desktop.waitForLine(pattern, timeoutMs); }
    void moveMouseAway() { m_desktop.moveMouseAway(m_mainRect); }
    QRect tradeTable() const { return m_blotterRect.adjusted(0, 30, 0, 0); }
    // The trade row's menu, then an entry picked with the arrow keys (separators are skipped).
    bool openRowMenuAndPick(int downs)
    {
        QStringList keys;
        for (int i = 0; i < downs; ++i)
            keys << QStringLiteral("Down");
        return m_desktop.openFirstRowMenu(m_blotterRect, keys << QStringLiteral("Return"));
    }
    // Waits until the blotter's current table shows one row, of a buy (its "B" cell white on
    // blue); false with what it shows instead.
    bool waitForOneBuyRow(QString *why) { return m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, kBuyCell, 1, why); }

    BrokerDesktop m_desktop;
    QString m_main;
    QString m_blotter;
    QRect m_mainRect;
    QRect m_blotterRect;
    QRect m_pane; // the m15 chart's price pane
    QString m_tradeId;
    double m_openRate = 0.0;
    QString m_stopOrderId;
    double m_stopRate = 0.0;
    bool m_stepFailed = false;
};

void tst_brokertrading::initTestCase()
{
    // Logged in, the charts show bars of the demo broker's history.
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describeEmptyAccount, BrokerDesktop::Charted);
    m_main = m_desktop.mainWindow();
    m_mainRect = m_desktop.mainRect();
    m_pane = BrokerDesktop::pricePanes(m_mainRect).first();
}

void tst_brokertrading::init()
{
    // The steps build on each other: after a failed one the rest have nothing to act on.
    if (m_stepFailed)
        QSKIP("an earlier step failed");
}

// A failed step keeps the screen as it stands then, named after the step.
void tst_brokertrading::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-trading-failed")))
        m_stepFailed = true;
}

void tst_brokertrading::opensAMarketTradeFromTheTicket()
{
    // The mini ticket under the quotes follows EUR/USD; its stop and limit pips go to 0, so
    // that the trade opens without either, then its Buy button.
    QVERIFY(m_desktop.zeroMiniTicketPegs(m_main, m_mainRect));
    QVERIFY(m_desktop.clickMiniTicketBuy(m_main, m_mainRect));

    const QString received = QStringLiteral("Demo broker: received CreateOrder type OM account %1 offer 1 side B amount 1000\n")
                                 .arg(kAccount);
    const QStringList opened = waitForLine(QStringLiteral("Demo broker: opened trade (\\S+), B 1000 of offer 1 at ([0-9.]+)"), 30000);
    QVERIFY2(m_desktop.programErrors().contains(received), qPrintable(m_desktop.programErrors().right(2000)));
    QCOMPARE(opened.size(), 2);
    m_tradeId = opened.at(0);
    m_openRate = opened.at(1).toDouble();
    QVERIFY(m_openRate > 0);
}

void tst_brokertrading::blotterListsTheTrade()
{
    // Beside the main window, as high as the screen: the charts stay in sight.
    const QSize screen = m_desktop.grab().size();
    m_blotterRect = QRect(m_mainRect.right() + 1, 0, screen.width() - m_mainRect.right() - 1, screen.height());
    m_blotter = m_desktop.openBlotter(m_main, m_blotterRect);
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
    QVERIFY(m_desktop.focus(m_blotter));
    // Accounts, Orders, then Trades.
    m_desktop.keys({QStringLiteral("ctrl+Tab"), QStringLiteral("ctrl+Tab")});
    QString why;
    QVERIFY2(waitForOneBuyRow(&why), qPrintable(why));
}

void tst_brokertrading::chartShowsTheTrade()
{
    // The m15 chart becomes the active one (a click with the hand tool moves nothing), then
    // Studies > Overlay Trades > Trades, and > Closed Trades.
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY(m_desktop.click(QPoint(m_pane.center().x(), m_pane.top() + m_pane.height() * 7 / 10)));
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+t"), QStringLiteral("o"), QStringLiteral("t")}),
             "the Studies menu did not open or close");
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+t"), QStringLiteral("o"), QStringLiteral("c")}),
             "the Studies menu did not open or close");
    moveMouseAway();

    QVector<int> entry;
    const bool drawn = QTest::qWaitFor([&] {
        entry = lineRows(m_desktop.grab(), m_pane, kEntryLine);
        return !entry.isEmpty();
    }, testsupport::scaledMs(20000));
    QVERIFY2(drawn, "no entry line on the m15 chart");
    // Nothing closed yet: no closed-trade marks.
    QVERIFY(e2e::countColour(m_desktop.lastPicture(), m_pane, kClosedBuy) < 5);
}

void tst_brokertrading::stopSetThroughThePositionDialog()
{
    // The trade row's menu: Edit Stop Order... first.
    QVERIFY(m_desktop.focus(m_blotter));
    QVERIFY(openRowMenuAndPick(1));
    const QString dialog = m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 20000);
    QVERIFY2(!dialog.isEmpty(), "the position's stop dialog did not open");
    QVERIFY(m_desktop.focus(dialog));
    // From the trade id: the Stop group checked, Pips chosen, -20 typed, OK.
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("Down"),
                    QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(QStringLiteral("-%1").arg(kStopPips)));
    m_desktop.keys({QStringLiteral("Return")});

    const QStringList stop = waitForLine(
        QStringLiteral("Demo broker: received CreateOrder type S account %1 trade %2 side S amount 1000 rate ([0-9.]+)")
            .arg(kAccount, m_tradeId),
        30000);
    QVERIFY2(!stop.isEmpty(), qPrintable(m_desktop.programErrors().right(2000)));
    m_stopRate = stop.first().toDouble();
    // The open rate less 20 pips, as the dialog's pips say.
    QVERIFY2(std::fabs(m_stopRate - quoted(m_openRate - kStopPips * kPoint)) < 1e-9,
             qPrintable(QStringLiteral("stop %1 for a trade opened at %2").arg(m_stopRate, 0, 'g', 10).arg(m_openRate, 0, 'g', 10)));
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 0).isEmpty(); },
                            testsupport::scaledMs(10000)));

    // The stop line, below the entry line (a buy's stop is under its price).
    moveMouseAway();
    QVector<int> stopRows;
    QVector<int> entryRows;
    const bool drawn = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        stopRows = lineRows(shot, m_pane, kStopLine);
        entryRows = lineRows(shot, m_pane, kEntryLine);
        return !stopRows.isEmpty() && !entryRows.isEmpty();
    }, testsupport::scaledMs(20000));
    QVERIFY2(drawn, "no stop line on the m15 chart");
    QVERIFY2(stopRows.first() > entryRows.last(), qPrintable(QStringLiteral("stop line at %1, entry line at %2")
                                                                 .arg(stopRows.first()).arg(entryRows.first())));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-trading-stop.png"));
}

void tst_brokertrading::stopLineDraggedOnTheChart()
{
    const QImage before = m_desktop.grab();
    const QVector<int> stopRows = lineRows(before, m_pane, kStopLine);
    const QVector<int> entryRows = lineRows(before, m_pane, kEntryLine);
    QVERIFY(!stopRows.isEmpty() && !entryRows.isEmpty());
    const int from = stopRows.first();
    // Further from the price by half the stop's distance, so that the market cannot reach it
    // meanwhile; up to the entry side when the pane has no room below.
    const int distance = from - entryRows.first();
    int to = from + distance / 2;
    if (to > m_pane.bottom() - 10)
        to = from - distance / 4;
    // The selection tool (Drawing > Selection, the menu's first entry): the hand pans.
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+d"), QStringLiteral("Return")}), "the Drawing menu did not open or close");
    // Right of the middle: the data tip stands at the pane's left part once the pointer has
    // been over the chart, and a press on it would move the tip, not the line.
    const int x = m_pane.right() - m_pane.width() / 5;
    QVERIFY(m_desktop.drag(QPoint(x, from), QPoint(x, to)));

    const QStringList moved = waitForLine(
        QStringLiteral("Demo broker: received EditOrder account %1 order (\\S+) rate ([0-9.]+)").arg(kAccount), 30000);
    QVERIFY2(moved.size() == 2, qPrintable(m_desktop.programErrors().right(2000)));
    m_stopOrderId = moved.at(0);
    const double rate = moved.at(1).toDouble();
    QVERIFY2(to > from ? rate < m_stopRate : rate > m_stopRate,
             qPrintable(QStringLiteral("dragged from %1 to %2 pixels: stop %3, was %4")
                            .arg(from).arg(to).arg(rate, 0, 'g', 10).arg(m_stopRate, 0, 'g', 10)));
    m_stopRate = rate;

    // The line stands where it was dropped (the broker's rate, within the rounding to a
    // point), and no longer where it was.
    moveMouseAway();
    QVector<int> now;
    const bool placed = QTest::qWaitFor([&] {
        now = lineRows(m_desktop.grab(), m_pane, kStopLine);
        return !now.isEmpty() && std::abs(now.first() - to) <= 4 && !now.contains(from);
    }, testsupport::scaledMs(20000));
    QVERIFY2(placed, qPrintable(QStringLiteral("stop line rows %1 after a drop at %2")
                                    .arg(now.isEmpty() ? QStringLiteral("none") : QString::number(now.first()))
                                    .arg(to)));
}

void tst_brokertrading::closedFromTheTradeTable()
{
    // The trade row's menu: Edit Stop Order..., Edit Limit Order..., Close Partial, Close Trade.
    QVERIFY(m_desktop.focus(m_blotter));
    QVERIFY(openRowMenuAndPick(4));
    const QString received = QStringLiteral("Demo broker: received CreateOrder type CM account %1 offer 1 trade %2 side S amount 1000\n")
                                 .arg(kAccount, m_tradeId);
    const QStringList closed = waitForLine(QStringLiteral("Demo broker: closed trade %1 at ([0-9.]+)").arg(m_tradeId), 30000);
    QVERIFY2(!closed.isEmpty() && m_desktop.programErrors().contains(received),
             qPrintable(m_desktop.programErrors().right(2000)));

    // The Trades tab empties; the chart loses the trade's lines and draws the closed trade.
    moveMouseAway();
    QString why;
    const bool shown = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        const int cells = e2e::countColour(shot, tradeTable(), kBuyCell);
        const int marks = e2e::countColour(shot, m_pane, kClosedBuy);
        const bool lines = !lineRows(shot, m_pane, kStopLine).isEmpty() || !lineRows(shot, m_pane, kEntryLine).isEmpty();
        why = QStringLiteral("%1 pixels of \"B\" cells in the trades table, %2 of closed-trade marks, trade lines %3")
                  .arg(cells).arg(marks).arg(lines ? QStringLiteral("still drawn") : QStringLiteral("gone"));
        return cells == 0 && marks >= 20 && !lines;
    }, testsupport::scaledMs(30000));
    QVERIFY2(shown, qPrintable(why));

    // The Closed Trades tab, next to Trades, lists it.
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("ctrl+Tab")});
    QVERIFY2(waitForOneBuyRow(&why), qPrintable(why));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-trading-closed.png"));
}

void tst_brokertrading::savedWithTheOverlays()
{
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_desktop.program().process->exitCode(), 0);

    // The m15 chart of the saved workspace names both overlays.
    const QDir workspaces(m_desktop.configFolder() + QStringLiteral("/workspaces"));
    const QStringList names = workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(names.size(), 1);
    const QDir workspace(workspaces.filePath(names.first()));
    const QStringList charts = workspace.entryList({QStringLiteral("*m15.chart")}, QDir::Files);
    QCOMPARE(charts.size(), 1);
    QSettings chart(workspace.filePath(charts.first()), QSettings::IniFormat);
    chart.beginGroup(QStringLiteral("overlays"));
    QStringList overlays;
    for (const QString &key : chart.allKeys()) {
        if (key.endsWith(QLatin1String("/name")))
            overlays << chart.value(key).toString();
    }
    overlays.sort();
    QCOMPARE(overlays, QStringList({QStringLiteral("Closed Trades Plot"), QStringLiteral("Trades Plot")}));
}

void tst_brokertrading::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokertrading)
#include "tst_brokertrading.moc"
