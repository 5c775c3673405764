// The real program on a real X server (Xvfb) against the exchange simulator, driven through
// xdotool, on the first-start workspace's left chart (GDAX, whose feed serves Last only):
// - a study template saved on a broker chart, which asks for the Bid side, loaded from the
//   Chart menu brings its RSI and the chart keeps its bars, judged from the screen; the chart
//   file SIGTERM leaves says the side stayed Last;
// - after a restart, Ichimoku added from Studies > Shell Builtin leaves with its symbol: while
//   the next symbol of the chart's box loads (the simulator answers slowly), none of its lines
//   stay.
//
// The Chart menu is Alt+C; its first entry is "Study Template", whose first entry is the one
// template in the fresh home folder. The Studies menu (Alt+T) opens on "Insert Study...";
// the next entry is "Shell Builtin", whose first entry is Ichimoku.

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include "e2e/simulateddesktop.h"

namespace {

// The RSI line and its value label (#0094ff).
bool studyPixel(QRgb c)
{
    return qRed(c) <= 12 && qAbs(qGreen(c) - 148) <= 10 && qBlue(c) >= 240;
}

// Ichimoku's conversion and base lines (red, dark red), its leading span A (green) and its
// cloud (lime); no candle, text or grid of the dark chart has these.
bool ichimokuPixel(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    const bool red = r >= 110 && g <= 40 && b <= 40;
    const bool green = g >= 110 && r <= 40 && b <= 40;
    return red || green;
}

// The price pane of a tile once a study pane stands under it, read from the picture: from the
// top of the plot down to the strip above the study pane, less the source text at the pane's
// foot (light text reads as bars). Only the whole pane is filled from side to side: prices
// that fell all day leave its upper part empty on the right. Empty without a strip.
constexpr int kCaptionRows = 24;

QRect pricePart(const QImage &shot, const QRect &tile)
{
    const QRect area = e2e::plotArea(tile);
    const int strip = e2e::paneStripBelow(shot, area, area.top() + 20);
    if (strip < 0)
        return {};
    return QRect(area.topLeft(), QPoint(area.right(), strip - kCaptionRows));
}

} // namespace

class tst_simulatedstudies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartsShowBars();
    void templateKeepsTheFeedsSide();
    void ichimokuGoesWithItsSymbol();
    void cleanupTestCase();

private:
    void xdotool(const QStringList &arguments);
    // Keys that pick a menu entry, each once the menu is open; back once it closed.
    void menu(const QStringList &sequence);
    void moveMouseAway();

    e2e::SimulatedDesktop m_desktop;
    QVector<QRect> m_tiles;
};

void tst_simulatedstudies::initTestCase()
{
    simulator::Options options;
    options.tickMs = 0;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);

    // What a broker chart saves as a template: its side (Bid) beside the study.
    const QString folder = e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/templates");
    QVERIFY(QDir().mkpath(folder));
    {
        QSettings bidTemplate(folder + QStringLiteral("/bid-rsi.ini"), QSettings::IniFormat);
        bidTemplate.setValue(QStringLiteral("chart/bidAskSide"), 0);
        bidTemplate.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("RSI"));
        bidTemplate.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("talib"));
        bidTemplate.setValue(QStringLiteral("indicators/000/parameters/000"), 14);
        bidTemplate.sync();
        QCOMPARE(bidTemplate.status(), QSettings::NoError);
    }
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

void tst_simulatedstudies::xdotool(const QStringList &arguments)
{
    QVERIFY2(m_desktop.xdotool(arguments), qPrintable(arguments.join(QLatin1Char(' '))));
}

void tst_simulatedstudies::menu(const QStringList &sequence)
{
    QVERIFY2(m_desktop.menu(sequence), qPrintable(QStringLiteral("the menu of %1").arg(sequence.join(QLatin1Char(' ')))));
}

void tst_simulatedstudies::moveMouseAway()
{
    QVERIFY(m_desktop.moveMouseAway());
}

void tst_simulatedstudies::chartsShowBars()
{
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(40000, QStringLiteral("simulated-studies-failed.png"), &m_tiles, &why),
             qPrintable(why));
}

void tst_simulatedstudies::ichimokuGoesWithItsSymbol()
{
    QString started;
    QVERIFY2(m_desktop.startProgram(&started), qPrintable(started));
    chartsShowBars();
    QCOMPARE(m_tiles.size(), 3);
    const QRect tile = m_tiles.first();
    const QRect pane = e2e::plotArea(tile);
    xdotool({QStringLiteral("mousemove"), QString::number(pane.center().x()), QString::number(pane.top() + pane.height() * 70 / 100),
             QStringLiteral("click"), QStringLiteral("1")});
    menu({QStringLiteral("alt+t"), QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Return")});
    moveMouseAway();
    int lines = 0;
    const bool drawn = QTest::qWaitFor([&] {
        lines = e2e::countOf(m_desktop.grab(), pane, ichimokuPixel);
        return lines >= 150;
    }, testsupport::scaledMs(10000));
    if (!drawn)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studies-failed.png"));
    QVERIFY2(drawn, qPrintable(QStringLiteral("%1 Ichimoku pixels").arg(lines)));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studies-ichimoku.png"));

    // The next symbol of the chart's box, answered slowly: while it loads, nothing of the old
    // symbol's Ichimoku stays on the chart. Every answer is held far longer than the look at
    // the chart takes, and the next symbol's history is asked for only after the pick, so
    // the chart is judged while the program still waits for it.
    const int held = testsupport::scaledMs(20000);
    m_desktop.exchange().setSlowness(held);
    const QPoint box(tile.left() + 40, pane.top() - 14);
    QElapsedTimer asked;
    asked.start();
    QVERIFY2(m_desktop.listAt(box, {QStringLiteral("Down"), QStringLiteral("Return")}), "the chart's symbol box did not open");
    moveMouseAway();
    // The lines, the cloud and their value tags on the price scale.
    QImage loading;
    (void)QTest::qWaitFor([&] {
        loading = m_desktop.grab();
        lines = e2e::countOf(loading, tile, ichimokuPixel);
        return lines <= 20;
    }, held / 2);
    QVERIFY2(asked.elapsed() < held, "the chart was judged after the next symbol's history could have come");
    m_desktop.exchange().setSlowness(0);
    e2e::keepPicture(loading, lines <= 20 ? QStringLiteral("simulated-studies-loading.png")
                                          : QStringLiteral("simulated-studies-failed.png"));
    QVERIFY2(lines <= 20, qPrintable(QStringLiteral("%1 Ichimoku pixels while the next symbol loads").arg(lines)));
    // The next symbol's bars come once answered.
    chartsShowBars();
}

void tst_simulatedstudies::templateKeepsTheFeedsSide()
{
    QVector<QRect> tiles = m_tiles;
    QCOMPARE(tiles.size(), 3);
    const QRect pane = e2e::plotArea(tiles.first());
    // The left chart becomes the active one.
    xdotool({QStringLiteral("mousemove"), QString::number(pane.center().x()), QString::number(pane.top() + pane.height() * 70 / 100),
             QStringLiteral("click"), QStringLiteral("1")});

    // Chart > Study Template > bid-rsi.
    menu({QStringLiteral("alt+c"), QStringLiteral("Right"), QStringLiteral("Return")});
    moveMouseAway();

    // The RSI pane comes under the prices; a side the feed refuses would empty the chart once
    // its history is asked for again, so the bars must still stand a while later.
    QString barsWhy;
    const bool shown = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        tiles = e2e::chartTiles(shot);
        return tiles.size() == 3 && e2e::countOf(shot, tiles.first(), studyPixel) >= 100;
    }, testsupport::scaledMs(10000));
    if (!shown)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studies-failed.png"));
    QVERIFY2(shown, "no RSI pane on the left chart after the template");
    QTest::qWait(testsupport::scaledMs(5000));
    const QImage later = m_desktop.grab();
    tiles = e2e::chartTiles(later);
    QCOMPARE(tiles.size(), 3);
    const QRect price = pricePart(later, tiles.first());
    if (price.isEmpty())
        e2e::keepPicture(later, QStringLiteral("simulated-studies-failed.png"));
    QVERIFY2(!price.isEmpty(), "no strip between the price pane and the RSI pane of the left chart");
    const bool bars = e2e::barsShown(later, price, &barsWhy);
    e2e::keepPicture(later, bars ? QStringLiteral("simulated-studies-template.png") : QStringLiteral("simulated-studies-failed.png"));
    QVERIFY2(bars, qPrintable(barsWhy));
    QVERIFY(e2e::countOf(later, tiles.first(), studyPixel) >= 100);

    // The chart file keeps the feed's side, Last, with the template's study.
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitCode(), 0);
    const QDir workspaces(e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/workspaces"));
    const QStringList names = workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(names.size(), 1);
    const QDir workspace(workspaces.filePath(names.first()));
    int withStudy = 0;
    for (const QString &file : workspace.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name)) {
        QSettings chart(workspace.filePath(file), QSettings::IniFormat);
        chart.beginGroup(QStringLiteral("indicators"));
        QStringList studies;
        for (const QString &record : chart.childGroups())
            studies << chart.value(record + QStringLiteral("/name")).toString();
        chart.endGroup();
        if (!studies.contains(QLatin1String("RSI")))
            continue;
        ++withStudy;
        QCOMPARE(chart.value(QStringLiteral("chart/bidAskSide")).toInt(), 3);
        QCOMPARE(chart.value(QStringLiteral("chart/symbol")).toString(), QStringLiteral("BTC-USD"));
    }
    QCOMPARE(withStudy, 1);
}

void tst_simulatedstudies::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulatedstudies)
#include "tst_simulatedstudies.moc"
