// The real program on a real X server (Xvfb) against the exchange simulator, watched only
// from outside: pictures of its screen, what the simulator was asked, its exit status and
// the files it leaves in its home folder. One run of the program goes through the test
// functions in order: the three first-start charts load although history first answers
// 429, a live price moves their last bars, and they follow prices again after malformed
// frames, a dropped socket and a silent exchange; SIGTERM ends it with status 0 and the
// workspace saved.
//
// A price move is made visible by a jump of the simulated price (a few percent, history
// after it agreeing): the last bar stretches and the price scale follows, which a tick of
// the ordinary walk never does, so "the picture changed a lot" means "the live price got
// through".

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "core/clock.h"
#include "e2e/simulateddesktop.h"
#include "exchanges/clients/common/feedpolicy.h"
#include "support/loopbackwebsocketserver.h"

namespace {

const QString kGdax = QStringLiteral("gdax");
const QString kProduct = QStringLiteral("BTC-USD");
const QString kCandles = QStringLiteral("/products/BTC-USD/candles");
constexpr int kJumpPercent = 4;
// Changed pixels in the right part of a chart (last bars and price scale) that only a price
// jump brings about; an ordinary tick changes a few digits of the price label.
constexpr int kMovedPixels = 1500;
// What a tick changes at most: the digits of the price label, a pixel of the last bar.
constexpr int kSteadyPixels = 400;

// Where a moving last price shows: the newest bars and the price scale with its label.
QRect lastBarArea(const QRect &tile)
{
    return QRect(QPoint(tile.left() + tile.width() * 55 / 100, tile.top() + 32), QPoint(tile.right(), tile.bottom() - 25));
}

using e2e::barsShown;
using e2e::changedPixels;
using e2e::chartTiles;
using e2e::plotArea;

} // namespace

class tst_simulatedscreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartsLoadAfterTooManyRequests();
    void livePriceMovesTheLastBars();
    void survivesMalformedFrames();
    void followsPricesAfterTheSocketDrops();
    void followsPricesAfterTheExchangeWasSilent();
    void terminationSavesTheWorkspace();
    void cleanupTestCase();

private:
    // The screen once the charts only tick (a reload after a reconnect, a late history
    // answer are over), so that a large change after it is the price's doing.
    QImage steadyScreen();
    // Jumps the live price and waits until every chart's last bars show it.
    void jumpAndSeeEveryChartMove(int percent, int timeoutMs);
    void jump(int percent);
    void seeEveryChartWithBars(int timeoutMs);
    void seeEveryChartMove(const QImage &before, int timeoutMs);
    bool subscribedSince(int connections) const;

    e2e::SimulatedDesktop m_desktop;
    QVector<QRect> m_tiles;
    double m_peak = 0; // the highest price the feed was made to send
};

void tst_simulatedscreen::initTestCase()
{
    simulator::Options options;
    options.tickMs = 250;
    E2E_PREPARE_DESKTOP(m_desktop, options, false);
    // The first history answers are 429s with a Retry-After of a second; the charts must
    // ask again and load all the same.
    m_desktop.exchange().http()->respondTooManyRequests(kCandles, 2, 1);
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

QImage tst_simulatedscreen::steadyScreen()
{
    QImage previous = m_desktop.grab();
    QImage current = previous;
    const bool settled = QTest::qWaitFor([&] {
        QTest::qWait(250);
        current = m_desktop.grab();
        const bool steady = !current.isNull() && previous.size() == current.size() && std::all_of(m_tiles.cbegin(), m_tiles.cend(), [&](const QRect &tile) {
            return changedPixels(previous, current, lastBarArea(tile)) < kSteadyPixels;
        });
        previous = current;
        return steady;
    }, testsupport::scaledMs(10000));
    if (!settled)
        qWarning("the charts did not settle; a change after this may not be the price's doing");
    return current;
}

bool tst_simulatedscreen::subscribedSince(int connections) const
{
    LoopbackWebSocketServer *gdax = m_desktop.exchange().webSocket(kGdax);
    if (gdax->connectionCount() <= connections || gdax->openConnectionCount() == 0)
        return false;
    return m_desktop.exchange().gdaxTickerSubscribed(kProduct);
}

void tst_simulatedscreen::jump(int percent)
{
    const qint64 now = cxdata::Clock::instance()->currentMSecsSinceEpoch();
    const double was = m_desktop.exchange().walk().priceAt(kProduct, now);
    m_desktop.exchange().walk().jump(kProduct, now, 1.0 + percent / 100.0);
    const double price = m_desktop.exchange().walk().priceAt(kProduct, now + 1);
    QVERIFY(qAbs(price / was - 1.0) > qAbs(percent) / 200.0);
    m_peak = qMax(m_peak, price);
}

void tst_simulatedscreen::seeEveryChartMove(const QImage &before, int timeoutMs)
{
    QVERIFY(m_tiles.size() == 3);
    QVector<int> changed(3);
    const bool moved = QTest::qWaitFor([&] {
        const QImage after = m_desktop.grab();
        if (after.isNull())
            return false;
        for (int i = 0; i < 3; ++i)
            changed[i] = changedPixels(before, after, lastBarArea(m_tiles.at(i)));
        return std::all_of(changed.cbegin(), changed.cend(), [](int n) { return n >= kMovedPixels; });
    }, testsupport::scaledMs(timeoutMs));
    if (!moved)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-run-failed.png"));
    QVERIFY2(moved, qPrintable(QStringLiteral("changed pixels per chart: %1 %2 %3").arg(changed[0]).arg(changed[1]).arg(changed[2])));
}

void tst_simulatedscreen::jumpAndSeeEveryChartMove(int percent, int timeoutMs)
{
    QVERIFY(m_desktop.program().isRunning());
    QVERIFY(m_tiles.size() == 3);
    const QImage before = steadyScreen();
    QVERIFY(!before.isNull());
    jump(percent);
    if (!QTest::currentTestFailed())
        seeEveryChartMove(before, timeoutMs);
}

void tst_simulatedscreen::seeEveryChartWithBars(int timeoutMs)
{
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(timeoutMs, QStringLiteral("simulated-run-failed.png"), &m_tiles, &why),
             qPrintable(why));
}

void tst_simulatedscreen::chartsLoadAfterTooManyRequests()
{
    seeEveryChartWithBars(40000);
    if (QTest::currentTestFailed())
        return;
    // Both refused requests were asked again, besides one request per chart.
    QVERIFY2(m_desktop.exchange().http()->requestCount(kCandles) >= 5, qPrintable(QString::number(m_desktop.exchange().http()->requestCount(kCandles))));
    QVERIFY(subscribedSince(0));
    // The picture of an ordinary simulated run, before any fault or price jump.
    e2e::keepPicture(steadyScreen(), QStringLiteral("simulated-run.png"));
}

void tst_simulatedscreen::livePriceMovesTheLastBars()
{
    jumpAndSeeEveryChartMove(kJumpPercent, 10000);
}

void tst_simulatedscreen::survivesMalformedFrames()
{
    LoopbackWebSocketServer *gdax = m_desktop.exchange().webSocket(kGdax);
    const int connections = gdax->connectionCount();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(m_desktop.exchange().sendMalformed(kGdax));
        QTest::qWait(200);
    }
    // The same socket still carries the prices, and they reach the charts.
    jumpAndSeeEveryChartMove(-kJumpPercent, 10000);
    QCOMPARE(gdax->connectionCount(), connections);
}

void tst_simulatedscreen::followsPricesAfterTheSocketDrops()
{
    LoopbackWebSocketServer *gdax = m_desktop.exchange().webSocket(kGdax);
    const int connections = gdax->connectionCount();
    QVERIFY(m_desktop.exchange().dropSockets(kGdax));
    // The feed opens another socket (no sooner than its distance between connects) and
    // subscribes anew, well within one turn of its watchdog.
    const cxfeed::FeedPolicy &policy = cxfeed::policies::Gdax;
    const int reconnectMs = policy.minSecondsBetweenConnects * 1000 + cxfeed::family::WatchdogIntervalMs;
    QVERIFY(QTest::qWaitFor([&] { return subscribedSince(connections); }, testsupport::scaledMs(reconnectMs + 5000)));
    // The charts load again (they may have missed prices meanwhile), then follow the price.
    seeEveryChartWithBars(20000);
    if (!QTest::currentTestFailed())
        jumpAndSeeEveryChartMove(kJumpPercent, 10000);
}

void tst_simulatedscreen::followsPricesAfterTheExchangeWasSilent()
{
    QVERIFY(m_tiles.size() == 3);
    LoopbackWebSocketServer *gdax = m_desktop.exchange().webSocket(kGdax);
    const int connections = gdax->connectionCount();
    // While the exchange says nothing the charts stand still, whatever the price does...
    QVERIFY(m_desktop.exchange().setSilent(kGdax, true));
    const QImage quiet = steadyScreen();
    jump(-kJumpPercent);
    QTest::qWait(3000);
    const QImage later = m_desktop.grab();
    for (const QRect &tile : qAsConst(m_tiles))
        QVERIFY2(changedPixels(quiet, later, lastBarArea(tile)) < kMovedPixels,
                 qPrintable(QString::number(changedPixels(quiet, later, lastBarArea(tile)))));

    // ...and follow the price again once it speaks, on the same socket, long before the
    // watchdog would have given the socket up.
    QVERIFY(m_desktop.exchange().setSilent(kGdax, false));
    const cxfeed::FeedPolicy &policy = cxfeed::policies::Gdax;
    seeEveryChartMove(quiet, policy.pingLimit * cxfeed::family::WatchdogIntervalMs);
    QCOMPARE(gdax->connectionCount(), connections);
}

void tst_simulatedscreen::terminationSavesTheWorkspace()
{
    QVERIFY(m_desktop.program().isRunning());
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_desktop.program().process->exitCode(), 0);

    // The first-start workspace, saved on the way out: a file per chart, written after the
    // live prices (the price scale reaches up to the jumps'), with a picture of the charts,
    // and the generation saved at the first start kept in "backup".
    const QDir workspaces(e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/workspaces"));
    const QStringList names = workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(names.size(), 1);
    const QDir workspace(workspaces.filePath(names.first()));
    QVERIFY(!workspace.exists(QStringLiteral(".tmp")));
    QVERIFY(workspace.exists(QStringLiteral("backup")));
    const QStringList files = workspace.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    QStringList intervals;
    for (const QString &file : files) {
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{3}btc-usd-\\w+\\.chart$")).match(file).hasMatch(), qPrintable(file));
        const QSettings chart(workspace.filePath(file), QSettings::IniFormat);
        QCOMPARE(chart.value(QStringLiteral("chart/dataFeed")).toString(), QStringLiteral("GDAX"));
        QCOMPARE(chart.value(QStringLiteral("chart/symbol")).toString(), kProduct);
        intervals << chart.value(QStringLiteral("chart/interval")).toString();
        const double upper = chart.value(QStringLiteral("plot/upper")).toDouble();
        QVERIFY2(upper >= m_peak * 0.998, qPrintable(QStringLiteral("%1: price scale up to %2, prices up to %3")
                                                         .arg(file).arg(upper).arg(m_peak)));
    }
    intervals.sort();
    QCOMPARE(intervals, QStringList({"H1", "m15", "m5"}));
    const QImage picture(workspace.filePath(QStringLiteral("screenshot.png")));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() >= 100 && picture.height() >= 100);
}

void tst_simulatedscreen::cleanupTestCase()
{
    // Whatever failed above, nothing started here outlives the test.
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulatedscreen)
#include "tst_simulatedscreen.moc"
