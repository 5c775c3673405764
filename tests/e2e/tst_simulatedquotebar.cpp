// The real program on a real X server (Xvfb) against the exchange simulator, driven through
// xdotool: the quote bar's "s FEED:symbol" command on the first-start workspace's left chart,
// typed the way a user types, in lower case or upper case whatever the exchange writes.
// - Gemini "ethusd", Ethfinex "tETHUSD" (in the exchange's own mixed case) and Bitfinex
//   "tbtcusd" load: the simulator is asked for their history under the exchange's spelling, the chart
//   shows bars, and the chart files SIGTERM leaves name the symbol as the exchange writes it,
//   on the side the exchange serves (Last); the first start's three charts share symbol
//   channel 1, so all three follow the left one;
// - a symbol the feed does not know leaves the chart empty and says so in the program's log
//   at once, rather than waiting for ever.
//
// The quote bar takes the focus with Ctrl+; (semicolon); Return runs its command.

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include "e2e/simulateddesktop.h"

class tst_simulatedquotebar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartsShowBars();
    void lowerCaseGeminiSymbolLoads();
    void unknownSymbolIsTold();
    void mixedCaseSymbolLoads_data();
    void mixedCaseSymbolLoads();
    void chartFileKeepsTheExchangesSpelling();
    void cleanupTestCase();

private:
    // Activates the left chart, then runs the command in the quote bar.
    void command(const QString &text);
    // How many history requests of the simulator's HTTP server hold the text in their path.
    int historyRequests(const QString &pathPart) const;
    // Waits until a history request holds the text in its path, more than `before` of them;
    // else keeps the screen's picture and says which paths were asked for since.
    bool historyAsked(const QString &pathPart, int before, QString *why);
    // Waits until the left chart shows bars; keeps the picture under the name either way.
    bool leftChartShowsBars(const QString &picture, QString *why);

    e2e::SimulatedDesktop m_desktop;
    QVector<QRect> m_tiles;
};

void tst_simulatedquotebar::initTestCase()
{
    simulator::Options options;
    options.tickMs = 0;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

void tst_simulatedquotebar::chartsShowBars()
{
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(40000, QStringLiteral("simulated-quotebar-failed.png"), &m_tiles, &why),
             qPrintable(why));
}

void tst_simulatedquotebar::command(const QString &text)
{
    QCOMPARE(m_tiles.size(), 3);
    const QRect pane = e2e::plotArea(m_tiles.first());
    QVERIFY(m_desktop.xdotool({QStringLiteral("mousemove"), QString::number(pane.center().x()),
                               QString::number(pane.top() + pane.height() * 70 / 100), QStringLiteral("click"),
                               QStringLiteral("1")}));
    QTest::qWait(300);
    QVERIFY(m_desktop.keys({QStringLiteral("ctrl+semicolon")}));
    QVERIFY(m_desktop.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}));
    QVERIFY(m_desktop.keys({QStringLiteral("Return")}));
    QVERIFY(m_desktop.moveMouseAway());
}

int tst_simulatedquotebar::historyRequests(const QString &pathPart) const
{
    int count = 0;
    for (const LoopbackHttpServer::Request &request : m_desktop.exchange().http()->requests())
        count += request.path.contains(pathPart) ? 1 : 0;
    return count;
}

bool tst_simulatedquotebar::historyAsked(const QString &pathPart, int before, QString *why)
{
    const int requestsBefore = m_desktop.exchange().http()->requests().size();
    if (QTest::qWaitFor([&] { return historyRequests(pathPart) > before; }, testsupport::scaledMs(20000)))
        return true;
    QStringList paths;
    const QList<LoopbackHttpServer::Request> requests = m_desktop.exchange().http()->requests();
    for (int i = requestsBefore; i < requests.size(); ++i)
        paths << requests.at(i).path;
    (void)m_desktop.grab();
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-quotebar-failed.png"));
    *why = QStringLiteral("no history of %1 was asked of the simulator; meanwhile: %2")
               .arg(pathPart, paths.isEmpty() ? QStringLiteral("nothing") : paths.join(QStringLiteral(", ")));
    return false;
}

bool tst_simulatedquotebar::leftChartShowsBars(const QString &picture, QString *why)
{
    const bool shown = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        const QVector<QRect> tiles = e2e::chartTiles(shot);
        if (tiles.size() != 3) {
            *why = QStringLiteral("the screen does not show the three first-start charts");
            return false;
        }
        return e2e::barsShown(shot, e2e::plotArea(tiles.first()), why);
    }, testsupport::scaledMs(20000));
    e2e::keepPicture(m_desktop.lastPicture(), shown ? picture : QStringLiteral("simulated-quotebar-failed.png"));
    return shown;
}

void tst_simulatedquotebar::lowerCaseGeminiSymbolLoads()
{
    // Gemini writes its pairs in lower case and takes their history from Cryptowatch.
    command(QStringLiteral("s gemini:ethusd"));
    QString why;
    QVERIFY2(historyAsked(QStringLiteral("/markets/gemini/ethusd/"), 0, &why), qPrintable(why));
    QVERIFY2(leftChartShowsBars(QStringLiteral("simulated-quotebar-gemini.png"), &why), qPrintable(why));
}

void tst_simulatedquotebar::unknownSymbolIsTold()
{
    command(QStringLiteral("s okex:nosuch"));
    const QByteArray told = "OKEX does not know the symbol NOSUCH";
    QVERIFY2(QTest::qWaitFor([&] { return m_desktop.errorOutput().contains(told); }, testsupport::scaledMs(20000)),
             "the program did not say that OKEx does not know the symbol");
    // Nothing of the earlier symbol stays, and nothing was asked for the unknown one.
    QString why;
    const bool emptied = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        const QVector<QRect> tiles = e2e::chartTiles(shot);
        return tiles.size() == 3 && !e2e::barsShown(shot, e2e::plotArea(tiles.first()), &why);
    }, testsupport::scaledMs(10000));
    e2e::keepPicture(m_desktop.lastPicture(), emptied ? QStringLiteral("simulated-quotebar-unknown.png")
                                                      : QStringLiteral("simulated-quotebar-failed.png"));
    QVERIFY2(emptied, "the left chart still shows bars");
    QCOMPARE(historyRequests(QStringLiteral("nosuch")) + historyRequests(QStringLiteral("NOSUCH")), 0);
}

void tst_simulatedquotebar::mixedCaseSymbolLoads_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("Ethfinex as the exchange writes it") << "s ETHFINEX:tETHUSD" << "tETHUSD";
    QTest::newRow("Bitfinex in lower case") << "s bitfinex:tbtcusd" << "tBTCUSD";
}

void tst_simulatedquotebar::mixedCaseSymbolLoads()
{
    QFETCH(QString, typed);
    QFETCH(QString, symbol);
    const int before = historyRequests(QLatin1Char(':') + symbol + QLatin1Char('/'));
    command(typed);
    QString why;
    QVERIFY2(historyAsked(QLatin1Char(':') + symbol + QLatin1Char('/'), before, &why), qPrintable(why));
    QVERIFY2(leftChartShowsBars(QStringLiteral("simulated-quotebar-bitfinex.png"), &why), qPrintable(why));
}

void tst_simulatedquotebar::chartFileKeepsTheExchangesSpelling()
{
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitCode(), 0);
    const QDir workspaces(e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/workspaces"));
    const QStringList names = workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(names.size(), 1);
    const QDir workspace(workspaces.filePath(names.first()));
    // The three charts of the first start share symbol channel 1: the other two followed the
    // left one to every symbol it was given, the last Bitfinex's.
    QStringList bitfinex;
    for (const QString &file : workspace.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name)) {
        QSettings chart(workspace.filePath(file), QSettings::IniFormat);
        QCOMPARE(chart.value(QStringLiteral("chart/dataFeed")).toString(), QStringLiteral("BITFINEX"));
        bitfinex << chart.value(QStringLiteral("chart/symbol")).toString();
        QCOMPARE(chart.value(QStringLiteral("chart/bidAskSide")).toInt(), 3);
    }
    const QString exchanges = QStringLiteral("tBTCUSD");
    QCOMPARE(bitfinex, (QStringList{exchanges, exchanges, exchanges}));
}

void tst_simulatedquotebar::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulatedquotebar)
#include "tst_simulatedquotebar.moc"
