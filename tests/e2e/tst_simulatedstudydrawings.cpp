// The real program on a real X server (Xvfb) against the exchange simulator, whose trades
// tick every second: two study templates loaded from the Chart menu (Alt+C), one on the left
// chart, one on the middle chart. The left one's JavaScript study draws its closes (cyan) and
// adds 250 text labels under new ids at every run, so its ninth run would keep more
// drawings than a study may; the middle one's study draws a saw (magenta) whose teeth move on
// at every run. Judged from the screen: the flooding study's line goes and its pane says in
// red that it stopped, and the middle chart's saw keeps moving with the ticks, run after run.

#include <QDir>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include "e2e/simulateddesktop.h"
#include "e2e/studyscreen.h"

using namespace e2e;

class tst_simulatedstudydrawings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void floodingStudyStopsAndTheOtherChartKeepsItsPace();
    void cleanupTestCase() { m_desktop.stop(); }

private:
    // Clicks into the tile's price pane and loads the Chart menu's template at that place.
    bool loadTemplate(const QRect &tile, int entry);

    e2e::SimulatedDesktop m_desktop;
};

void tst_simulatedstudydrawings::initTestCase()
{
    simulator::Options options;
    options.tickMs = 1000;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);

    const QString config = e2e::configFolder(m_desktop.homePath());
    QVERIFY(QDir().mkpath(config + QStringLiteral("/indicators")));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/templates")));
    const auto write = [&config](const QString &name, const QByteArray &text) {
        QFile file(config + QStringLiteral("/indicators/") + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // Labels in yellow, which neither line nor the notice has.
    QVERIFY(write(QStringLiteral("flood.js"),
                  "var runs = 0;\n"
                  "var obj = { name: 'Flood', curves: [{ title: 'Close' }],\n"
                  "  exec: function () {\n"
                  "    ++runs; var pen = Plot.newPen(1, 1, 'yellow'), brush = Plot.newBrush('black', 0), font = Plot.newFont('Sans', 6);\n"
                  "    for (var i = 0; i < 250; ++i) Plot.addLabel(Plot.newPoint(i % 50, Plot.close(0)), '.', font, pen, brush, runs + '-' + i);\n"
                  "    var c = Plot.close(), closes = []; for (var j = c.length - 1; j >= 0; --j) closes.push(c[j]);\n"
                  "    return [closes]; } };\n"));
    // A saw whose teeth move one bar on at every run: each tick redraws the whole line.
    QVERIFY(write(QStringLiteral("steady.js"),
                  "var runs = 0;\n"
                  "var obj = { name: 'Steady', curves: [{ title: 'Saw' }],\n"
                  "  exec: function () {\n"
                  "    ++runs; var saw = []; for (var i = 0; i < Plot.close().length; ++i) saw.push((i + runs) % 6);\n"
                  "    return [saw]; } };\n"));
    const auto templateOf = [&config](const QString &name, const QString &study, const QString &colour) {
        QSettings entry(config + QStringLiteral("/templates/") + name, QSettings::IniFormat);
        entry.setValue(QStringLiteral("indicators/000/name"), study);
        entry.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("js"));
        entry.setValue(QStringLiteral("indicators/000/pens/000/color"), colour);
        entry.setValue(QStringLiteral("indicators/000/pens/000/width"), 2);
        entry.sync();
        return entry.status() == QSettings::NoError;
    };
    // The menu lists them by name.
    QVERIFY(templateOf(QStringLiteral("a-flood.ini"), QStringLiteral("flood.js"), QStringLiteral("#00ffff")));
    QVERIFY(templateOf(QStringLiteral("b-steady.ini"), QStringLiteral("steady.js"), QStringLiteral("#ff00ff")));

    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

bool tst_simulatedstudydrawings::loadTemplate(const QRect &tile, int entry)
{
    const QRect pane = e2e::plotArea(tile);
    if (!m_desktop.xdotool({QStringLiteral("mousemove"), QString::number(pane.center().x()),
                            QString::number(pane.top() + pane.height() * 70 / 100), QStringLiteral("click"),
                            QStringLiteral("1")}))
        return false;
    QStringList keys{QStringLiteral("alt+c"), QStringLiteral("Right")};
    for (int i = 0; i < entry; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    return m_desktop.menu(keys) && m_desktop.moveMouseAway();
}

void tst_simulatedstudydrawings::floodingStudyStopsAndTheOtherChartKeepsItsPace()
{
    QVector<QRect> tiles;
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(40000, QStringLiteral("simulated-studydrawings-failed.png"), &tiles, &why),
             qPrintable(why));
    QVERIFY2(loadTemplate(tiles.at(0), 0), "the flooding study's template did not load");
    QVERIFY2(loadTemplate(tiles.at(1), 1), "the steady study's template did not load");

    // The flooding study's line shows first (its first runs keep fewer drawings than the
    // bound), and the saw on the middle chart.
    QRect left;
    QRect middle;
    QRect floodBand;
    const bool both = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        const QVector<QRect> now = e2e::chartTiles(shot);
        if (now.size() != 3)
            return false;
        left = canvasOf(now.at(0));
        middle = canvasOf(now.at(1));
        floodBand = bandOf(shot, left, cyanPixel);
        return e2e::countOf(shot, left, cyanPixel) >= 50 && e2e::countOf(shot, middle, magentaPixel) >= 50;
    }, testsupport::scaledMs(20000));
    if (!both)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studydrawings-failed.png"));
    QVERIFY2(both, "the two studies' lines did not show");

    // Some runs later it keeps too many drawings: its line goes, its pane says why in red.
    const bool stopped = QTest::qWaitFor([&] {
        if (!m_desktop.program().isRunning())
            return true;
        const QImage shot = m_desktop.grab();
        return e2e::countOf(shot, left, cyanPixel) < 5 && e2e::countOf(shot, floodBand, noticePixel) >= 30;
    }, testsupport::scaledMs(60000));
    QVERIFY2(m_desktop.program().isRunning(), "the program ended");
    if (!stopped)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studydrawings-failed.png"));
    QVERIFY2(stopped, "the flooding study's line did not go, or its pane did not say it stopped");
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studydrawings-stopped.png"));

    // The middle chart's study keeps its pace: a new saw at tick after tick.
    const int changes = lineChanges(m_desktop, middle, magentaPixel, 5, 30000);
    const bool updating = changes >= 5;
    if (!updating)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studydrawings-failed.png"));
    QVERIFY2(m_desktop.program().isRunning(), "the program ended");
    QVERIFY2(updating, qPrintable(QStringLiteral("the other chart's study's line changed %1 times").arg(changes)));
    // The flooding study stays stopped.
    QVERIFY(e2e::countOf(m_desktop.lastPicture(), left, cyanPixel) < 5);
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studydrawings-updating.png"));
}

QTEST_GUILESS_MAIN(tst_simulatedstudydrawings)
#include "tst_simulatedstudydrawings.moc"
