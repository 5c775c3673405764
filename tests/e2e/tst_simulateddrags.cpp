// The real program on a real X server (Xvfb) against the exchange simulator: drags with the
// tools that take no drag, driven with the mouse through xdotool on the first-start workspace's
// left chart. The Fibonacci extension and the arc take three clicks, so a drag draws nothing;
// the measure tool shows its line and figures only while the button is down. Whatever the
// speed of the drag, once the pointer has left the chart the chart looks exactly as it did
// before: no rubber band, tracker text, cross, pane title or cursor tag stays on it, and no
// line of the measure tool. A pick the pointer leaves after its first click and Escape ends
// leaves nothing either. Three clicks afterwards still draw. The selection keys (Return,
// Space) start no pick with any tool. Last, a trend line held on the chart scrolled one page
// back while the simulator's clock opens the next quarter hour: the bars under it stay.
//
// The reference picture is taken after the pointer has visited the same spots without a
// drag, so that whatever a mere visit leaves (the data tip's bar) is in it too. The exchange
// sends no live trades until the last test, so the chart holds still between the pictures.
// A failing row keeps both pictures in the screenshot folder.
//
// The tools are reached through the Drawing menu's accelerators (Alt+D; Technical Tools is T,
// Fibonacci Extension F in it; Arc Line is A) and the measure tool through its shortcut.

#include <QDateTime>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include "e2e/simulateddesktop.h"
#include "support/drivenclock.h"

namespace {

// The stroke of new drawings on a fresh start, as in tst_simulateddrawing: (0, 132, 209) at
// alpha 200 over the dark plot background, the core of lines and level texts.
bool drawingPixel(QRgb c)
{
    return qAbs(qRed(c) - 3) <= 6 && qAbs(qGreen(c) - 107) <= 10 && qAbs(qBlue(c) - 167) <= 12;
}

// The pixels that differ, and the box around them.
int differences(const QImage &before, const QImage &after, const QRect &area, QRect *box)
{
    *box = QRect();
    if (before.size() != after.size())
        return area.width() * area.height();
    int changed = 0;
    const QRect inside = area.intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                *box |= QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

// The share (percent) of the points along a segment, away from its ends, near which (within a
// pixel) the picture differs from the reference: the line a pick draws from the press to the
// pointer shows there, the cross through the pointer does not.
int tracedPercent(const QImage &before, const QImage &during, const QPoint &from, const QPoint &to)
{
    if (before.size() != during.size())
        return 0;
    constexpr int kSamples = 40;
    int traced = 0;
    for (int i = 4; i < kSamples - 4; ++i) {
        const QPoint p = from + (to - from) * i / kSamples;
        bool differs = false;
        for (int dy = -1; dy <= 1 && !differs; ++dy) {
            for (int dx = -1; dx <= 1 && !differs; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                differs = during.valid(q) && before.pixel(q) != during.pixel(q);
            }
        }
        traced += differs ? 1 : 0;
    }
    return 100 * traced / (kSamples - 8);
}

// Along this share of its way (percent) or more, the line of a pick shows: a drag's shows
// along 60 % and more as soon as it is drawn; a picture that only the pointer's visit or a
// live price changed shows next to nothing there.
constexpr int kPickTraced = 25;

} // namespace

class tst_simulateddrags : public QObject
{
    Q_OBJECT

public:
    // Quick: press, one move, release; Steady and Slow: eight moves 30 or 150 ms apart;
    // Burst: press, moves, release and the way off the chart in one go, as fast as the X
    // server takes them; OverScale: steady, then released over the chart's price scale, off
    // the canvas the pick began on.
    enum Speed { Quick, Steady, Slow, Burst, OverScale };

private slots:
    void initTestCase();
    void dragLeavesNoTrace_data();
    void dragLeavesNoTrace();
    void pickThePointerLeft_data();
    void pickThePointerLeft();
    void threeClicksStillDraw_data();
    void threeClicksStillDraw();
    void keysDrawNothing_data();
    void keysDrawNothing();
    void barCloseHoldsTheView();
    void cleanupTestCase();

private:
    void xdotool(const QStringList &arguments);
    void keys(const QStringList &sequence);
    void pickTool(const QStringList &tool);
    void moveTo(const QPoint &p);
    void moveToNeutral();
    // The left chart's tile once two pictures in a row agree on it.
    QImage steadyPicture();
    // The reference for a gesture from one spot to another: the same pointer visit without a
    // press, then off the chart, and the steady picture that leaves.
    QImage visitedPicture(const QPoint &from, const QPoint &to);
    QPoint inPane(int xPercent, int yPercent) const;
    QRect judged() const { return m_tiles.first().adjusted(2, 2, -2, -2); }

    // The simulator's time, from the wall clock's moment at the start: a test moves it on to
    // close a bar. Made before the simulator, which reads it.
    DrivenClock m_clock{QDateTime::currentDateTimeUtc()};
    e2e::SimulatedDesktop m_desktop;
    QVector<QRect> m_tiles;
};

Q_DECLARE_METATYPE(tst_simulateddrags::Speed)

void tst_simulateddrags::initTestCase()
{
    simulator::Options options;
    // No live trades: the chart changes only where the mouse changes it.
    options.tickMs = 0;
    E2E_PREPARE_DESKTOP(m_desktop, options, true);
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
    QVERIFY2(m_desktop.waitForChartsWithBars(40000, QStringLiteral("simulated-drags-failed.png"), &m_tiles, &why),
             qPrintable(why));
    // The left chart becomes the active one: a click with the hand tool moves nothing.
    moveTo(inPane(50, 70));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void tst_simulateddrags::xdotool(const QStringList &arguments)
{
    QVERIFY2(m_desktop.xdotool(arguments), qPrintable(arguments.join(QLatin1Char(' '))));
}

// One key (or chord) at a time, with time for a menu to open between them.
void tst_simulateddrags::keys(const QStringList &sequence)
{
    QVERIFY2(m_desktop.keys(sequence), qPrintable(sequence.join(QLatin1Char(' '))));
}

// A tool from the Drawing menu (its accelerator, then entries), each key once the menu is
// open and back once it closed; or a tool's own shortcut.
void tst_simulateddrags::pickTool(const QStringList &tool)
{
    if (tool.size() == 1)
        keys(tool);
    else
        QVERIFY2(m_desktop.menu(tool), qPrintable(QStringLiteral("the menu of %1").arg(tool.join(QLatin1Char(' ')))));
}

void tst_simulateddrags::moveTo(const QPoint &p)
{
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// Off the chart: first just below its tile, then to the status bar's far corner.
void tst_simulateddrags::moveToNeutral()
{
    moveTo(QPoint(m_tiles.first().center().x(), m_tiles.first().bottom() + 20));
    QTest::qWait(100);
    moveTo(QPoint(1590, 890));
}

QImage tst_simulateddrags::steadyPicture()
{
    QImage last = m_desktop.grab();
    (void)QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        QRect box;
        const bool same = differences(last, shot, judged(), &box) == 0;
        last = shot;
        return same;
    }, testsupport::scaledMs(5000));
    return last;
}

QImage tst_simulateddrags::visitedPicture(const QPoint &from, const QPoint &to)
{
    moveTo(from);
    QTest::qWait(200);
    moveTo(to);
    QTest::qWait(200);
    moveToNeutral();
    return steadyPicture();
}

// The data tip stands in the pane's top left corner while the pointer is on the chart, and a
// press on it would drag the tip: every press goes below or right of it.
QPoint tst_simulateddrags::inPane(int xPercent, int yPercent) const
{
    const QRect pane = e2e::plotArea(m_tiles.first());
    return QPoint(pane.left() + pane.width() * xPercent / 100, pane.top() + pane.height() * yPercent / 100);
}

void tst_simulateddrags::dragLeavesNoTrace_data()
{
    QTest::addColumn<QStringList>("tool");
    QTest::addColumn<Speed>("speed");
    const QStringList fibExtension{QStringLiteral("alt+d"), QStringLiteral("t"), QStringLiteral("f")};
    const QStringList arc{QStringLiteral("alt+d"), QStringLiteral("a")};
    const QStringList measure{QStringLiteral("shift+v")};
    const struct {
        const char *name;
        QStringList keys;
    } tools[] = {{"fibonacci extension", fibExtension}, {"arc", arc}, {"measure", measure}};
    for (const auto &tool : tools) {
        QTest::addRow("%s, quick", tool.name) << tool.keys << Quick;
        QTest::addRow("%s, steady", tool.name) << tool.keys << Steady;
        QTest::addRow("%s, slow", tool.name) << tool.keys << Slow;
        QTest::addRow("%s, burst", tool.name) << tool.keys << Burst;
        QTest::addRow("%s, released over the scale", tool.name) << tool.keys << OverScale;
    }
}

// Press, a few moves, release, then off the chart: the chart shows what it showed before.
void tst_simulateddrags::dragLeavesNoTrace()
{
    QFETCH(QStringList, tool);
    QFETCH(Speed, speed);
    QVERIFY(!m_tiles.isEmpty());
    pickTool(tool);
    // Below the data tip, which a press in the pane's top left corner would drag.
    const QPoint from = inPane(40, 85);
    const QPoint to = inPane(75, 45);
    const int steps = speed == Quick ? 1 : 8;
    const int pause = speed == Quick ? 0 : speed == Slow ? 150 : 30;

    // A reload after the feed's reconnect moves the last bars of every chart: the attempt
    // does not count when the two charts on the right changed too.
    for (int attempt = 1;; ++attempt) {
        // The same spots without a drag: the reference.
        const QImage before = visitedPicture(from, to);

        QImage during;
        int shown = 100;
        if (speed == Burst) {
            // Too quick for a picture in between; the other rows show the tool in use.
            const QPoint mid = (from + to) / 2;
            const QPoint below(m_tiles.first().center().x(), m_tiles.first().bottom() + 20);
            QStringList gesture{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                                QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
            for (const QPoint &p : {mid, to})
                gesture << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y());
            gesture << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("mousemove")
                    << QString::number(below.x()) << QString::number(below.y()) << QStringLiteral("mousemove")
                    << QStringLiteral("1590") << QStringLiteral("890");
            xdotool(gesture);
        } else {
            moveTo(from);
            QTest::qWait(speed == Quick ? 0 : 200);
            xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int i = 1; i <= steps; ++i) {
                moveTo(from + (to - from) * i / steps);
                QTest::qWait(pause);
            }
            // Mid-drag the tool shows the line from the press to the pointer: it is in use, once
            // the program drew the last move.
            (void)QTest::qWaitFor([&] {
                during = m_desktop.grab();
                shown = tracedPercent(before, during, from, to);
                return shown >= 60;
            }, testsupport::scaledMs(5000));
            if (speed == OverScale) {
                moveTo(QPoint(m_tiles.first().left() + m_tiles.first().width() * 92 / 100, to.y()));
                QTest::qWait(pause);
            }
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            QTest::qWait(pause);
            moveToNeutral();
        }

        QImage after;
        QRect box;
        int left = 0;
        const bool clean = QTest::qWaitFor([&] {
            after = m_desktop.grab();
            left = differences(before, after, judged(), &box);
            return left == 0;
        }, testsupport::scaledMs(5000));
        QRect elsewhere;
        const bool dataMoved = differences(before, after, m_tiles.at(1), &elsewhere) > 0
                               || differences(before, after, m_tiles.at(2), &elsewhere) > 0;
        if (clean && shown >= 60)
            return;
        if (dataMoved && attempt < 3) {
            qInfo("the charts' data moved during attempt %d: once more", attempt);
            continue;
        }
        const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        e2e::keepPicture(before, QStringLiteral("simulated-drags-%1-before.png").arg(row));
        if (!during.isNull())
            e2e::keepPicture(during, QStringLiteral("simulated-drags-%1-during.png").arg(row));
        e2e::keepPicture(after, QStringLiteral("simulated-drags-%1-after.png").arg(row));
        QVERIFY2(shown >= 60, qPrintable(QStringLiteral("the line of the pick showed along %1 % of the drag").arg(shown)));
        QVERIFY2(clean, qPrintable(QStringLiteral("%1 pixels left changed in (%2, %3) %4x%5 of the chart")
                                       .arg(left).arg(box.x() - m_tiles.first().x()).arg(box.y() - m_tiles.first().y())
                                       .arg(box.width()).arg(box.height())));
    }
}

void tst_simulateddrags::pickThePointerLeft_data()
{
    threeClicksStillDraw_data();
}

// One click of the three, the pointer off the chart while the pick waits, then Escape: the
// chart shows what it showed before, without the cross that was switched off for the pick.
void tst_simulateddrags::pickThePointerLeft()
{
    QFETCH(QStringList, tool);
    QVERIFY(!m_tiles.isEmpty());
    pickTool(tool);
    const QPoint click = inPane(40, 85);
    const QPoint on = inPane(75, 45);
    for (int attempt = 1;; ++attempt) {
        const QImage before = visitedPicture(click, on);

        moveTo(click);
        QTest::qWait(200);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(200);
        moveTo(on);
        QTest::qWait(200);
        moveToNeutral();
        QTest::qWait(300);
        keys({QStringLiteral("Escape")});

        QImage after;
        QRect box;
        int left = 0;
        const bool clean = QTest::qWaitFor([&] {
            after = m_desktop.grab();
            left = differences(before, after, judged(), &box);
            return left == 0;
        }, testsupport::scaledMs(5000));
        if (clean)
            return;
        QRect elsewhere;
        if (attempt < 3 && (differences(before, after, m_tiles.at(1), &elsewhere) > 0
                            || differences(before, after, m_tiles.at(2), &elsewhere) > 0)) {
            qInfo("the charts' data moved during attempt %d: once more", attempt);
            continue;
        }
        const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        e2e::keepPicture(before, QStringLiteral("simulated-drags-left-%1-before.png").arg(row));
        e2e::keepPicture(after, QStringLiteral("simulated-drags-left-%1-after.png").arg(row));
        QVERIFY2(clean, qPrintable(QStringLiteral("%1 pixels left changed in (%2, %3) %4x%5 of the chart")
                                       .arg(left).arg(box.x() - m_tiles.first().x()).arg(box.y() - m_tiles.first().y())
                                       .arg(box.width()).arg(box.height())));
    }
}

void tst_simulateddrags::threeClicksStillDraw_data()
{
    QTest::addColumn<QStringList>("tool");
    QTest::newRow("fibonacci extension") << QStringList{QStringLiteral("alt+d"), QStringLiteral("t"), QStringLiteral("f")};
    QTest::newRow("arc") << QStringList{QStringLiteral("alt+d"), QStringLiteral("a")};
}

// After the drags, the tool draws with its three clicks.
void tst_simulateddrags::threeClicksStillDraw()
{
    QFETCH(QStringList, tool);
    QVERIFY(!m_tiles.isEmpty());
    pickTool(tool);
    moveToNeutral();
    const QImage before = steadyPicture();
    const int strokeBefore = e2e::countOf(before, judged(), drawingPixel);
    for (const QPoint &p : {inPane(30, 70), inPane(50, 35), inPane(70, 60)}) {
        moveTo(p);
        QTest::qWait(150);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(150);
    }
    // Deselect, so that no handles stand in the picture.
    keys({QStringLiteral("ctrl+shift+a")});
    moveToNeutral();
    int stroke = 0;
    const bool drawn = QTest::qWaitFor([&] {
        stroke = e2e::countOf(m_desktop.grab(), judged(), drawingPixel);
        return stroke >= strokeBefore + 150;
    }, testsupport::scaledMs(5000));
    if (!drawn)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-drags-clicks-failed.png"));
    QVERIFY2(drawn, qPrintable(QStringLiteral("%1 stroke pixels, %2 before").arg(stroke).arg(strokeBefore)));
}

void tst_simulateddrags::keysDrawNothing_data()
{
    QTest::addColumn<QString>("toolKey");
    QTest::newRow("trend line") << QStringLiteral("u");
    QTest::newRow("selection") << QStringLiteral("a");
    QTest::newRow("hand") << QStringLiteral("h");
}

// Return on the chart that holds the focus, again at other spots, then Space: whatever the
// tool, no rubber band or tracker follows the pointer and nothing is drawn. What a pick shows
// is a line from the spot of its first point to the pointer: the pictures are judged along
// that line only, each against one taken with the pointer where it is in it and no key
// pressed, so that neither the pointer's cross and data tip nor a bar's live change counts.
void tst_simulateddrags::keysDrawNothing()
{
    QFETCH(QString, toolKey);
    QVERIFY(!m_tiles.isEmpty());
    // The chart takes the focus with a click of the hand tool, which changes nothing.
    keys({QStringLiteral("h")});
    moveTo(inPane(50, 70));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    keys({toolKey});
    const QPoint first = inPane(30, 70);
    const QPoint second = inPane(70, 40);

    for (int attempt = 1;; ++attempt) {
        // The same visit without keys, then off the chart: the reference for the end.
        const QImage visited = visitedPicture(first, second);
        // The pointer resting at the second spot, without keys: the reference meanwhile.
        moveTo(first);
        QTest::qWait(200);
        moveTo(second);
        const QImage before = steadyPicture();

        moveTo(first);
        QTest::qWait(200);
        keys({QStringLiteral("Return")});
        moveTo(second);
        QTest::qWait(200);
        keys({QStringLiteral("Return")});
        QImage during;
        int tracedDuring = 0;
        // Given time to draw what a pick would draw, which must not show.
        (void)QTest::qWaitFor([&] {
            during = m_desktop.grab();
            tracedDuring = tracedPercent(before, during, first, second);
            return tracedDuring >= kPickTraced;
        }, testsupport::scaledMs(1500));
        keys({QStringLiteral("space")});
        moveToNeutral();
        const QImage after = steadyPicture();
        const int tracedAfter = tracedPercent(visited, after, first, second);
        if (tracedDuring < kPickTraced && tracedAfter < kPickTraced)
            return;
        QRect elsewhere;
        if (attempt < 3 && (differences(before, during, m_tiles.at(1), &elsewhere) > 0
                            || differences(before, during, m_tiles.at(2), &elsewhere) > 0
                            || differences(visited, after, m_tiles.at(1), &elsewhere) > 0
                            || differences(visited, after, m_tiles.at(2), &elsewhere) > 0)) {
            qInfo("the charts' data moved during attempt %d: once more", attempt);
            continue;
        }
        const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        e2e::keepPicture(before, QStringLiteral("simulated-drags-keys-%1-before.png").arg(row));
        e2e::keepPicture(during, QStringLiteral("simulated-drags-keys-%1-during.png").arg(row));
        e2e::keepPicture(visited, QStringLiteral("simulated-drags-keys-%1-visited.png").arg(row));
        e2e::keepPicture(after, QStringLiteral("simulated-drags-keys-%1-after.png").arg(row));
        QVERIFY2(tracedDuring < kPickTraced,
                 qPrintable(QStringLiteral("a pick's line showed along %1 % of the way the pointer went").arg(tracedDuring)));
        QVERIFY2(tracedAfter < kPickTraced,
                 qPrintable(QStringLiteral("a line stayed along %1 % of the way the pointer went").arg(tracedAfter)));
    }
}

namespace {

// The bar pixels of an area, by position.
QSet<int> barPixelsOf(const QImage &shot, const QRect &area)
{
    QSet<int> found;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (e2e::barPixel(shot.pixel(x, y)))
                found.insert(y * shot.width() + x);
        }
    }
    return found;
}

// The status bar is blue (#007ACC) while the price session is connected; once the exchange
// has been silent for a while the feed reads as reconnecting and the bar turns grey.
bool sessionConnected(const QImage &shot)
{
    const QRect window = e2e::windowArea(shot);
    const QRect bar(window.left(), window.bottom() - 7, window.width(), 6);
    return e2e::countColour(shot, bar, qRgb(0x00, 0x7a, 0xcc)) >= bar.width() * bar.height() / 2;
}

} // namespace

// A trend line held on the chart scrolled back into history while a bar closes: the bars
// under it stay where they were until the release (Track Right waits for the input to end).
void tst_simulateddrags::barCloseHoldsTheView()
{
    QVERIFY(!m_tiles.isEmpty());
    // A feed that has been silent reads as reconnecting, and the first trade after that
    // reloads every chart: a change of all bars that is no bar closing. Trades at the
    // simulator's standing moment keep the feed live from here on (the same price over and
    // over, which moves nothing); the reload the first of them may bring is over, and the
    // charts show their bars again, before the line is held.
    QTimer trades;
    connect(&trades, &QTimer::timeout, &m_desktop.exchange(), &simulator::ExchangeSimulator::tick);
    m_desktop.exchange().tick();
    trades.start(1000);
    const bool live = QTest::qWaitFor([&] { return sessionConnected(m_desktop.grab()); }, testsupport::scaledMs(20000));
    if (!live)
        e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("simulated-drags-bar-close-failed.png"));
    QVERIFY2(live, "the price session did not read as connected");
    QVector<QRect> tiles;
    QString why;
    QVERIFY2(m_desktop.waitForChartsWithBars(20000, QStringLiteral("simulated-drags-bar-close-failed.png"), &tiles, &why),
             qPrintable(why));
    QCOMPARE(tiles, m_tiles);

    keys({QStringLiteral("h")});
    moveTo(inPane(50, 70));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // One page back: the newest bars are out of sight.
    keys({QStringLiteral("Next"), QStringLiteral("u")});
    const QPoint from = inPane(8, 80);
    const QPoint to = inPane(25, 65);
    // Right of the line and its tracker: bars only.
    const QRect pane = e2e::plotArea(m_tiles.first());
    const QRect watched(QPoint(pane.left() + pane.width() * 60 / 100, pane.top()), pane.bottomRight());

    moveTo(from);
    QTest::qWait(200);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= 4; ++i) {
        moveTo(from + (to - from) * i / 4);
        QTest::qWait(50);
    }
    const QImage held = steadyPicture();
    const QSet<int> barsBefore = barPixelsOf(held, watched);

    // The next quarter hour begins (the left chart is m15) and a trade goes out in it; the
    // charts on the right show it.
    const qint64 quarter = 15 * 60 * 1000;
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    m_clock.advance((now / quarter + 1) * quarter + 5000 - now);
    m_desktop.exchange().tick();
    QImage during;
    QRect elsewhere;
    const bool ticked = QTest::qWaitFor([&] {
        during = m_desktop.grab();
        return differences(held, during, m_tiles.at(1), &elsewhere) > 0
               || differences(held, during, m_tiles.at(2), &elsewhere) > 0;
    }, testsupport::scaledMs(10000));
    // Given time to move the view, which it must not.
    int moved = 0;
    (void)QTest::qWaitFor([&] {
        during = m_desktop.grab();
        moved = (barPixelsOf(during, watched) - barsBefore).size() + (barsBefore - barPixelsOf(during, watched)).size();
        return moved > barsBefore.size() / 10;
    }, testsupport::scaledMs(2000));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    keys({QStringLiteral("Escape")});
    moveToNeutral();
    if (!ticked || moved > barsBefore.size() / 10) {
        e2e::keepPicture(held, QStringLiteral("simulated-drags-bar-close-held.png"));
        e2e::keepPicture(during, QStringLiteral("simulated-drags-bar-close-during.png"));
    }
    QVERIFY2(ticked, "the trade of the new quarter hour did not show");
    QVERIFY2(!barsBefore.isEmpty(), "no bars right of the line");
    QVERIFY2(moved <= barsBefore.size() / 10,
             qPrintable(QStringLiteral("%1 of %2 bar pixels moved under the held line").arg(moved).arg(barsBefore.size())));
}

void tst_simulateddrags::cleanupTestCase()
{
    // Whatever failed above, nothing started here outlives the test.
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_simulateddrags)
#include "tst_simulateddrags.moc"
