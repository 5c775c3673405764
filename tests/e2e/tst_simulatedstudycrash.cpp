// The real program on a real X server (Xvfb) against the exchange simulator, whose trades
// tick every second: a study template with two JavaScript studies loaded onto the left chart
// from the Chart menu (Alt+C, its first template). One study's exec crashes the JavaScript
// engine on a later tick (the program runs the test study host, whose scripts can crash it:
// support/faultystudyhost.h); the other draws the closes. Judged
// from the screen: the crashing study's line (cyan) goes and its pane says in red that it
// stopped, its value tag leaves the scale, the program stays up, and the other study's line (magenta) keeps moving with the
// ticks, run again in a new study host.

#include <QDir>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include "e2e/simulateddesktop.h"
#include "e2e/studyscreen.h"
#include "support/faultystudyhost.h"

using namespace e2e;

class tst_simulatedstudycrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void crashingStudyLeavesTheOtherRunning();
    void cleanupTestCase() { m_desktop.stop(); }

private:
    e2e::SimulatedDesktop m_desktop;
};

void tst_simulatedstudycrash::initTestCase()
{
    simulator::Options options;
    options.tickMs = 1000;
    testsupport::useFaultyStudyHost();
    E2E_PREPARE_DESKTOP(m_desktop, options, true);

    const QString config = e2e::configFolder(m_desktop.homePath());
    QVERIFY(QDir().mkpath(config + QStringLiteral("/indicators")));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/templates")));
    const auto write = [&config](const QString &name, const QByteArray &text) {
        QFile file(config + QStringLiteral("/indicators/") + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // Its top level and its first runs are harmless, so it is read for the menu and loaded on
    // the chart; the sixth run (a tick some seconds later) crashes the engine.
    QVERIFY(write(QStringLiteral("crasher.js"),
                  "var runs = 0;\n"
                  "var obj = { name: 'Crasher', curves: [{ title: 'Close' }],\n"
                  "  exec: function () {\n"
                  "    if (++runs >= 6) Fault.crash();\n"
                  "    var c = Plot.close(), closes = []; for (var i = c.length - 1; i >= 0; --i) closes.push(c[i]);\n"
                  "    return [closes]; } };\n"));
    // A saw whose teeth move one bar on at every run: each tick redraws the whole line.
    QVERIFY(write(QStringLiteral("steady.js"),
                  "var runs = 0;\n"
                  "var obj = { name: 'Steady', curves: [{ title: 'Saw' }],\n"
                  "  exec: function () {\n"
                  "    ++runs; var saw = []; for (var i = 0; i < Plot.close().length; ++i) saw.push((i + runs) % 6);\n"
                  "    return [saw]; } };\n"));
    QSettings studies(config + QStringLiteral("/templates/two-studies.ini"), QSettings::IniFormat);
    studies.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("crasher.js"));
    studies.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("js"));
    studies.setValue(QStringLiteral("indicators/000/pens/000/color"), QStringLiteral("#00ffff"));
    studies.setValue(QStringLiteral("indicators/000/pens/000/width"), 2);
    studies.setValue(QStringLiteral("indicators/001/name"), QStringLiteral("steady.js"));
    studies.setValue(QStringLiteral("indicators/001/type"), QStringLiteral("js"));
    studies.setValue(QStringLiteral("indicators/001/pens/000/color"), QStringLiteral("#ff00ff"));
    studies.setValue(QStringLiteral("indicators/001/pens/000/width"), 2);
    studies.sync();
    QCOMPARE(studies.status(), QSettings::NoError);

    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

void tst_simulatedstudycrash::crashingStudyLeavesTheOtherRunning()
{
    QVector<QRect> tiles;
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(40000, QStringLiteral("simulated-studycrash-failed.png"), &tiles, &why),
             qPrintable(why));
    const QRect pane = e2e::plotArea(tiles.first());
    QVERIFY(m_desktop.xdotool({QStringLiteral("mousemove"), QString::number(pane.center().x()),
                               QString::number(pane.top() + pane.height() * 70 / 100), QStringLiteral("click"),
                               QStringLiteral("1")}));
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+c"), QStringLiteral("Right"), QStringLiteral("Return")}),
             "the Chart menu's template did not open");
    QVERIFY(m_desktop.moveMouseAway());

    // Both lines first, then the crash: the cyan line goes, its pane says why in red.
    QRect tile;
    QRect scales;
    QRect crasherBand;
    const bool both = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        const QVector<QRect> now = e2e::chartTiles(shot);
        if (now.size() != 3)
            return false;
        tile = canvasOf(now.first());
        scales = scalesOf(now.first());
        crasherBand = bandOf(shot, tile, cyanPixel);
        return e2e::countOf(shot, tile, cyanPixel) >= 50 && e2e::countOf(shot, tile, magentaPixel) >= 50
            && e2e::countOf(shot, scales, cyanPixel) >= 30;
    }, testsupport::scaledMs(20000));
    if (!both)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studycrash-failed.png"));
    QVERIFY2(both, "the two studies' lines did not show on the left chart");

    const bool stopped = QTest::qWaitFor([&] {
        if (!m_desktop.program().isRunning())
            return true;
        const QImage shot = m_desktop.grab();
        return e2e::countOf(shot, tile, cyanPixel) < 5 && e2e::countOf(shot, crasherBand, noticePixel) >= 30
            && e2e::countOf(shot, scales, cyanPixel) < 5;
    }, testsupport::scaledMs(60000));
    QVERIFY2(m_desktop.program().isRunning(), "the program ended when a study crashed its engine");
    if (!stopped)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studycrash-failed.png"));
    QVERIFY2(stopped, "the crashing study's line and value tag did not go, or its pane did not say it stopped");
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studycrash-stopped.png"));

    // The other study is back in a new host and follows the ticks: its line changes, again and
    // again (a restart alone redraws it once).
    const int changes = lineChanges(m_desktop, tile, magentaPixel, 3, 30000);
    const bool updating = changes >= 3;
    if (!updating)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studycrash-failed.png"));
    QVERIFY2(m_desktop.program().isRunning(), "the program ended after the study crashed its engine");
    QVERIFY2(updating, qPrintable(QStringLiteral("the other study's line changed %1 times").arg(changes)));
    // The crashing study stays stopped.
    QVERIFY(e2e::countOf(m_desktop.lastPicture(), tile, cyanPixel) < 5);
    QVERIFY(e2e::countOf(m_desktop.lastPicture(), scales, cyanPixel) < 5);
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-studycrash-updating.png"));
}

QTEST_GUILESS_MAIN(tst_simulatedstudycrash)
#include "tst_simulatedstudycrash.moc"
