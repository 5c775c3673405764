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
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "e2e/programprocess.h"
#include "e2e/screenreading.h"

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

int countColour(const QImage &shot, const QRect &area, QRgb colour)
{
    int n = 0;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (line[x] & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return n;
}

struct Chart
{
    QString name;
    QVector<QRgb> colours; // each drawn by the chart
    int pixels;            // at least this many of each
};

} // namespace

class tst_brokertradeanalysis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tradeAnalysisDownloadsAndDrawsTheStatement();
    void cleanupTestCase();

private:
    QImage grab();
    bool xdotool(const QStringList &arguments, QString *output = nullptr);
    void keys(const QStringList &sequence);
    QString findWindow(const QString &name, int timeoutMs);
    QRect windowRect(const QString &window);
    bool writeDemoDescription(const QString &file);
    QString programErrors();

    QString m_program;
    QString m_import;
    QString m_xdotool;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_scratch;
    e2e::Child m_display;
    e2e::Child m_orvane;
    QString m_displayName;
    QByteArray m_errors;
    QImage m_last;
};

void tst_brokertradeanalysis::initTestCase()
{
    m_program = qEnvironmentVariable("ORVANE_BROKER_PROGRAM");
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    const e2e::DesktopTools tools = e2e::findDesktopTools(true);
    if (!tools.missing.isEmpty())
        QSKIP(qPrintable(tools.missing));
    m_import = tools.import;
    m_xdotool = tools.xdotool;

    m_home = std::make_unique<QTemporaryDir>();
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_scratch->isValid());
    const QString demo = m_scratch->filePath(QStringLiteral("demo_broker.json"));
    QVERIFY(writeDemoDescription(demo));
    QVERIFY(e2e::rememberDemoLogin(m_home->path()));

    QVERIFY(e2e::startDisplay(m_display, &m_displayName));
    QProcessEnvironment env = e2e::freshHome(m_home->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.insert(QStringLiteral("ORVANE_DEMO_BROKER"), demo);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    m_orvane.process->setProcessEnvironment(env);
    m_orvane.process->setStandardOutputFile(QProcess::nullDevice());
    m_orvane.process->start(m_program, {});
    QVERIFY2(m_orvane.process->waitForStarted(10000), qPrintable(m_orvane.process->errorString()));
}

// The shipped description with this test's book in place of the shipped one.
bool tst_brokertradeanalysis::writeDemoDescription(const QString &file)
{
    QFile shipped(qEnvironmentVariable("ORVANE_DEMO_BROKER_FILE"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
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
    root.insert(QStringLiteral("book"), book);
    root.insert(QStringLiteral("statementPort"), 0);
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(root).toJson()) > 0;
}

QImage tst_brokertradeanalysis::grab()
{
    m_last = e2e::grabScreen(m_import, m_displayName, m_scratch->filePath(QStringLiteral("screen.png")));
    return m_last;
}

bool tst_brokertradeanalysis::xdotool(const QStringList &arguments, QString *output)
{
    return e2e::runXdotool(m_xdotool, m_displayName, arguments, output);
}

// One key (or chord) at a time, with time for a menu or a page to change between them.
void tst_brokertradeanalysis::keys(const QStringList &sequence)
{
    for (const QString &key : sequence) {
        xdotool({QStringLiteral("key"), key});
        QTest::qWait(300);
    }
}

QString tst_brokertradeanalysis::findWindow(const QString &name, int timeoutMs)
{
    return e2e::findWindow(m_xdotool, m_displayName, name, timeoutMs);
}

QRect tst_brokertradeanalysis::windowRect(const QString &window)
{
    QString shell;
    if (!xdotool({"getwindowgeometry", "--shell", window}, &shell))
        return {};
    QHash<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// What the program wrote to its error output so far.
QString tst_brokertradeanalysis::programErrors()
{
    m_errors += m_orvane.process->readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

void tst_brokertradeanalysis::tradeAnalysisDownloadsAndDrawsTheStatement()
{
    // The main window, logged in to the demo broker at start.
    const QString main = findWindow(QStringLiteral("Orvane"), 40000);
    QVERIFY2(!main.isEmpty(), "the main window did not open");
    QTest::qWait(2000);
    // A login dialog that asks all the same takes the remembered login as it stands.
    const QString login = findWindow(QStringLiteral("^FXCM Login$"), 0);
    if (!login.isEmpty()) {
        QVERIFY(xdotool({"windowfocus", "--sync", login}));
        keys({QStringLiteral("Return")});
        QTest::qWait(1000);
    }

    // Window > Extensions > Trade Analysis. A loaded machine may open a menu after the next key
    // went to the window beneath: the menus close and the keys go again.
    QString window;
    for (int attempt = 0; attempt < 3 && window.isEmpty(); ++attempt) {
        if (attempt > 0)
            keys({QStringLiteral("Escape"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        QVERIFY(xdotool({"windowfocus", "--sync", main}));
        keys({QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("a")});
        window = findWindow(QStringLiteral("^Trade Analysis$"), 10000);
    }
    if (window.isEmpty())
        e2e::keepPicture(grab(), QStringLiteral("broker-trade-analysis-failed.png"));
    QVERIFY2(!window.isEmpty(), "the trade analysis window did not open");
    QVERIFY(xdotool({"windowfocus", "--sync", window}));

    // "Charts" in the report choice, then Download (again while the session still logs in).
    keys({QStringLiteral("Tab"), QStringLiteral("Down")});
    const QString served = QStringLiteral("Demo broker: sent the statement of %1 with %2 closed trades")
                               .arg(kAccount).arg(kClosedTrades);
    bool requested = false;
    for (int attempt = 0; attempt < 10 && !requested; ++attempt) {
        keys({QStringLiteral("alt+d")});
        requested = QTest::qWaitFor([&] { return programErrors().contains(served); }, 3000);
    }
    if (!requested)
        e2e::keepPicture(grab(), QStringLiteral("broker-trade-analysis-failed.png"));
    QVERIFY2(requested, qPrintable(programErrors().right(2000)));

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
            keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
        if (i > 0)
            keys({QStringLiteral("Down")});
        QRect area;
        QString why;
        const bool drawn = QTest::qWaitFor([&] {
            const QImage shot = grab();
            // The chart lies below the row of choices at the top of the window.
            area = windowRect(window).adjusted(0, 110, 0, 0) & shot.rect();
            QStringList counts;
            bool all = !area.isEmpty();
            for (QRgb colour : chart.colours) {
                const int n = countColour(shot, area, colour);
                counts << QStringLiteral("#%1: %2").arg(colour & 0xffffff, 6, 16, QLatin1Char('0')).arg(n);
                all = all && n >= chart.pixels;
            }
            if (chart.colours.isEmpty()) {
                // Winners, losers or both, as the walk had it.
                const int n = countColour(shot, area, kWinner) + countColour(shot, area, kLoser);
                counts << QStringLiteral("winners and losers: %1").arg(n);
                all = all && n >= chart.pixels;
            }
            const int changed = previous.isNull() ? area.width() * area.height() : e2e::changedPixels(previous, shot, area);
            counts << QStringLiteral("%1 pixels changed").arg(changed);
            why = counts.join(QStringLiteral(", "));
            return all && changed > 1000;
        }, 10000);
        const QImage picture = m_last.copy(area.adjusted(0, -110, 0, 0));
        const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(QStringLiteral("broker-trade-analysis-%1.png").arg(chart.name)));
        if (!drawn)
            e2e::keepPicture(m_last, QStringLiteral("broker-trade-analysis-failed.png"));
        QVERIFY2(drawn, qPrintable(chart.name + QStringLiteral(": ") + why));
        previous = m_last;
    }
}

void tst_brokertradeanalysis::cleanupTestCase()
{
    if (m_orvane.isRunning())
        m_orvane.terminate(10000);
}

QTEST_GUILESS_MAIN(tst_brokertradeanalysis)
#include "tst_brokertradeanalysis.moc"
