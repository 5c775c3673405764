// The trade analysis of the real broker program (broker type 0) against its demo broker, on a
// real X server (Xvfb), driven with the keyboard (xdotool) and watched from outside. The demo
// broker starts from a description of this test's own: its first account has traded for three
// weeks (nine closed trades over seven instruments, long and short), holds one position and one
// entry order. Window > Extensions > Trade Analysis opens the window, already on the first
// account of the logged-in session; "Charts" and Download fetch the statement the demo broker
// serves on loopback (its one line on the program's error output names the account and the
// nine closed trades: the request reached it), and each of the seven charts is judged from the
// screen by the colours only it draws.
//
// The menus are reached by the accelerators the menu bar assigns (Window is Alt+W, Extensions
// E, Trade Analysis A); inside the window the report choice is the field after the account,
// the chart choice four fields further. The start logs in by itself (the remembered login of
// the settings, automatic). A failing step keeps a picture of the screen.

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>


#include "e2e/brokerdesktop.h"

namespace {

const QString kAccount = QStringLiteral("DEMO-1001");

// The book of the test's demo broker: closed trades (offer, side, amount, opened and closed
// hours ago), then one open position and one entry order.
struct BookEntry
{
    const char *kind;
    const char *offer;
    const char *side;
    int amount;
    double openedHoursAgo;
    double closedHoursAgo;
};

const BookEntry kBook[] = {
    {"closed", "1", "B", 10000, 480, 470}, {"closed", "2", "S", 10000, 400, 396}, {"closed", "3", "B", 20000, 330, 300},
    {"closed", "1", "S", 10000, 250, 249}, {"closed", "5", "B", 10000, 200, 150}, {"closed", "10", "B", 1000, 170, 120},
    {"closed", "8", "S", 10000, 100, 90},  {"closed", "1", "B", 10000, 60, 30},   {"closed", "4", "S", 10000, 26, 4},
    {"open", "3", "S", 20000, 3, 0},
};
constexpr int kClosedTrades = 9;

// The colours of the charts' items: the curve's pen and fill, the bars of the palette, the
// winners and losers.
const QRgb kCurvePen = qRgb(0x57, 0x9D, 0x1C);
const QRgb kCurveFill = qRgb(0xAE, 0xCF, 0x00);
const QRgb kBar = qRgb(0x00, 0x45, 0x86);
const QRgb kShort = qRgb(0xFF, 0x42, 0x0E);
const QRgb kLong = qRgb(0xFF, 0xD3, 0x20);
const QRgb kWinner = qRgb(0xAE, 0xCF, 0x00);
const QRgb kLoser = qRgb(0xFF, 0x95, 0x0E);

struct Chart
{
    QString name;
    QVector<QRgb> colours; // each drawn by the chart
    int pixels;            // at least this many of each
};

// The shipped description with this test's book in place of the shipped one.
bool describeBook(QJsonObject *root)
{
    QJsonArray book;
    for (const BookEntry &entry : kBook) {
        book.append(QJsonObject{{"kind", entry.kind},
                                {"account", kAccount},
                                {"offer", entry.offer},
                                {"side", entry.side},
                                {"amount", entry.amount},
                                {"openedHoursAgo", entry.openedHoursAgo},
                                {"closedHoursAgo", entry.closedHoursAgo}});
    }
    book.append(QJsonObject{{"kind", "entry"}, {"account", kAccount}, {"offer", "2"}, {"side", "B"},
                            {"type", "LE"}, {"amount", 10000}, {"points", 50}});
    root->insert(QStringLiteral("book"), book);
    root->insert(QStringLiteral("statementPort"), 0);
    return true;
}

} // namespace

class tst_brokertradeanalysis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tradeAnalysisDownloadsAndDrawsTheStatement();
    void cleanupTestCase();

private:
    e2e::BrokerDesktop m_desktop;
};

void tst_brokertradeanalysis::initTestCase()
{
    E2E_START_BROKER_DESKTOP(m_desktop, true, describeBook);
}

void tst_brokertradeanalysis::tradeAnalysisDownloadsAndDrawsTheStatement()
{
    // The main window, logged in to the demo broker at start.
    const QString main = m_desktop.waitForMainWindow(40000);
    QVERIFY2(!main.isEmpty(), "the main window did not open");

    // Window > Extensions > Trade Analysis.
    const QString window = m_desktop.openWindow(main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("a")},
                                                QStringLiteral("^Trade Analysis$"));
    if (window.isEmpty())
        m_desktop.keepLastPicture(QStringLiteral("broker-trade-analysis-failed.png"));
    QVERIFY2(!window.isEmpty(), "the trade analysis window did not open");
    QVERIFY(m_desktop.focus(window));

    // "Charts" in the report choice, then Download (again while the session still logs in).
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("Down")});
    const QString served = QStringLiteral("Demo broker: sent the statement of %1 with %2 closed trades")
                               .arg(kAccount).arg(kClosedTrades);
    bool requested = false;
    for (int attempt = 0; attempt < 10 && !requested; ++attempt) {
        m_desktop.keys({QStringLiteral("alt+d")});
        requested = m_desktop.waitForError(served, 3000);
    }
    if (!requested)
        m_desktop.keepLastPicture(QStringLiteral("broker-trade-analysis-failed.png"));
    QVERIFY2(requested, qPrintable(m_desktop.programErrors().right(2000)));

    // Each chart in turn, from the chart choice four fields after the report choice; the one
    // shown first is selected already.
    const QVector<Chart> charts = {
        {QStringLiteral("account-activity"), {kCurvePen, kCurveFill}, 200},
        {QStringLiteral("cumulative-profit"), {kCurvePen, kCurveFill}, 200},
        {QStringLiteral("balance-change"), {kBar}, 50},
        {QStringLiteral("symbol-popularity"), {kBar, kShort, kLong}, 50},
        {QStringLiteral("duration-to-profit"), {kCurvePen}, 100},
        {QStringLiteral("trades-closed"), {kBar}, 50},
        {QStringLiteral("winners-and-losers"), {}, 50},
    };
    QImage previous;
    for (int i = 0; i < charts.size(); ++i) {
        const Chart &chart = charts.at(i);
        if (i == 1)
            m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
        if (i > 0)
            m_desktop.keys({QStringLiteral("Down")});
        QRect area;
        QString why;
        const bool drawn = QTest::qWaitFor([&] {
            const QImage shot = m_desktop.grab();
            // The chart lies below the row of choices at the top of the window.
            area = m_desktop.windowRect(window).adjusted(0, 110, 0, 0) & shot.rect();
            QStringList counts;
            bool all = !area.isEmpty();
            for (QRgb colour : chart.colours) {
                const int n = e2e::countColour(shot, area, colour);
                counts << QStringLiteral("#%1: %2").arg(colour & 0xffffff, 6, 16, QLatin1Char('0')).arg(n);
                all = all && n >= chart.pixels;
            }
            if (chart.colours.isEmpty()) {
                // Winners, losers or both, as the walk had it.
                const int n = e2e::countColour(shot, area, kWinner) + e2e::countColour(shot, area, kLoser);
                counts << QStringLiteral("winners and losers: %1").arg(n);
                all = all && n >= chart.pixels;
            }
            const int changed = previous.isNull() ? area.width() * area.height() : e2e::changedPixels(previous, shot, area);
            counts << QStringLiteral("%1 pixels changed").arg(changed);
            why = counts.join(QStringLiteral(", "));
            return all && changed > 1000;
        }, testsupport::scaledMs(10000));
        const QImage picture = m_desktop.lastPicture().copy(area.adjusted(0, -110, 0, 0));
        const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(QStringLiteral("broker-trade-analysis-%1.png").arg(chart.name)));
        if (!drawn)
            e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-trade-analysis-failed.png"));
        QVERIFY2(drawn, qPrintable(chart.name + QStringLiteral(": ") + why));
        previous = m_desktop.lastPicture();
    }
}

void tst_brokertradeanalysis::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokertradeanalysis)
#include "tst_brokertradeanalysis.moc"
