// A price alert in the real program on a real X server (Xvfb) against the exchange simulator,
// driven as a user would, with the mouse and the keyboard (xdotool), and watched from outside:
// the alert is set in the "Price Alert" dialog opened from the alert table, on GDAX BTC-USD
// above the current price; it stays quiet while the price walks below it, and fires when the
// simulated price jumps over it: the status line turns to the alert colour and the alert's
// row in the table turns red (a triggered alert, "T"). After SIGTERM "alarms.ini" holds it,
// and the program started again shows it still triggered.
//
// The status line's alert colour and a triggered row share one red (#DD0000), which nothing
// else on the first-start screen shows.

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <memory>

#include "core/clock.h"
#include "e2e/simulateddesktop.h"
#include "support/loopbackwebsocketserver.h"

namespace {

const QString kGdax = QStringLiteral("gdax");
const QString kProduct = QStringLiteral("BTC-USD");
const QRgb kAlertRed = qRgb(0xDD, 0x00, 0x00);
// The alert is set this far above the price, and the price jumps twice as far.
constexpr double kAbove = 1.02;
constexpr double kJump = 1.04;

// Pixels of exactly that colour in the rows from top to bottom.
int countColour(const QImage &shot, QRgb colour, int top, int bottom)
{
    int n = 0;
    for (int y = qMax(0, top); y <= qMin(bottom, shot.height() - 1); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            n += (line[x] & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return n;
}

// The status bar: the band of one colour at the bottom of the window, its top row. It is
// read at the left edge and in the middle, the higher top counting: a widget at either place
// (the quote field's combo box sits at the left edge) hides the band there.
int statusBarTop(const QImage &shot, const QRect &window)
{
    int top = window.bottom() - 1;
    for (const int x : {window.left() + 3, window.center().x()}) {
        const QRgb bottom = shot.pixel(x, window.bottom() - 1);
        int y = window.bottom() - 1;
        while (y > window.top() && shot.pixel(x, y - 1) == bottom)
            --y;
        top = qMin(top, y);
    }
    return top;
}

} // namespace

class tst_simulatedalerts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void alertSetInTheDialogFiresOnAJump();
    void quitKeepsTheAlertInTheAlarmFile();
    void aRestartShowsTheSpentAlertTriggered();
    void cleanupTestCase();

private:
    e2e::SimulatedDesktop m_desktop;
    double m_level = 0;
};

void tst_simulatedalerts::initTestCase()
{
    simulator::Options options;
    options.tickMs = 250;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);
    {
        // The tables below the charts shown, as View > Mini Blotter leaves them.
        QSettings config(e2e::configFile(m_desktop.homePath()), QSettings::IniFormat);
        config.setValue(QStringLiteral("widgets/tables"), true);
    }
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

void tst_simulatedalerts::alertSetInTheDialogFiresOnAJump()
{
    // The program is up and its GDAX feed follows BTC-USD.
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.exchange().gdaxTickerSubscribed(kProduct) || !m_desktop.program().isRunning(); }, testsupport::scaledMs(40000)));
    QVERIFY(m_desktop.program().isRunning());

    // The tables below the charts are shown (the settings say so), the alert table their
    // first page: its empty rows lie just above the status bar. The window is measured once
    // it has settled (the same in two pictures a second apart, its status bar whole): a slow
    // build lays it out well after the subscription.
    QImage shot0;
    QRect window;
    int statusTop = -1;
    const bool settled = QTest::qWaitFor([&] {
        QTest::qWait(1000);
        const QImage next = m_desktop.grab();
        const QRect nextWindow = e2e::windowArea(next);
        const int nextStatusTop = nextWindow.isEmpty() ? -1 : statusBarTop(next, nextWindow);
        const bool same = !nextWindow.isEmpty() && nextWindow == window && nextStatusTop == statusTop;
        shot0 = next;
        window = nextWindow;
        statusTop = nextStatusTop;
        return same && statusTop > window.top() + window.height() / 2 && window.bottom() - statusTop >= 20;
    }, testsupport::scaledMs(20000));
    QVERIFY2(settled, qPrintable(QStringLiteral("window %1x%2, status bar from %3")
                                     .arg(window.width()).arg(window.height()).arg(statusTop)));
    const QPoint inTable(window.center().x(), statusTop - 40);
    QImage shot;

    // Right click, "Add Alarm" once the menu shows (keys sent before it does go to the table;
    // a slow build takes seconds to open it).
    QVERIFY2(m_desktop.contextMenu(inTable, {QStringLiteral("Down"), QStringLiteral("Return")}),
             "the table's menu did not open or close");
    const QString dialog = m_desktop.findWindow(QStringLiteral("^Price Alert$"), 10000);
    if (dialog.isEmpty())
        e2e::keepPicture(m_desktop.grab(), QStringLiteral("simulated-alerts-failed.png"));
    QVERIFY2(!dialog.isEmpty(), "the alert dialog did not open");
    QVERIFY(m_desktop.xdotool({"windowfocus", "--sync", dialog}));

    // Enabled, symbol GDAX:BTC-USD, Bid, Above, y2 a little above the price, y3, repeat 1.
    const qint64 now = cxdata::Clock::instance()->currentMSecsSinceEpoch();
    const double price = m_desktop.exchange().walk().priceAt(kProduct, now);
    m_level = std::round(price * kAbove * 100.0) / 100.0;
    const QString level = QString::number(m_level, 'f', 2);
    QVERIFY(m_desktop.xdotool({"key", "space", "Tab"}));
    QVERIFY(m_desktop.xdotool({"type", "--delay", "20", "GDAX:BTC-USD"}));
    QTest::qWait(500);
    QVERIFY(m_desktop.xdotool({"key", "Tab", "Tab", "Tab"}));
    QVERIFY(m_desktop.xdotool({"type", "--delay", "20", level}));
    QVERIFY(m_desktop.xdotool({"key", "Tab", "Tab"}));
    QVERIFY(m_desktop.xdotool({"type", "--delay", "20", "1"}));
    QVERIFY(m_desktop.xdotool({"key", "Return"}));
    QVERIFY2(QTest::qWaitFor([&] { return m_desktop.findWindow(QStringLiteral("^Price Alert$"), 0).isEmpty(); }, testsupport::scaledMs(5000)),
             "the alert dialog stayed open");

    // Below the level nothing fires.
    QTest::qWait(2000);
    shot = m_desktop.grab();
    QCOMPARE(countColour(shot, kAlertRed, window.top(), window.bottom()), 0);

    // The price jumps over the level: the status line and the alert's row turn red.
    m_desktop.exchange().walk().jump(kProduct, cxdata::Clock::instance()->currentMSecsSinceEpoch(), kJump);
    int statusRed = 0;
    int rowRed = 0;
    const bool fired = QTest::qWaitFor([&] {
        shot = m_desktop.grab();
        statusRed = countColour(shot, kAlertRed, statusTop, window.bottom());
        rowRed = countColour(shot, kAlertRed, window.top(), statusTop - 1);
        return statusRed > window.width() * 10 && rowRed > 200;
    }, testsupport::scaledMs(15000));
    e2e::keepPicture(shot, QString::fromLatin1(fired ? "simulated-alert.png" : "simulated-alerts-failed.png"));
    QVERIFY2(fired, qPrintable(QStringLiteral("red pixels: status line %1, table %2").arg(statusRed).arg(rowRed)));
}

void tst_simulatedalerts::quitKeepsTheAlertInTheAlarmFile()
{
    QVERIFY(m_desktop.program().isRunning());
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitCode(), 0);

    // The fired alert: spent, and its level as typed.
    QSettings alarms(e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/alarms.ini"), QSettings::IniFormat);
    QCOMPARE(alarms.childGroups(), QStringList{"0"});
    alarms.beginGroup(QStringLiteral("0"));
    QCOMPARE(alarms.value(QStringLiteral("symbol")).toString(), QStringLiteral("GDAX:BTC-USD"));
    QCOMPARE(alarms.value(QStringLiteral("enabled")).toBool(), true);
    QCOMPARE(alarms.value(QStringLiteral("y1")).toInt(), 3);
    QCOMPARE(alarms.value(QStringLiteral("condition")).toInt(), 0);
    QCOMPARE(alarms.value(QStringLiteral("y2")).toDouble(), m_level);
    QCOMPARE(alarms.value(QStringLiteral("repeat")).toInt(), 0);
    QCOMPARE(alarms.value(QStringLiteral("id")).toByteArray().size(), 32);
}

// Started again on that alarm file: the spent alert comes back as it was saved, triggered
// (its row red), and does not fire again while the price stays above its level.
void tst_simulatedalerts::aRestartShowsTheSpentAlertTriggered()
{
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.exchange().gdaxTickerSubscribed(kProduct) || !m_desktop.program().isRunning(); }, testsupport::scaledMs(40000)));
    QVERIFY(m_desktop.program().isRunning());

    QImage shot;
    QRect window;
    int statusTop = -1;
    int rowRed = 0;
    const bool shown = QTest::qWaitFor([&] {
        QTest::qWait(1000);
        shot = m_desktop.grab();
        window = e2e::windowArea(shot);
        if (window.isEmpty())
            return false;
        statusTop = statusBarTop(shot, window);
        if (statusTop <= window.top() + window.height() / 2 || window.bottom() - statusTop < 20)
            return false;
        rowRed = countColour(shot, kAlertRed, window.top(), statusTop - 1);
        return rowRed > 200;
    }, testsupport::scaledMs(30000));
    e2e::keepPicture(shot, QString::fromLatin1(shown ? "simulated-alert-restarted.png" : "simulated-alerts-failed.png"));
    QVERIFY2(shown, qPrintable(QStringLiteral("red pixels in the table: %1").arg(rowRed)));

    // Prices keep coming above the level: a spent alert stays quiet.
    QTest::qWait(3000);
    shot = m_desktop.grab();
    QCOMPARE(countColour(shot, kAlertRed, statusTop, window.bottom()), 0);
    QVERIFY(m_desktop.program().terminate(30000));
}

void tst_simulatedalerts::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulatedalerts)
#include "tst_simulatedalerts.moc"
