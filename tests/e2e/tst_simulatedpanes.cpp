// Pane heights of a small chart in the real program on a real X server (Xvfb) against the
// exchange simulator, judged from pictures of the screen: with the tables below the charts
// open (View > Mini Blotter) and the main window sized so that the top right chart
// of the first-start workspace measures 575 x 245, a study template loaded from the Chart
// menu puts RSI, MACD, Stochastic and Momentum under its prices. The panes are read from
// the screen (the rows between the splitter's strips, which the chart paints in its axis
// colour, down to the time scale's backbone): every pane keeps a height of its own, the
// price pane a readable share and more than any study pane, and the RSI's level lines show
// only inside the RSI pane.
//
// The template gives the RSI a magenta line, which nothing else on the dark chart has, so
// its pane is the one with magenta in it; level lines are drawn in one grey (#808080),
// two pixels thick, across the whole canvas, which no grid, bar or text line of the dark
// scheme does.

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include "e2e/simulateddesktop.h"

namespace {

constexpr QRgb kCanvas = qRgb(0x0d, 0x0d, 0x0d);
// The splitter's strips between the panes and the time scale's backbone (the axis colour).
constexpr QRgb kRule = e2e::kPaneStrip;
constexpr QRgb kLevel = qRgb(0x80, 0x80, 0x80);
const QSize kChartSize(575, 245);
// The least height of a pane's canvas that still shows its line: the study panes' title
// and a sliver of their values.
constexpr int kLeastPaneRows = 15;

// The RSI's line as the template paints it, with its anti-aliased core.
bool rsiPixel(QRgb c)
{
    return qRed(c) >= 200 && qGreen(c) <= 60 && qBlue(c) >= 200;
}

// The panes of a chart tile as its picture shows them: the rows of each pane's canvas from
// the top of the price pane down to the time scale, the RSI's pane (the one with magenta in
// it) and the rows crossed by a level line.
struct ScreenPanes
{
    QVector<QPair<int, int>> rows; // first and last row of each pane, top to bottom
    int rsi = -1;
    QVector<int> levelRows;
    QString text;

    int height(int pane) const { return rows.at(pane).second - rows.at(pane).first + 1; }
};

ScreenPanes readPanes(const QImage &shot, const QRect &tile)
{
    // The left part of the plot: no price scale, no value tags.
    const int left = tile.left() + 4;
    const int right = tile.left() + tile.width() * 70 / 100;
    const int width = right - left + 1;
    const auto share = [&](int y, bool (*kind)(QRgb)) {
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += kind(shot.pixel(x, y)) ? 1 : 0;
        return 100 * n / width;
    };
    const auto isRule = [](QRgb c) { return (c & 0xffffff) == (kRule & 0xffffff); };
    const auto isLevel = [](QRgb c) { return (c & 0xffffff) == (kLevel & 0xffffff); };
    const auto isCanvas = [](QRgb c) { return (c & 0xffffff) == (kCanvas & 0xffffff); };

    ScreenPanes panes;
    // The price pane starts below the chart's tool bar, where the canvas does.
    int top = tile.top() + 20;
    while (top < tile.bottom() && share(top, isCanvas) < 50)
        ++top;
    int first = top;
    for (int y = top; y <= tile.bottom(); ++y) {
        if (share(y, isLevel) >= 60)
            panes.levelRows.append(y);
        if (share(y, isRule) < 90)
            continue;
        if (y > first)
            panes.rows.append({first, y - 1});
        first = y + 1;
    }
    for (int i = 0; i < panes.rows.size(); ++i) {
        int magenta = 0;
        for (int y = panes.rows.at(i).first; y <= panes.rows.at(i).second; ++y)
            magenta += share(y, rsiPixel) * width / 100;
        if (magenta >= 30 && panes.rsi < 0)
            panes.rsi = i;
        panes.text += QStringLiteral("%1[%2..%3] ").arg(i == panes.rsi ? QStringLiteral("RSI") : QString())
                          .arg(panes.rows.at(i).first - tile.top()).arg(panes.rows.at(i).second - tile.top());
    }
    QStringList levels;
    for (int y : qAsConst(panes.levelRows))
        levels << QString::number(y - tile.top());
    panes.text += QStringLiteral("levels at ") + levels.join(QLatin1Char(','));
    return panes;
}

} // namespace

class tst_simulatedpanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartsShowBars();
    void smallChartKeepsItsPanes();
    void cleanupTestCase();

private:
    void xdotool(const QStringList &arguments);
    void keys(const QStringList &sequence);
    void moveMouseAway();
    QSize windowSize(const QString &window);
    QRect settledTile(int timeoutMs, const QRect &was);

    e2e::SimulatedDesktop m_desktop;
    QVector<QRect> m_tiles;
};

void tst_simulatedpanes::initTestCase()
{
    simulator::Options options;
    // Live trades keep the session busy, as a real exchange does; the panes do not depend on
    // the last bar.
    options.tickMs = 1000;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);
    {
        // The tables below the charts shown, as View > Mini Blotter leaves them.
        QSettings config(e2e::configFile(m_desktop.homePath()), QSettings::IniFormat);
        config.setValue(QStringLiteral("widgets/tables"), true);
    }
    const QString folder = e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/templates");
    QVERIFY(QDir().mkpath(folder));
    {
        QSettings studies(folder + QStringLiteral("/four-studies.ini"), QSettings::IniFormat);
        const auto study = [&studies](const QString &group, const QString &name, const QVariantList &parameters) {
            studies.setValue(group + QStringLiteral("/name"), name);
            studies.setValue(group + QStringLiteral("/type"), QStringLiteral("talib"));
            for (int i = 0; i < parameters.size(); ++i)
                studies.setValue(group + QStringLiteral("/parameters/%1").arg(i, 3, 10, QLatin1Char('0')), parameters.at(i));
        };
        study(QStringLiteral("indicators/000"), QStringLiteral("RSI"), {14});
        // The RSI's scale follows its values: 30 and 70 show only where the values reach them
        // (beyond the scale they are left out), 50 nearly always does.
        studies.setValue(QStringLiteral("indicators/000/levels"), QStringLiteral("30,50,70"));
        studies.setValue(QStringLiteral("indicators/000/pens/000/color"), QStringLiteral("#ff00ff"));
        // The others with the library's default parameters.
        study(QStringLiteral("indicators/001"), QStringLiteral("MACD"), {});
        study(QStringLiteral("indicators/002"), QStringLiteral("STOCH"), {});
        study(QStringLiteral("indicators/003"), QStringLiteral("MOM"), {});
        studies.sync();
        QCOMPARE(studies.status(), QSettings::NoError);
    }
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

void tst_simulatedpanes::xdotool(const QStringList &arguments)
{
    QVERIFY2(m_desktop.xdotool(arguments), qPrintable(arguments.join(QLatin1Char(' '))));
}

void tst_simulatedpanes::keys(const QStringList &sequence)
{
    QVERIFY2(m_desktop.keys(sequence), qPrintable(sequence.join(QLatin1Char(' '))));
}

void tst_simulatedpanes::moveMouseAway()
{
    QVERIFY(m_desktop.moveMouseAway());
}

void tst_simulatedpanes::chartsShowBars()
{
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(40000, QStringLiteral("simulated-panes-failed.png"), &m_tiles, &why),
             qPrintable(why));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-panes-start.png"));
}

// The main window's size as xdotool gives it ("Geometry: 1008x682").
QSize tst_simulatedpanes::windowSize(const QString &window)
{
    QString text;
    if (!m_desktop.xdotool({QStringLiteral("getwindowgeometry"), window}, &text))
        return {};
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// The top right chart once its tile is the same in two pictures a moment apart, and differs
// from was (the tile before the window was sized) unless was is null: a loaded machine lays
// the window out again a while after it changed size.
QRect tst_simulatedpanes::settledTile(int timeoutMs, const QRect &was)
{
    if (!was.isNull()) {
        (void)QTest::qWaitFor([&] {
            const QVector<QRect> tiles = e2e::chartTiles(m_desktop.grab());
            return tiles.size() == 3 && tiles.at(1) != was;
        }, testsupport::scaledMs(timeoutMs));
    }
    QRect tile;
    (void)QTest::qWaitFor([&] {
        QTest::qWait(500);
        const QVector<QRect> tiles = e2e::chartTiles(m_desktop.grab());
        const QRect next = tiles.size() == 3 ? tiles.at(1) : QRect();
        const bool same = next.isValid() && next == tile;
        tile = next;
        return same;
    }, testsupport::scaledMs(timeoutMs));
    return tile;
}

void tst_simulatedpanes::smallChartKeepsItsPanes()
{
    const QString window = m_desktop.findWindow(QStringLiteral("Corvexa Orvane$"), 20000);
    QVERIFY(!window.isEmpty());
    // The workspace's tiles follow the window's size: the two right ones share its height
    // with the tables, so the window grows or shrinks by about twice what a tile lacks.
    QRect tile = settledTile(20000, QRect());
    for (int i = 0; i < 6 && tile.isValid() && (qAbs(tile.width() - kChartSize.width()) > 2
                                                || qAbs(tile.height() - kChartSize.height()) > 2); ++i) {
        const QSize size = windowSize(window);
        QVERIFY(size.isValid());
        const QSize wanted = size + 2 * (kChartSize - tile.size());
        xdotool({QStringLiteral("windowsize"), window, QString::number(wanted.width()), QString::number(wanted.height())});
        tile = settledTile(20000, tile);
    }
    QVERIFY2(qAbs(tile.width() - kChartSize.width()) <= 2 && qAbs(tile.height() - kChartSize.height()) <= 2,
             qPrintable(QStringLiteral("the chart is %1 x %2").arg(tile.width()).arg(tile.height())));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-panes-sized.png"));
    const QRect pane = e2e::plotArea(tile);
    xdotool({QStringLiteral("mousemove"), QString::number(pane.center().x()), QString::number(pane.center().y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+c"), QStringLiteral("Right"), QStringLiteral("Return")}),
             "the Chart menu did not open or close");
    moveMouseAway();

    // The four study panes come under the prices; the picture is read once the panes stand
    // still. The tile stays where the sizing left it: nothing moves the window any more.
    ScreenPanes panes;
    const bool shown = QTest::qWaitFor([&] {
        QTest::qWait(500);
        const ScreenPanes next = readPanes(m_desktop.grab(), tile);
        const bool same = next.rows == panes.rows && next.rsi == panes.rsi;
        panes = next;
        return same && panes.rows.size() >= 5 && panes.rsi >= 0;
    }, testsupport::scaledMs(30000));
    const QImage shot = m_desktop.lastPicture();
    QStringList faults;
    if (!shown || panes.rows.size() != 5 || panes.rsi < 1)
        faults << QStringLiteral("not the price pane and four study panes, the RSI among them");
    // Every pane keeps a canvas that shows its line; the price pane is the largest and holds
    // at least 40 % of the rows from its top to the time scale.
    const int splitter = panes.rows.isEmpty() ? 0 : panes.rows.constLast().second - panes.rows.constFirst().first + 1;
    for (int i = 0; i < panes.rows.size(); ++i) {
        if (panes.height(i) < kLeastPaneRows)
            faults << QStringLiteral("pane %1 has %2 rows").arg(i).arg(panes.height(i));
        if (i > 0 && panes.height(i) >= panes.height(0))
            faults << QStringLiteral("pane %1 is as high as the price pane").arg(i);
    }
    if (!panes.rows.isEmpty() && panes.height(0) * 100 < splitter * 40)
        faults << QStringLiteral("the price pane has %1 of %2 rows").arg(panes.height(0)).arg(splitter);
    // The level lines cross the RSI's pane and nothing else.
    if (panes.levelRows.isEmpty())
        faults << QStringLiteral("no level line");
    for (int y : qAsConst(panes.levelRows)) {
        if (panes.rsi < 0 || y < panes.rows.at(panes.rsi).first || y > panes.rows.at(panes.rsi).second)
            faults << QStringLiteral("a level line at row %1 outside the RSI's pane").arg(y - tile.top());
    }
    const bool sound = faults.isEmpty();
    e2e::keepPicture(shot, sound ? QStringLiteral("simulated-panes.png") : QStringLiteral("simulated-panes-failed.png"));
    QVERIFY2(sound, qPrintable(faults.join(QStringLiteral("; ")) + QStringLiteral(" (panes: ") + panes.text + QLatin1Char(')')));
}

void tst_simulatedpanes::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulatedpanes)
#include "tst_simulatedpanes.moc"
