// The drawing base, its line geometry and its record: handles and their dragging, moving
// with times kept on whole bars, selection, edge crossings, hit tests, text placement, and
// the saved form of options, times and z.

#include <QPainterPath>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <qwt_scale_map.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/penbrushcheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawinggeometry.h"
#include "drawings/drawingtools.h"
#include "drawings/trend.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "plot/paneplotitemeditor.h"
#include "plot/qtachartplot.h"

using namespace drawingobjects;

using namespace drawingtest;

namespace {

// A drawing that keeps the base's derived handles, with two or three anchors.
class BoxDrawing : public AbstractDrawing
{
public:
    // Two anchors leave slots 2 to 7 to the derived handles; with three, slot 2 is an anchor of
    // its own. The tests below switch between the two layouts with this argument.
    explicit BoxDrawing(int anchors = 2, bool filled = false)
        : m_anchors(anchors)
    {
        // Runs in this constructor, not the base's: a virtual call made while the base is being
        // constructed could not reach the anchorCount() override below. m_anchors is already set
        // at this point.
        initSamples();
        setDrawingAttribute(Filled, filled);
    }
    int anchorCount() const override { return m_anchors; }
    // Lets a test trigger dataChanged() from outside the class.
    void touch() { dataChanged(); }
    // Puts a wrong position (0, 0) into one handle slot, so that a test can tell a handle that was
    // recomputed from one that was merely left alone.
    void spoilHandle(int index) { setHandle(index, 0, 0); }

private:
    int m_anchors;
};

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data: such a slot fills a
// table, and the test of the same name runs once for each of its rows. The tests build their own
// bars and drawings, so none depends on another having run before it.
class tst_drawingbase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derivedHandles();
    void dragHandleTwo_data();
    void dragHandleTwo();
    void moveByKeepsTimesOfWholeBars();
    void syncFollowsTimesIntoANewSeries();
    void selectionNeedsSelectableAndVisible();
    void handleAtAndScreenRect();

    void extendToEdges_data();
    void extendToEdges();
    void lineIntoTheOriginCornerIsExtended();
    void hitTests();
    void textPositions_data();
    void textPositions();
    void trendHitFollowsItsExtensions();

    void optionsSavedForm();
    void timesInSecondsOnlyForChartFile();
    void zRoundsHalvesUp_data();
    void zRoundsHalvesUp();
    void damagedAnchorsAreRefused_data();
    void damagedAnchorsAreRefused();
    void listIntoFixedAnchorsChangesNoAnchor();
    void recordPensAndBrushesAreMadeSound_data();
    void recordPensAndBrushesAreMadeSound();
};

void tst_drawingbase::derivedHandles()
{
    // Copied by value: the shared pointer that hourlyBars() returns is a temporary and is gone
    // after this statement, so a reference into it could dangle.
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing;
    drawing.moveHandle(0, QPointF(10, 1.0), bars);
    drawing.moveHandle(1, QPointF(20, 2.0), bars);
    const QVector<DrawingHandle> handles = drawing.handles();
    // Checked before the loop below indexes the vector, since QCOMPARE leaves the test on a
    // mismatch.
    QCOMPARE(handles.size(), 8);
    // The slot order is fixed, and callers address handles by it: 0 and 1 are the anchors, 2 is
    // (x2, y1), 3 is (x1, y2), 4 and 5 are the middles of the edges at y1 and y2, and 6 and 7 the
    // middles of the edges at x1 and x2. With x 10 and 20, slots 4 and 5 get x = 15; with values 1
    // and 2, slots 6 and 7 get 1.5.
    const QVector<QPointF> expected{{10, 1.0}, {20, 2.0}, {20, 1.0}, {10, 2.0},
                                    {15, 1.0}, {15, 2.0}, {10, 1.5}, {20, 1.5}};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(QPointF(handles.at(i).barIndex, handles.at(i).value), expected.at(i));
        QVERIFY(handles.at(i).visible);
    }
    // An anchor carries the time of its bar, here ten hours after the first. A derived handle is
    // only a position and keeps time 0.
    QCOMPARE(handles.at(0).time, kFirstBar + 10 * kHour);
    QCOMPARE(handles.at(5).time, 0.0);
    // The curve's samples are the handles, so the item's bounds are theirs.
    QCOMPARE(drawing.boundingRect(), QRectF(10, 1.0, 10, 1.0));
}

void tst_drawingbase::dragHandleTwo_data()
{
    QTest::addColumn<int>("anchors");
    QTest::addColumn<QPointF>("anchor1");
    QTest::addColumn<QPointF>("anchor2");
    QTest::addColumn<QPointF>("anchor3");

    // With two anchors the third slot holds handle 2, the corner (x2, y1).
    QTest::newRow("two anchors: corner") << 2 << QPointF(10, 0.5) << QPointF(25, 2.0) << QPointF(25, 0.5);
    // Here slot 2 is an anchor, so the same drag leaves the other two where they were. In the row
    // above it changes both: anchor 2 takes the new x of 25 and anchor 1 the new value of 0.5.
    QTest::newRow("three anchors: anchor 3 only") << 3 << QPointF(10, 1.0) << QPointF(20, 2.0) << QPointF(25, 0.5);
}

void tst_drawingbase::dragHandleTwo()
{
    QFETCH(int, anchors);
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing(anchors);
    // Both rows pass three points. With two anchors point3() does not end at a point of its own
    // but at the corner made of the dragged x and value, (25, 0.5).
    drawing.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}, {5, 3.0}}, bars);
    drawing.moveHandle(2, 25, 0.5, bars);
    QTEST(drawing.point1(), "anchor1");
    QTEST(drawing.point2(), "anchor2");
    QTEST(drawing.point3(), "anchor3");
    // The drag must carry the anchor's time along with its position: the time of bar 25 in the
    // first row, and still that of bar 20 in the second.
    QCOMPARE(drawing.anchorTime(1), bars.timeAt(int(drawing.point2().x())));

    // Valid handle indices run from 0 to 7. One past the end and one before the start must be
    // ignored, not written to a neighbouring slot or clamped to the nearest handle.
    const auto before = drawing.points();
    drawing.moveHandle(8, 1, 1, bars);
    drawing.moveHandle(-1, 1, 1, bars);
    QCOMPARE(drawing.points(), before);
}

void tst_drawingbase::moveByKeepsTimesOfWholeBars()
{
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing;
    drawing.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}}, bars);
    // Half a bar is less than a step to another bar, so the positions become 10.5 and 20.5 while
    // the anchors keep the times of bars 10 and 20. The value part of the move, 1.0, applies in
    // full.
    drawing.moveBy(QPointF(0.5, 1.0), bars);
    QCOMPARE(drawing.point1(), QPointF(10.5, 2.0));
    QCOMPARE(drawing.point2(), QPointF(20.5, 3.0));
    QCOMPARE(drawing.anchorTime(0), kFirstBar + 10 * kHour);
    QCOMPARE(drawing.anchorTime(1), kFirstBar + 20 * kHour);
    // The derived handles followed.
    QCOMPARE(drawing.handles().at(4).barIndex, 15.5);
    // The next sync snaps the fraction to the bar of the time.
    drawing.syncToSamples(bars);
    // Only x goes back to the whole bar. The value keeps the moved 2.0, as the sync follows times
    // and has no say over prices.
    QCOMPARE(drawing.point1(), QPointF(10, 2.0));
}

void tst_drawingbase::syncFollowsTimesIntoANewSeries()
{
    TACandles bars = *hourlyBars(40);
    BoxDrawing drawing;
    // In this map form x is a time in milliseconds, whereas the vector form used elsewhere takes
    // bar positions. The second time lies past the series, whose last bar has index 39.
    drawing.setPoints(QVariantMap{{"p1", QPointF(kFirstBar + 10 * kHour, 1.0)},
                                  {"p2", QPointF(kFirstBar + 45 * kHour, 2.0)}},
                      bars);
    QCOMPARE(drawing.point2().x(), 45.0); // extrapolated beyond the last bar
    // Five bars prepended: the same times sit five bars later.
    TACandles longer;
    // Starting at -5 gives 45 bars, with the old first bar now at index 5. Only the timestamps are
    // filled in, because the sync looks up positions by time.
    for (int i = -5; i < 40; ++i) {
        TACandle bar;
        bar.timestamp = kFirstBar + i * kHour;
        longer.append(bar);
    }
    drawing.syncToSamples(longer);
    // 10 + 5 gives 15 and 45 + 5 gives 50. The second anchor is again beyond the last bar, now
    // index 44, so it is extrapolated in the new series too. The anchor times themselves must not
    // change, or a later sync would drift.
    QCOMPARE(drawing.point1().x(), 15.0);
    QCOMPARE(drawing.point2().x(), 50.0);
    QCOMPARE(drawing.anchorTime(0), kFirstBar + 10 * kHour);
    // Slot 7 is the middle of the edge at x2, so it shows that the derived handles are recomputed
    // by the sync as well.
    QCOMPARE(drawing.handles().at(7).barIndex, 50.0);
}

void tst_drawingbase::selectionNeedsSelectableAndVisible()
{
    QTAChartPlot pane;
    installDrawingTools(&pane);
    PanePlotItemEditor *editor = pane.plotItemEditor();
    // Counts the signals from here on. The expected totals are 0, 1 and 2: a refused selection
    // must be silent, and only a real change is announced.
    QSignalSpy changed(editor, &PanePlotItemEditor::selectionChanged);
    // Allocated with new because attach() hands it to the plot, which by Qwt's default deletes its
    // attached items when it is destroyed.
    auto *drawing = new BoxDrawing;
    drawing->attach(&pane);

    drawing->setDrawingAttribute(AbstractDrawing::Selectable, false);
    drawing->setSelected(true);
    QVERIFY(!drawing->isSelected());
    QVERIFY(!editor->hasSelection());
    // The refusal shows in three places that must agree: the drawing's own flag, the editor's
    // selection and the absence of a signal.
    QCOMPARE(changed.count(), 0);

    drawing->setDrawingAttribute(AbstractDrawing::Selectable, true);
    drawing->setSelected(true);
    QVERIFY(editor->isSelected(drawing));
    QCOMPARE(changed.count(), 1);

    // Hiding deselects, and a hidden drawing cannot be selected again.
    drawing->setVisible(false);
    QVERIFY(!drawing->isSelected());
    QVERIFY(!editor->hasSelection());
    drawing->setSelected(true);
    QVERIFY(!drawing->isSelected());
    // One signal for selecting and one for the deselection caused by hiding. The refused attempt
    // on the hidden drawing adds none.
    QCOMPARE(changed.count(), 2);
}

void tst_drawingbase::handleAtAndScreenRect()
{
    const TACandles bars = *hourlyBars(40);
    // One bar is 10 px wide and one unit of value 50 px high. The value axis is turned over, so
    // value 5 lies at y = 250 and higher values further up.
    const QwtScaleMap xMap = scaleMap(0, 100, 0, 1000);
    const QwtScaleMap yMap = scaleMap(0, 10, 500, 0);
    BoxDrawing drawing;
    // Anchors 0.2 bars apart: two pixels, both within one box.
    drawing.setPoints(QVector<QPointF>{{20.2, 5.0}, {20.0, 5.0}}, bars);
    drawing.touch();
    // The anchors lie at x = 202 and 200, and handle 4, the middle between them, exactly at 201.
    // The answer is still 0: among handles within reach the lowest index wins, not the nearest, so
    // anchors go before derived handles.
    QCOMPARE(drawing.handleAt(xMap, yMap, QPointF(201, 250)), 0);
    QCOMPARE(drawing.handleAt(xMap, yMap, QPointF(400, 100)), -1);

    BoxDrawing forward;
    forward.setPoints(QVector<QPointF>{{10, 2.0}, {30, 6.0}}, bars);
    BoxDrawing backward;
    backward.setPoints(QVector<QPointF>{{30, 6.0}, {10, 2.0}}, bars);
    // The rectangle must not depend on the order in which the anchors were placed. (10, 2) maps to
    // (100, 400) and (30, 6) to (300, 200), so either order gives the corner (100, 200) with width
    // and height 200 rather than negative sizes.
    QCOMPARE(backward.screenRect(xMap, yMap), forward.screenRect(xMap, yMap));
    QCOMPARE(forward.screenRect(xMap, yMap), QRectF(100, 200, 200, 200));
}

void tst_drawingbase::extendToEdges_data()
{
    QTest::addColumn<QLineF>("line");
    // "Right" means onwards past p2 and "left" means back past p1, whatever the direction on
    // screen. In the row "180" the right extension therefore runs to x = 0.
    QTest::addColumn<QLineF>("right");
    QTest::addColumn<QLineF>("left");

    // Canvas (0, 0, 100, 80); y grows downwards, so angle 90 points up.
    QTest::newRow("0") << QLineF(40, 40, 60, 40) << QLineF(40, 40, 100, 40) << QLineF(0, 40, 60, 40);
    QTest::newRow("90") << QLineF(50, 50, 50, 30) << QLineF(50, 50, 50, 0) << QLineF(50, 80, 50, 30);
    QTest::newRow("180") << QLineF(60, 40, 40, 40) << QLineF(60, 40, 0, 40) << QLineF(100, 40, 40, 40);
    QTest::newRow("270") << QLineF(50, 30, 50, 50) << QLineF(50, 30, 50, 80) << QLineF(50, 0, 50, 50);
    // 45 degrees up to the right meets the top edge ahead and the bottom edge behind.
    QTest::newRow("45") << QLineF(40, 40, 50, 30) << QLineF(40, 40, 80, 0) << QLineF(0, 80, 50, 30);
    // A line of no length has no direction to follow, so it comes back unchanged.
    QTest::newRow("zero length") << QLineF(30, 30, 30, 30) << QLineF(30, 30, 30, 30) << QLineF(30, 30, 30, 30);
}

void tst_drawingbase::extendToEdges()
{
    QFETCH(QLineF, line);
    QFETCH(QLineF, right);
    QFETCH(QLineF, left);
    const QRectF canvas(0, 0, 100, 80);
    QCOMPARE(extendLineRight(canvas, line), right);
    QCOMPARE(extendLineLeft(canvas, line), left);
    // Extending both ways is the two single extensions joined: the start from the left one and the
    // end from the right one.
    QCOMPARE(extendLineBoth(canvas, line), QLineF(left.p1(), right.p2()));
    QCOMPARE(extendLinesRight(canvas, {line, line}), QVector<QLineF>({right, right}));
}

void tst_drawingbase::lineIntoTheOriginCornerIsExtended()
{
    // Up and to the left into the corner at (0, 0): the crossing is the origin itself, which
    // must not be taken for "no crossing".
    const QRectF canvas(0, 0, 100, 80);
    QCOMPARE(extendLineRight(canvas, QLineF(50, 50, 25, 25)), QLineF(50, 50, 0, 0));
    // The same corner met from the other side: the line now runs away from the origin, so the
    // crossing replaces p1 instead of p2.
    QCOMPARE(extendLineLeft(canvas, QLineF(25, 25, 50, 50)), QLineF(0, 0, 50, 50));
}

void tst_drawingbase::hitTests()
{
    const QLineF line(100, 100, 200, 100);
    const QPointF behind(94, 100); // 6 px behind p1
    // A ray starts at p1 and goes on past p2, so a point 6 px behind p1 misses it, while the full
    // line and the reverse ray both pass through that point.
    QVERIFY(!hitTestRay(behind, line, 8));
    QVERIFY(hitTestLine(behind, line, 8));
    QVERIFY(!hitTestSegment(behind, line, 8));
    QVERIFY(hitTestReverseRay(behind, line, 8));
    QVERIFY(hitTestRay(QPointF(400, 103), line, 8));
    QVERIFY(!hitTestReverseRay(QPointF(400, 103), line, 8));
    // The last argument is the full width of the band, not the distance to either side: with 8, a
    // point 5 px off misses and one 4 px off still hits.
    QVERIFY(!hitTestLine(QPointF(150, 105), line, 8));
    QVERIFY(hitTestSegment(QPointF(150, 104), line, 8));
}

void tst_drawingbase::textPositions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("corner");

    // Anchor (100, 50), text 40 x 10.
    QTest::newRow("above") << 0 << QPointF(80, 28);
    // The text keeps a gap of 12 px from the anchor and is centred on the other axis. Right: x =
    // 100 + 12, y = 50 - 10 / 2 = 45. Left also subtracts the text width, 100 - 12 - 40 = 48, and
    // above subtracts its height, 50 - 12 - 10 = 28.
    QTest::newRow("right") << 2 << QPointF(112, 45);
    QTest::newRow("below") << 4 << QPointF(80, 62);
    QTest::newRow("left") << 6 << QPointF(48, 45);
    QTest::newRow("centred") << 8 << QPointF(80, 45);
    // A position that is none of the handled values places the corner on the anchor itself,
    // without gap or centring.
    QTest::newRow("other") << 3 << QPointF(100, 50);
}

void tst_drawingbase::textPositions()
{
    QFETCH(int, position);
    QTEST(textPosition(QPointF(100, 50), QSizeF(40, 10), position), "corner");
}

void tst_drawingbase::trendHitFollowsItsExtensions()
{
    const TACandles bars = *hourlyBars(40);
    const QwtScaleMap xMap = scaleMap(0, 100, 0, 1000);
    const QwtScaleMap yMap = scaleMap(0, 10, 500, 0);
    Trend trend;
    QCOMPARE(trend.drawingOptions(), int(AbstractDrawing::ExtendRight));
    trend.setPoints(QVector<QPointF>{{10, 5.0}, {20, 5.0}}, bars); // pixels (100, 250) to (200, 250)
    QVERIFY(trend.hitTest(QPointF(500, 250), xMap, yMap));
    QVERIFY(!trend.hitTest(QPointF(50, 250), xMap, yMap));
    // Setting the options replaces them, so the extension to the right goes away as the left one
    // appears.
    trend.setDrawingOptions(AbstractDrawing::ExtendLeft);
    QVERIFY(trend.hitTest(QPointF(50, 250), xMap, yMap));
    QVERIFY(!trend.hitTest(QPointF(500, 250), xMap, yMap));
    trend.setDrawingOptions(0);
    // Without extensions only the stretch between the anchors counts. The point here is 2 px off
    // the line and still hits.
    QVERIFY(trend.hitTest(QPointF(150, 252), xMap, yMap));
    QVERIFY(!trend.hitTest(QPointF(50, 250), xMap, yMap));
    // Two handles only.
    QCOMPARE(trend.handlePositions(xMap, yMap, QRectF(0, 0, 1000, 500)),
             QVector<QPointF>({QPointF(100, 250), QPointF(200, 250)}));
    QVERIFY(trend.shape().isEmpty());
}

void tst_drawingbase::optionsSavedForm()
{
    const TACandles bars = *hourlyBars(40);
    Trend trend;
    trend.setDrawingOptions(AbstractDrawing::ExtendRight | AbstractDrawing::ExtendLeft);
    const QVariantMap record = trend.toMap(5);
    // The saved form has its own numbering: both extensions together are written as the single bit
    // 0x1, and reading that gives back the two bits 0xa. Options must not be copied between memory
    // and record unconverted.
    QCOMPARE(record.value("drawingOptions").toInt(), 0x1);
    QCOMPARE(record.value("key").toString(), QStringLiteral("trend"));
    QCOMPARE(record.value("drawingType").toInt(), 0);
    Trend reloaded;
    QVERIFY(reloaded.fromMap(record, bars));
    QCOMPARE(reloaded.drawingOptions(), 0xa);

    // A filled drawing reports 0x4; reading keeps 0x4 as it is and the fill comes from the
    // class.
    BoxDrawing filled(2, true);
    QCOMPARE(filled.toMap(1100).value("drawingOptions").toInt(), 0x4);
    BoxDrawing plain;
    QVERIFY(plain.fromMap(filled.toMap(1100), bars));
    QCOMPARE(plain.drawingOptions(), 0x4);
    QVERIFY(!(plain.drawingAttributes() & AbstractDrawing::Filled));
}

void tst_drawingbase::timesInSecondsOnlyForChartFile()
{
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing;
    // The 250 ms between the anchors check that the form in seconds keeps fractions: p2 is saved
    // as 1.5e9 + 0.25, and rounding to whole seconds would lose it.
    drawing.setPoints(QVariantMap{{"p1", QPointF(1.5e12, 1.0)}, {"p2", QPointF(1.5e12 + 250, 2.0)}}, bars);

    const QVariantMap file = drawing.toMap(5);
    // The form number is written into the record as "rtti", and the reader relies on it to tell
    // seconds (5) from milliseconds (1100).
    QCOMPARE(file.value("rtti").toInt(), 5);
    const QVariantMap seconds = file.value("points").toMap();
    QCOMPARE(seconds.value("p1").toPointF(), QPointF(1.5e9, 1.0));
    QCOMPARE(seconds.value("p2").toPointF(), QPointF(1.5e9 + 0.25, 2.0));
    // An anchor this drawing does not have is still written, as (0, 0).
    QCOMPARE(seconds.value("p3").toPointF(), QPointF(0, 0));
    QCOMPARE(drawing.toMap(1100).value("points").toMap().value("p1").toPointF(), QPointF(1.5e12, 1.0));

    BoxDrawing reloaded;
    QVERIFY(reloaded.fromMap(file, bars));
    QCOMPARE(reloaded.points().toMap().value("p1"), drawing.points().toMap().value("p1"));
    QCOMPARE(reloaded.points().toMap().value("p2"), drawing.points().toMap().value("p2"));

    // Without "rtti" the record is read as the chart file's.
    QVariantMap bare = file;
    bare.remove("rtti");
    BoxDrawing fromBare;
    QVERIFY(fromBare.fromMap(bare, bars));
    QCOMPARE(fromBare.anchorTime(0), 1.5e12);
}

void tst_drawingbase::zRoundsHalvesUp_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("saved");

    QTest::newRow("2.5") << 2.5 << 3;
    // Together the rows fix the rule as floor(z + 0.5): -2.5 gives floor(-2.0) = -2 and -2.6 gives
    // floor(-2.1) = -3. Rounding halves away from zero would turn -2.5 into -3.
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("-2.6") << -2.6 << -3;
    QTest::newRow("7") << 7.0 << 7;
}

void tst_drawingbase::zRoundsHalvesUp()
{
    QFETCH(double, z);
    BoxDrawing drawing;
    drawing.setZ(z);
    QTEST(drawing.toMap(1100).value("z").toInt(), "saved");
}

void tst_drawingbase::damagedAnchorsAreRefused_data()
{
    QTest::addColumn<QVariantMap>("points");
    QTest::addColumn<int>("format");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN value") << QVariantMap{{"p1", QPointF(kFirstBar, nan)}} << 1100;
    QTest::newRow("infinite time") << QVariantMap{{"p2", QPointF(inf, 1.0)}} << 1100;
    // 1e19 is above the largest signed 64-bit number, about 9.22e18, although it is a perfectly
    // finite double. A check for NaN and infinity alone would let it through.
    QTest::newRow("time beyond a 64-bit ms clock") << QVariantMap{{"p1", QPointF(1e19, 1.0)}} << 1100;
    // Seconds that only overflow once turned into milliseconds.
    QTest::newRow("seconds beyond it") << QVariantMap{{"p1", QPointF(9.3e15, 1.0)}} << 5;
}

void tst_drawingbase::damagedAnchorsAreRefused()
{
    QFETCH(QVariantMap, points);
    QFETCH(int, format);
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing;
    drawing.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}}, bars);
    // Taken after sound points were set, so that the comparison below shows a refused record
    // leaving the old anchors in place.
    const auto before = drawing.points();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Drawing record .* skipped"));
    // The record also carries an option, which must not be applied either: the anchors are judged
    // before anything of the record is taken over.
    QVERIFY(!drawing.fromMap({{"rtti", format}, {"points", points}, {"drawingOptions", 0x8}}, bars));
    QCOMPARE(drawing.points(), before);
    QCOMPARE(drawing.drawingOptions(), 0);
}

void tst_drawingbase::listIntoFixedAnchorsChangesNoAnchor()
{
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing;
    drawing.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}}, bars);
    // The slot held 15, so without this a handle that was never recomputed would pass the last
    // check too.
    drawing.spoilHandle(4);
    // The read succeeds although this drawing takes its anchors from "p1" and "p2". The list's
    // point, value 7 at the first bar, is not used.
    QVERIFY(drawing.fromMap({{"rtti", 1100}, {"points", QVariantList{QPointF(kFirstBar, 7.0)}}}, bars));
    QCOMPARE(drawing.point1(), QPointF(10, 1.0));
    // The derived handles are recomputed all the same.
    QCOMPARE(drawing.handles().at(4).barIndex, 15.0);
}

void tst_drawingbase::recordPensAndBrushesAreMadeSound_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QBrush>("brush");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("join");
    QTest::addColumn<int>("penBrushStyle");
    QTest::addColumn<int>("brushStyle");
    // True where a pen or brush has to be mended and a warning is therefore due. One bad part is
    // enough, so rows with a sound pen and a bad brush have it set as well.
    QTest::addColumn<bool>("replaced");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QBrush dense(Qt::red, Qt::Dense4Pattern);
    // Square and bevel are what an unusable cap or join falls back to.
    const int square = Qt::SquareCap;
    const int bevel = Qt::BevelJoin;
    QTest::newRow("sound dashed pen kept")
        << QPen(QBrush(Qt::blue), 3, Qt::DashDotLine, Qt::RoundCap, Qt::MiterJoin) << dense << 3.0
        << int(Qt::DashDotLine) << int(Qt::RoundCap) << int(Qt::MiterJoin) << 1 << 5 << false;
    QTest::newRow("sound custom dashes kept")
        << streamedPen(Qt::CustomDashLine | Qt::FlatCap | Qt::BevelJoin, 2, {1, 3}, 2) << dense << 2.0
        << int(Qt::CustomDashLine) << int(Qt::FlatCap) << bevel << 1 << 5 << false;
    // A pasted trend line that froze the program at its first paint.
    QTest::newRow("offset far beyond a huge gap")
        << streamedPen(Qt::DashLine | Qt::SquareCap | Qt::BevelJoin, 1, {4, 4.3e30}, 1.17e93) << QBrush() << 1.0
        << int(Qt::CustomDashLine) << square << bevel << 1 << 0 << true;
    // Width and dashes are sound, so both stay and only the offset changes. The style reads as a
    // custom dash line because the pen carries an explicit pattern.
    QTest::newRow("offset of 10^12 pen widths")
        << streamedPen(Qt::DashLine | Qt::SquareCap | Qt::BevelJoin, 2, {4, 4}, 1e12) << QBrush() << 2.0
        << int(Qt::CustomDashLine) << square << bevel << 1 << 0 << true;
    QTest::newRow("NaN width with dashes")
        << streamedPen(Qt::CustomDashLine | Qt::SquareCap | Qt::BevelJoin, nan, {2, 2}) << QBrush() << 1.0
        << int(Qt::CustomDashLine) << square << bevel << 1 << 0 << true;
    // A width that is too large is brought down to the limit, whereas one that is NaN or negative
    // becomes 1. The named dash style survives.
    QTest::newRow("dashed pen 131072 wide")
        << streamedPen(Qt::DashLine | Qt::SquareCap | Qt::BevelJoin, 131072) << QBrush() << cxdata::kMaxPenWidth
        << int(Qt::DashLine) << square << bevel << 1 << 0 << true;
    QTest::newRow("negative width") << streamedPen(Qt::SolidLine | Qt::SquareCap | Qt::BevelJoin, -4) << QBrush()
                                    << 1.0 << int(Qt::SolidLine) << square << bevel << 1 << 0 << true;
    QTest::newRow("infinite dash falls back to the named style")
        << streamedPen(Qt::CustomDashLine | Qt::SquareCap | Qt::BevelJoin, 2, {2, inf}) << QBrush() << 2.0
        << int(Qt::DashLine) << square << bevel << 1 << 0 << true;
    // One number holds three fields, and 9, 0x30 and 0xc0 name no style in theirs. Each field
    // falls back on its own, while the width of 2 is kept.
    QTest::newRow("pen, cap and join styles out of range")
        << streamedPen(9 | 0x30 | 0xc0, 2) << QBrush() << 2.0 << int(Qt::SolidLine) << square << bevel << 1 << 0
        << true;
    QTest::newRow("pen brush style 152") << streamedPen(Qt::SolidLine | Qt::SquareCap | Qt::BevelJoin, 2, {}, 0, 152)
                                         << QBrush() << 2.0 << int(Qt::SolidLine) << square << bevel << 1 << 0 << true;
    QTest::newRow("brush style 152") << QPen(Qt::blue) << streamedBrush(152) << 1.0 << int(Qt::SolidLine) << square
                                     << bevel << 1 << 0 << true;
    QTest::newRow("brush style 30") << QPen(Qt::blue) << streamedBrush(30) << 1.0 << int(Qt::SolidLine) << square
                                    << bevel << 1 << 0 << true;
    // A stop colour's spec beyond QColor's: reading the stop as a QColor was undefined.
    QTest::newRow("gradient stop colour of an unknown spec")
        << QPen(Qt::blue) << streamedGradientBrush(42) << 1.0 << int(Qt::SolidLine) << square << bevel << 1
        << int(Qt::LinearGradientPattern) << true;
    // Only the transform is dropped: the brush keeps its pattern, style 5, so a repair does not
    // have to cost the whole brush.
    QTest::newRow("brush with an infinite transform")
        << QPen(Qt::blue) << streamedBrush(Qt::Dense4Pattern, Qt::red, QTransform(inf, 0, 0, 1, 0, 0)) << 1.0
        << int(Qt::SolidLine) << square << bevel << 1 << 5 << true;
}

// Records come from files and the clipboard: what Qt cannot paint soundly (or not in a
// reasonable time) is replaced with one warning, and the rest of the drawing kept.
void tst_drawingbase::recordPensAndBrushesAreMadeSound()
{
    QFETCH(QPen, pen);
    QFETCH(QBrush, brush);
    QFETCH(bool, replaced);
    const TACandles bars = *hourlyBars(40);
    BoxDrawing drawing(2, true);
    // Must come before the read that warns. ignoreMessage() also fails a test whose message never
    // arrives, so it is set up only for rows that expect one.
    if (replaced)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Drawing record of type 0: unusable .* replaced"));
    const QVariantMap points{{"p1", QPointF(kFirstBar + 10 * kHour, 1.0)}, {"p2", QPointF(kFirstBar + 20 * kHour, 2.0)}};
    QVERIFY(drawing.fromMap({{"rtti", 1100}, {"drawingType", 0}, {"pen", pen}, {"brush", brush}, {"points", points},
                             {"drawingOptions", 0x8}, {"chartSymbol", "EUR/USD"}},
                            bars));
    QCOMPARE(drawing.point2(), QPointF(20, 2.0));
    QCOMPARE(drawing.drawingOptions(), 0x8);
    QCOMPARE(drawing.chartSymbol(), QStringLiteral("EUR/USD"));

    const QPen read = drawing.pen();
    QTEST(read.widthF(), "width");
    QTEST(int(read.style()), "style");
    QTEST(int(read.capStyle()), "cap");
    QTEST(int(read.joinStyle()), "join");
    QTEST(cxdata::storedBrushStyle(read.brush()), "penBrushStyle");
    QTEST(cxdata::storedBrushStyle(drawing.brush()), "brushStyle");
    double length = 0;
    for (double dash : read.dashPattern()) {
        QVERIFY(dash >= 0 && dash <= cxdata::kMaxDashLength);
        length += dash;
    }
    // An offset has to lie within one run of the pattern, for example below 4 for dashes of 1 and
    // 3. A solid pen has no dashes and so a length of 0, where only the offset 0 is allowed.
    QVERIFY(read.dashOffset() >= 0 && (read.dashOffset() < length || read.dashOffset() == 0));
    // What was read is sound as it stands: saved and read again, it is kept.
    QStringList again;
    QCOMPARE(cxdata::soundPen(read, &again), read);
    cxdata::soundBrush(drawing.brush(), &again);
    QCOMPARE(again, QStringList());
    // Sound input must come back exactly, not just in an equivalent form that paints the same.
    if (!replaced) {
        QCOMPARE(read, pen);
        QCOMPARE(drawing.brush(), brush);
    }
}

// Creates the application object, which must exist before a test can construct a plot widget.
QTEST_MAIN(tst_drawingbase)
#include "tst_drawingbase.moc"
