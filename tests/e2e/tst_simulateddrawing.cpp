// The real program on a real X server (Xvfb) against the exchange simulator, driven as a
// user drives it: the mouse and the keyboard through xdotool, the menus through their Alt-key
// accelerators. On the first-start workspace's left chart it draws a trend line and a
// Fibonacci retracement with the mouse and adds RSI from the Studies menu's TA-Lib groups;
// SIGTERM saves the workspace; the next start shows the drawings and the study where they
// were, and its other charts' time axes a row of times, judged from pictures of the screen
// and from the chart files it leaves.
//
// The menus are reached by the accelerators the menu bar assigns (Studies is Alt+T, Drawing
// Alt+D, Edit Alt+E); RSI has none left in its long group and is reached with the arrow keys.
// A failing step keeps a picture of the screen in the screenshot folder.

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <memory>

#include "e2e/simulateddesktop.h"

namespace {

// The stroke of new drawings on a fresh start, (0, 132, 209) at alpha 200, as it shows over
// the dark plot background; the core of lines and level texts, not their anti-aliased edges.
bool drawingPixel(QRgb c)
{
    return qAbs(qRed(c) - 3) <= 6 && qAbs(qGreen(c) - 107) <= 10 && qAbs(qBlue(c) - 167) <= 12;
}

// The RSI line and its value label (#0094ff).
bool studyPixel(QRgb c)
{
    return qRed(c) <= 12 && qAbs(qGreen(c) - 148) <= 10 && qBlue(c) >= 240;
}

// Pixels of a kind inside a tile, as offsets from the tile's top left corner, so that pictures
// of two runs compare although the window may sit elsewhere on the screen.
QVector<QPoint> pixelsOf(const QImage &shot, const QRect &tile, bool (*kind)(QRgb))
{
    QVector<QPoint> found;
    const QRect area = tile.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (kind(shot.pixel(x, y)))
                found << QPoint(x, y) - tile.topLeft();
        }
    }
    return found;
}

// The pixels of lines among them: horizontal runs of 15 pixels or more (the levels), and the
// rest where a connected group (pixels touching, diagonals included) is at least 25 pixels
// wide or high (the trend line). The level labels' glyphs are smaller, also where one touches
// its level's line; which labels show depends on the room between the levels (a label that
// would cover another is left out) and on the value axis beside them, which a restart on a
// grown history may change.
QVector<QPoint> linePixels(const QVector<QPoint> &pixels, const QSize &size)
{
    const auto inside = [&size](int x, int y) { return x >= 0 && y >= 0 && x < size.width() && y < size.height(); };
    // 0: no stroke; 1: a stroke not yet looked at; 2: taken.
    QVector<char> state(size.width() * size.height(), 0);
    for (const QPoint &p : pixels) {
        if (inside(p.x(), p.y()))
            state[p.y() * size.width() + p.x()] = 1;
    }
    QVector<QPoint> lines;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width();) {
            int end = x;
            while (end < size.width() && state[y * size.width() + end] != 0)
                ++end;
            if (end - x >= 15) {
                for (int i = x; i < end; ++i) {
                    state[y * size.width() + i] = 2;
                    lines << QPoint(i, y);
                }
            }
            x = end + 1;
        }
    }
    for (const QPoint &seed : pixels) {
        if (!inside(seed.x(), seed.y()) || state[seed.y() * size.width() + seed.x()] != 1)
            continue;
        QVector<QPoint> members{seed};
        state[seed.y() * size.width() + seed.x()] = 2;
        QRect extent(seed, seed);
        for (int i = 0; i < members.size(); ++i) {
            const QPoint m = members.at(i);
            for (int y = m.y() - 1; y <= m.y() + 1; ++y) {
                for (int x = m.x() - 1; x <= m.x() + 1; ++x) {
                    if (!inside(x, y) || state[y * size.width() + x] != 1)
                        continue;
                    state[y * size.width() + x] = 2;
                    members << QPoint(x, y);
                    extent |= QRect(x, y, 1, 1);
                }
            }
        }
        if (extent.width() >= 25 || extent.height() >= 25)
            lines += members;
    }
    return lines;
}

// The share (percent) of the first picture's pixels found again in the second (within a
// pixel), at the best small shift: a new bar may move the time axis by a bar, and the last
// bar, grown meanwhile, may stretch the price scale by a pixel or two.
int overlapPercent(const QVector<QPoint> &before, const QVector<QPoint> &after, const QSize &size, QPoint *bestShift)
{
    if (before.isEmpty())
        return 0;
    QVector<bool> present(size.width() * size.height());
    for (const QPoint &p : after) {
        for (int y = p.y() - 1; y <= p.y() + 1; ++y) {
            for (int x = p.x() - 1; x <= p.x() + 1; ++x) {
                if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
                    present[y * size.width() + x] = true;
            }
        }
    }
    int best = 0;
    for (int dy = -10; dy <= 10; ++dy) {
        for (int dx = -14; dx <= 14; ++dx) {
            int found = 0;
            for (const QPoint &p : before) {
                const int x = p.x() + dx;
                const int y = p.y() + dy;
                if (x >= 0 && y >= 0 && x < size.width() && y < size.height() && present[y * size.width() + x])
                    ++found;
            }
            if (found > best) {
                best = found;
                *bestShift = QPoint(dx, dy);
            }
        }
    }
    return int(100 * best / before.size());
}

// What a chart file says of the drawings and studies: "type @ p1 p2" per drawing and the
// studies' "type:name", sorted.
struct SavedChart
{
    QString file;
    QStringList drawings;
    QStringList studies;
    QMap<int, int> zOfType;            // drawing type -> its stacking place
    QMap<QString, int> studyDigits;    // study name -> its stored display digits
};

QString pointText(const QPointF &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 0).arg(p.y(), 0, 'f', 4);
}

SavedChart readChart(const QString &path)
{
    SavedChart saved;
    saved.file = QFileInfo(path).fileName();
    QSettings chart(path, QSettings::IniFormat);
    chart.beginGroup(QStringLiteral("drawings"));
    for (const QString &record : chart.childGroups()) {
        chart.beginGroup(record);
        const QVariantMap points = chart.value(QStringLiteral("points")).toMap();
        saved.drawings << QStringLiteral("%1 on %2 @ %3 %4")
                              .arg(chart.value(QStringLiteral("drawingType")).toInt())
                              .arg(chart.value(QStringLiteral("chartSymbol")).toString(),
                                   pointText(points.value(QStringLiteral("p1")).toPointF()),
                                   pointText(points.value(QStringLiteral("p2")).toPointF()));
        saved.zOfType.insert(chart.value(QStringLiteral("drawingType")).toInt(), chart.value(QStringLiteral("z")).toInt());
        chart.endGroup();
    }
    chart.endGroup();
    chart.beginGroup(QStringLiteral("indicators"));
    for (const QString &record : chart.childGroups()) {
        chart.beginGroup(record);
        saved.studies << chart.value(QStringLiteral("type")).toString() + QLatin1Char(':')
                             + chart.value(QStringLiteral("name")).toString();
        saved.studyDigits.insert(chart.value(QStringLiteral("name")).toString(),
                                 chart.value(QStringLiteral("displayDigits")).toInt());
        chart.endGroup();
    }
    chart.endGroup();
    saved.drawings.sort();
    saved.studies.sort();
    return saved;
}

} // namespace

class tst_simulateddrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawAndAddAStudy();
    void menuAndCrossFollowThePointer();
    void terminationSavesThem();
    void nextStartShowsThemAgain();
    void secondTerminationKeepsThem();
    void cleanupTestCase();

private:
    void startProgram();
    // Waits until the three first-start charts show bars; their tiles go to m_tiles.
    void seeChartsWithBars(int timeoutMs);
    void xdotool(const QStringList &arguments);
    void keys(const QStringList &sequence);
    // Keys that pick a menu entry, each once the menu is open; back once it closed.
    void menu(const QStringList &sequence);
    void dragMouse(const QPoint &from, const QPoint &to);
    void moveMouseAway();
    // Pixels of the left chart's tile that differ from the reference picture.
    int changedInTile(const QImage &reference);
    // The chart files of the saved workspace that hold drawings or studies.
    QVector<SavedChart> savedCharts() const;

    e2e::SimulatedDesktop m_desktop;
    QVector<QRect> m_tiles;
    QImage m_drawn; // the screen with the drawings and the study, before SIGTERM
    QRect m_drawnTile;
    QVector<SavedChart> m_saved;
};

void tst_simulateddrawing::initTestCase()
{
    simulator::Options options;
    // No live trades: the pictures of the two runs differ only where history grew.
    options.tickMs = 0;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);
    startProgram();
}

void tst_simulateddrawing::startProgram()
{
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
}

void tst_simulateddrawing::seeChartsWithBars(int timeoutMs)
{
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(timeoutMs, QStringLiteral("simulated-drawing-failed.png"), &m_tiles, &why),
             qPrintable(why));
}

void tst_simulateddrawing::xdotool(const QStringList &arguments)
{
    QVERIFY2(m_desktop.xdotool(arguments), qPrintable(arguments.join(QLatin1Char(' '))));
}

// One key (or chord) at a time, with time for a menu to open between them.
void tst_simulateddrawing::keys(const QStringList &sequence)
{
    QVERIFY2(m_desktop.keys(sequence), qPrintable(sequence.join(QLatin1Char(' '))));
}

void tst_simulateddrawing::menu(const QStringList &sequence)
{
    QVERIFY2(m_desktop.menu(sequence), qPrintable(QStringLiteral("the menu of %1").arg(sequence.join(QLatin1Char(' ')))));
}

// Press, two moves, release: what a pick of two points takes.
void tst_simulateddrawing::dragMouse(const QPoint &from, const QPoint &to)
{
    const auto at = [](const QPoint &p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    xdotool(QStringList{QStringLiteral("mousemove")} + at(from));
    QTest::qWait(200);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(100);
    xdotool(QStringList{QStringLiteral("mousemove")} + at((from + to) / 2));
    QTest::qWait(100);
    xdotool(QStringList{QStringLiteral("mousemove")} + at(to));
    QTest::qWait(100);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Off the window, so that no data tip or crosshair stands in the pictures.
void tst_simulateddrawing::moveMouseAway()
{
    QVERIFY(m_desktop.moveMouseAway());
}

int tst_simulateddrawing::changedInTile(const QImage &reference)
{
    const QImage shot = m_desktop.grab();
    return e2e::changedPixels(reference, shot, m_tiles.first().adjusted(2, 2, -2, -2));
}

QVector<SavedChart> tst_simulateddrawing::savedCharts() const
{
    QVector<SavedChart> charts;
    const QDir workspaces(e2e::configFolder(m_desktop.homePath()) + QStringLiteral("/workspaces"));
    const QStringList names = workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (names.size() != 1)
        return charts;
    const QDir workspace(workspaces.filePath(names.first()));
    for (const QString &file : workspace.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name)) {
        const SavedChart saved = readChart(workspace.filePath(file));
        if (!saved.drawings.isEmpty() || !saved.studies.isEmpty())
            charts << saved;
    }
    return charts;
}

void tst_simulateddrawing::drawAndAddAStudy()
{
    seeChartsWithBars(40000);
    if (QTest::currentTestFailed())
        return;
    const QRect tile = m_tiles.first();
    const QRect pane = e2e::plotArea(tile);
    const auto inPane = [&pane](int xPercent, int yPercent) {
        return QPoint(pane.left() + pane.width() * xPercent / 100, pane.top() + pane.height() * yPercent / 100);
    };

    // The data tip sits in the pane's top left corner while the mouse is over the chart, and a
    // press on it drags the tip: every press goes below or right of it.
    // The left chart becomes the active one: a click with the hand tool moves nothing.
    xdotool({QStringLiteral("mousemove"), QString::number(inPane(50, 70).x()), QString::number(inPane(50, 70).y()),
             QStringLiteral("click"), QStringLiteral("1")});

    // Drawing > Trend Line, then a drag; Drawing > Technical Tools > Fibonacci Retracement,
    // then a drag from a low to a high; Edit > Deselect, so that no handles stand in the way.
    menu({QStringLiteral("alt+d"), QStringLiteral("l")});
    dragMouse(inPane(10, 55), inPane(45, 90));
    menu({QStringLiteral("alt+d"), QStringLiteral("t"), QStringLiteral("r")});
    dragMouse(inPane(65, 85), inPane(90, 25));
    menu({QStringLiteral("alt+e"), QStringLiteral("e")});
    moveMouseAway();
    // A loaded machine may take a while to repaint.
    QVector<QPoint> lines;
    const bool drawn = QTest::qWaitFor([&] {
        lines = pixelsOf(m_desktop.grab(), tile, drawingPixel);
        return lines.size() >= 300;
    }, testsupport::scaledMs(10000));
    if (!drawn)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-drawing-failed.png"));
    QVERIFY2(drawn, qPrintable(QStringLiteral("%1 pixels of the drawings' stroke").arg(lines.size())));

    // Studies > Momentum Indicators > Relative Strength Index, and Ok in its parameters.
    QStringList toRsi{QStringLiteral("alt+t"), QStringLiteral("m")};
    for (int i = 0; i < 24; ++i)
        toRsi << QStringLiteral("Down");
    toRsi << QStringLiteral("Return");
    const QStringList windows = m_desktop.programWindows();
    menu(toRsi);
    // The parameters dialog: Ok once it is there, then until it is gone.
    QVERIFY2(m_desktop.waitForNewWindow(windows), "the study's parameters did not open");
    QStringList dialog = m_desktop.programWindows();
    for (const QString &window : windows)
        dialog.removeAll(window);
    keys({QStringLiteral("Return")});
    QVERIFY2(m_desktop.waitForWindowsGone(dialog), "the study's parameters did not close");
    moveMouseAway();

    // The study pane shows under the left chart's prices, and nowhere else.
    const bool shown = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        m_tiles = e2e::chartTiles(shot);
        return m_tiles.size() == 3 && pixelsOf(shot, m_tiles.first(), studyPixel).size() >= 100;
    }, testsupport::scaledMs(10000));
    if (!shown)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-drawing-failed.png"));
    QVERIFY2(shown, "no RSI pane on the left chart");
    QVERIFY(pixelsOf(m_desktop.lastPicture(), m_tiles.at(1), studyPixel).isEmpty());
    QVERIFY(pixelsOf(m_desktop.lastPicture(), m_tiles.at(2), studyPixel).isEmpty());
    m_drawn = m_desktop.lastPicture();
    m_drawnTile = m_tiles.first();
    e2e::keepPicture(m_drawn, QStringLiteral("simulated-drawing.png"));
}

// On the drawn chart: a right-click on the trend line offers its own entries first (Arrange,
// then Bring to Front brings it over the retracement, which the chart file shows); the
// pointer leaving the study pane downwards takes the cross from every pane.
void tst_simulateddrawing::menuAndCrossFollowThePointer()
{
    QVERIFY(!m_drawn.isNull());
    const QRect tile = m_tiles.first();
    const QRect pane = e2e::plotArea(tile);
    moveMouseAway();
    // Live prices would move the last bars and rescale the panes between the picture the trend
    // line is found on and the click, and while the pointer travels, which the comparison below
    // would read as a cross left behind: the exchange holds its prices for these few seconds
    // (too short for the program's silence watch). The pictures are of the chart standing still.
    QVERIFY(m_desktop.exchange().setSilent(QStringLiteral("gdax"), true));
    QImage reference = m_desktop.steadyPicture(tile);
    QVERIFY2(!reference.isNull(), "the chart did not stand still");

    // The trend line is the only drawing in the left part of the price pane, above the RSI
    // pane: the first stroke pixel down a column of the whole tile may be the RSI curve's
    // where a candle hides the trend line (the study's context menu brings nothing to the
    // front). The RSI pane starts above its curve's highest pixel, and the trend line is
    // steep: a pixel of its stroke has none two pixels beside it (the RSI pane's dashed level
    // lines have) and one under it.
    int studyTop = pane.bottom() + 1;
    for (int y = pane.top(); y <= pane.bottom() && studyTop > pane.bottom(); ++y) {
        for (int x = pane.left(); x <= pane.right(); ++x) {
            if (studyPixel(reference.pixel(x, y))) {
                studyTop = y;
                break;
            }
        }
    }
    const auto stroke = [&reference](int x, int y) { return reference.valid(x, y) && drawingPixel(reference.pixel(x, y)); };
    const auto onSteepLine = [&stroke](int x, int y) {
        return stroke(x, y) && !stroke(x - 2, y) && !stroke(x + 2, y)
            && (stroke(x - 1, y + 1) || stroke(x, y + 1) || stroke(x + 1, y + 1));
    };
    QPoint onTrend(-1, -1);
    for (int x = pane.left() + pane.width() * 20 / 100; x < pane.left() + pane.width() * 35 / 100 && onTrend.x() < 0; ++x) {
        for (int y = pane.top(); y < studyTop; ++y) {
            if (onSteepLine(x, y)) {
                onTrend = QPoint(x, y);
                break;
            }
        }
    }
    QVERIFY2(onTrend.x() >= 0, "no trend line pixel in the left of the price pane");
    // The first entry is "Arrange": its first entry is "Bring to Front".
    QVERIFY2(m_desktop.contextMenu(onTrend, {QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Return")}),
             "the trend line's menu did not open or close");
    moveMouseAway();
    reference = m_desktop.steadyPicture(tile);
    QVERIFY2(!reference.isNull(), "the chart did not stand still");

    // Into the RSI pane below the prices, then down off the chart.
    const QPoint inStudy(tile.left() + tile.width() / 2, tile.bottom() - 60);
    // A cross left behind is a light grey line through the point the pointer left from: count
    // the pixels along its two lines that turned light grey. The study's own curve, repainted
    // as the last bars settle, is blue or gone, and does not count. The pointer leaves once the
    // program drew its cross there, and the program is given the time it takes to hear that
    // the pointer left.
    const auto lightGrey = [](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        return qMin(r, qMin(g, b)) >= 60 && qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) <= 24;
    };
    const QPoint left(inStudy.x(), inStudy.y() + 8);
    const auto crossPixels = [&](const QImage &after) {
        int changed = 0;
        for (const QRect &line : {QRect(left.x() - 1, left.y() - 40, 3, 70), QRect(pane.left(), left.y() - 1, pane.width(), 3)}) {
            for (int y = line.top(); y <= line.bottom(); ++y) {
                for (int x = line.left(); x <= line.right(); ++x) {
                    if (after.valid(x, y) && reference.valid(x, y) && after.pixel(x, y) != reference.pixel(x, y)
                        && lightGrey(after.pixel(x, y)))
                        ++changed;
                }
            }
        }
        return changed;
    };
    xdotool({QStringLiteral("mousemove"), QString::number(inStudy.x()), QString::number(inStudy.y())});
    QTest::qWait(300);
    xdotool({QStringLiteral("mousemove"), QString::number(inStudy.x()), QString::number(inStudy.y() + 8)});
    (void)QTest::qWaitFor([&] { return crossPixels(m_desktop.grab()) > 40; }, testsupport::scaledMs(5000));
    xdotool({QStringLiteral("mousemove"), QString::number(inStudy.x()), QString::number(tile.bottom() + 30)});
    QImage after;
    int changed = 0;
    (void)QTest::qWaitFor([&] {
        after = m_desktop.grab();
        changed = crossPixels(after);
        return changed <= 40;
    }, testsupport::scaledMs(5000));
    QVERIFY(m_desktop.exchange().setSilent(QStringLiteral("gdax"), false));
    if (changed > 40) {
        e2e::keepPicture(after, QStringLiteral("simulated-drawing-cross-failed.png"));
        e2e::keepPicture(reference, QStringLiteral("simulated-drawing-cross-reference.png"));
    }
    QVERIFY2(changed <= 40, qPrintable(QStringLiteral("%1 pixels changed after the pointer left").arg(changed)));

}

void tst_simulateddrawing::terminationSavesThem()
{
    QVERIFY(!m_drawn.isNull());
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_desktop.program().process->exitCode(), 0);

    // One chart holds them: the m15 chart on the left, with the trend line (type 0) and the
    // retracement (type 3) on its symbol and the TA-Lib RSI.
    m_saved = savedCharts();
    QCOMPARE(m_saved.size(), 1);
    const SavedChart &chart = m_saved.first();
    QVERIFY2(chart.file.endsWith(QLatin1String("-m15.chart")), qPrintable(chart.file));
    QCOMPARE(chart.drawings.size(), 2);
    QVERIFY2(chart.drawings.at(0).startsWith(QLatin1String("0 on BTC-USD @ ")), qPrintable(chart.drawings.at(0)));
    QVERIFY2(chart.drawings.at(1).startsWith(QLatin1String("3 on BTC-USD @ ")), qPrintable(chart.drawings.at(1)));
    QCOMPARE(chart.studies, QStringList{QStringLiteral("talib:RSI")});
    // Brought to the front from its context menu.
    QVERIFY2(chart.zOfType.value(0) > chart.zOfType.value(3),
             qPrintable(QStringLiteral("trend at %1, retracement at %2").arg(chart.zOfType.value(0)).arg(chart.zOfType.value(3))));
    // Given no digits, the study's follow its values (automatic), never none.
    QCOMPARE(chart.studyDigits.value(QStringLiteral("RSI")), -1);
}

void tst_simulateddrawing::nextStartShowsThemAgain()
{
    QVERIFY(!m_saved.isEmpty());
    startProgram();
    seeChartsWithBars(40000);
    if (QTest::currentTestFailed())
        return;
    moveMouseAway();

    // The study pane and the drawings' lines are back in the left chart, where they were.
    const QVector<QPoint> before = linePixels(pixelsOf(m_drawn, m_drawnTile, drawingPixel), m_drawnTile.size());
    QVector<QPoint> after;
    QPoint shift;
    int overlap = 0;
    const bool back = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        m_tiles = e2e::chartTiles(shot);
        if (m_tiles.size() != 3 || m_tiles.first().size() != m_drawnTile.size())
            return false;
        if (pixelsOf(shot, m_tiles.first(), studyPixel).size() < 100)
            return false;
        after = linePixels(pixelsOf(shot, m_tiles.first(), drawingPixel), m_drawnTile.size());
        overlap = overlapPercent(before, after, m_drawnTile.size(), &shift);
        return overlap >= 75;
    }, testsupport::scaledMs(20000));
    e2e::keepPicture(m_desktop.lastPicture(), back ? QStringLiteral("simulated-drawing-restored.png") : QStringLiteral("simulated-drawing-failed.png"));
    QVERIFY2(back, qPrintable(QStringLiteral("%1 % of %2 line pixels found again (now %3), at a shift of (%4, %5)")
                                  .arg(overlap).arg(before.size()).arg(after.size()).arg(shift.x()).arg(shift.y())));
    qInfo("%d %% of the drawings' %d line pixels found again at a shift of (%d, %d)", overlap, int(before.size()),
          shift.x(), shift.y());
    QVERIFY(after.size() * 10 >= before.size() * 6 && after.size() * 10 <= before.size() * 16);

    // The two charts without a study pane write their times on their time axes as on the
    // first start: on tiles this small a label at the left and the last one at the right end
    // (the axis that lost its labels kept the last one alone).
    QString labels;
    const bool labelled = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        const QVector<QRect> tiles = e2e::chartTiles(shot);
        if (tiles.size() != 3)
            return false;
        const int right = e2e::timeAxisLabels(shot, e2e::plotArea(tiles.at(1)), tiles.at(1).right() - 2);
        const int lower = e2e::timeAxisLabels(shot, e2e::plotArea(tiles.at(2)), tiles.at(2).right() - 2);
        labels = QStringLiteral("%1 and %2 time labels").arg(right).arg(lower);
        return right >= 2 && lower >= 2;
    }, testsupport::scaledMs(20000));
    if (!labelled)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-drawing-failed.png"));
    QVERIFY2(labelled, qPrintable(labels));
}

void tst_simulateddrawing::secondTerminationKeepsThem()
{
    QVERIFY(m_desktop.program().isRunning());
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitCode(), 0);
    // Saved again as they were read: the same drawings at the same points, the same study.
    const QVector<SavedChart> again = savedCharts();
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().file, m_saved.first().file);
    QCOMPARE(again.first().drawings, m_saved.first().drawings);
    QCOMPARE(again.first().studies, m_saved.first().studies);
}

void tst_simulateddrawing::cleanupTestCase()
{
    // Whatever failed above, nothing started here outlives the test.
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulateddrawing)
#include "tst_simulateddrawing.moc"
