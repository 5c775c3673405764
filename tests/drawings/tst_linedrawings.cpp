// The line tools: how close a press must come to a horizontal or vertical line, where their
// one handle shows, the ray's extent, the arrowhead's corners and the zero-length arrow, and
// where cycle lines repeat.

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

#include "drawings/arrow.h"
#include "drawings/cyclelines.h"
#include "drawings/hline.h"
#include "drawings/hray.h"
#include "drawings/vline.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "support/colorprobe.h"

using namespace drawingobjects;
using namespace drawingtest;

namespace {

// The sixty bars reach past the 0 to 40 that kX maps, so an anchor at bar 50 still has a bar but
// lies to the right of the canvas.
const QSharedPointer<TACandles> kBars = hourlyBars(60);
// Bars 0-40 over 400 pixels, values 0-10 over 500.
const QwtScaleMap kX = scaleMap(0, 40, 0, 400);
// The pixel range runs from 500 down to 0, so a larger value lies higher on screen. One unit is 50
// px: value 5 falls on y 250, value 8 on y 100.
const QwtScaleMap kY = scaleMap(0, 10, 500, 0);
const QRectF kCanvas(0, 0, 400, 500);

// Builds a drawing the way the handles do, one moveHandle() call for each anchor, given as bar and
// value. The default options of -1 leave what the constructor set, which the arrow test relies on
// to see the defaults.
template <typename T>
std::unique_ptr<T> placed(std::initializer_list<QPointF> anchors, int options = -1)
{
    auto drawing = std::make_unique<T>();
    int handle = 0;
    // The handle number follows the order of the list, so the first anchor goes to handle 0. For
    // cycle lines this order sets the direction: {30, 25} runs backwards.
    for (const QPointF &anchor : anchors)
        drawing->moveHandle(handle++, anchor, *kBars);
    // Zero is a real setting that switches every option off, so only a negative number can mean
    // "not given".
    if (options >= 0)
        drawing->setDrawingOptions(options);
    return drawing;
}

// The image is as large as kCanvas, so a pixel computed from kX and kY can be looked up in it
// unchanged.
QImage paint(const AbstractDrawing &drawing)
{
    QImage image(400, 500, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill the counts of red would depend on
    // them.
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.draw(&painter, kX, kY, kCanvas);
    return image;
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added.
class tst_linedrawings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void straightLineHits_data();
    void straightLineHits();
    void oneHandleInTheMiddle();
    void rayHitsToTheRightOnly();
    void arrowHeadCorners();
    void zeroLengthArrowDrawsTheShaft();
    void cyclePositions_data();
    void cyclePositions();
    void cycleLinesHitBetweenTheAnchorsOnly();
    void cycleLinesReachACanvasFarFromTheAnchor_data();
    void cycleLinesReachACanvasFarFromTheAnchor();
};

// For each width the rows hold a distance that still hits and the next whole pixel, which misses.
// The reach is 4 px at width 2 and 7 px at width 7, so it grows with the pen.
void tst_linedrawings::straightLineHits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("hit");
    QTest::newRow("width 2, 4 px") << 2 << 4.0 << true;
    QTest::newRow("width 2, 5 px") << 2 << 5.0 << false;
    QTest::newRow("width 7, 7 px") << 7 << 7.0 << true;
    QTest::newRow("width 7, 8 px") << 7 << 8.0 << false;
}

void tst_linedrawings::straightLineHits()
{
    QFETCH(int, width);
    QFETCH(double, distance);
    QFETCH(bool, hit);
    auto hline = placed<HLine>({{20, 5.0}}); // pixel y 250
    hline->setPen(QPen(Qt::black, width));
    // The press is made above the line at x 30, far from the anchor's x 200, so the whole length
    // must react and not just the anchor. With distance 4 it lands on y 246.
    QCOMPARE(hline->hitTest(QPointF(30, 250 - distance), kX, kY), hit);
    auto vline = placed<VLine>({{20, 5.0}}); // pixel x 200
    vline->setPen(QPen(Qt::black, width));
    QCOMPARE(vline->hitTest(QPointF(200 + distance, 10), kX, kY), hit);
}

// The handle sits in the middle of the canvas, not at the anchor. The horizontal line is anchored
// at bar 3, pixel 30, yet its handle is at 400 / 2 = 200; the vertical one is anchored at y 100
// and has its handle at 250.
void tst_linedrawings::oneHandleInTheMiddle()
{
    auto hline = placed<HLine>({{3, 5.0}});
    QCOMPARE(hline->handles().size(), 1);
    QCOMPARE(hline->handlePositions(kX, kY, kCanvas), QVector<QPointF>{QPointF(200, 250)});
    QCOMPARE(hline->handleAt(kX, kY, QPointF(201, 251)), 0);
    // This point is on the line and exactly at the anchor, but away from the handle, so the answer
    // is -1.
    QCOMPARE(hline->handleAt(kX, kY, QPointF(30, 250)), -1);
    auto vline = placed<VLine>({{3, 8.0}});
    QCOMPARE(vline->handlePositions(kX, kY, kCanvas), QVector<QPointF>{QPointF(30, 250)});
    QCOMPARE(vline->handleAt(kX, kY, QPointF(30, 252)), 0);
}

void tst_linedrawings::rayHitsToTheRightOnly()
{
    auto ray = placed<HRay>({{20, 5.0}});
    QCOMPARE(ray->drawingType(), 29);
    // The ray starts at pixel (200, 250). This press is 2 px below it near the right edge; the
    // next is level with the line but 50 px before its start.
    QVERIFY(ray->hitTest(QPointF(390, 252), kX, kY));
    QVERIFY(!ray->hitTest(QPointF(150, 250), kX, kY));

    ray->setPen(QPen(Qt::red, 3));
    const QImage image = paint(*ray);
    // Red in the last columns shows that the ray runs to the canvas edge. The empty area below
    // ends at x 189, which leaves 10 px before the anchor for the width of the pen.
    QVERIFY(countPixels(image, Qt::red, QRect(380, 245, 10, 10)) > 0);
    QCOMPARE(countPixels(image, Qt::red, QRect(0, 240, 190, 20)), 0);
}

void tst_linedrawings::arrowHeadCorners()
{
    // Drawn left to right: the corners 16 px behind the tip at 30 degrees either side.
    const QPolygonF head = Arrow::arrowHead(QPointF(100, 250), QPointF(200, 250));
    QCOMPARE(head.size(), 3);
    QCOMPARE(head.at(0), QPointF(200, 250));
    for (int i : {1, 2}) {
        // 16 * cos 30° = 13.8564 is rounded to four places, hence the looser tolerance; 16 * sin
        // 30° is 8, so the next check can be tight.
        QVERIFY(qAbs(head.at(i).x() - (200 - 13.8564)) < 1e-3);
        QVERIFY(qAbs(qAbs(head.at(i).y() - 250) - 8) < 1e-9);
    }
    // The loop compares absolute offsets, which two corners on the same side would also pass. This
    // makes sure they lie on opposite sides of the shaft.
    QVERIFY(head.at(1).y() != head.at(2).y());
    // Upwards on screen: the corners lie below the tip.
    const QPolygonF up = Arrow::arrowHead(QPointF(50, 300), QPointF(50, 100));
    QVERIFY(qAbs(up.at(1).y() - (100 + 13.8564)) < 1e-3 && qAbs(qAbs(up.at(1).x() - 50) - 8) < 1e-9);

    auto arrow = placed<Arrow>({{10, 5.0}, {20, 5.0}});
    QCOMPARE(arrow->drawingOptions(), int(AbstractDrawing::ExtendRight));
    QCOMPARE(arrow->endDecoration(), Arrow::EndDecoration::ArrowHead);
    QCOMPARE(arrow->startDecoration(), Arrow::EndDecoration::None);
}

void tst_linedrawings::zeroLengthArrowDrawsTheShaft()
{
    // With both ends on one point there is no direction to turn a head to, so the polygon is
    // empty.
    QVERIFY(Arrow::arrowHead(QPointF(5, 5), QPointF(5, 5)).isEmpty());
    // Options 0 clear the ExtendRight that an arrow starts with, leaving the shaft between its
    // anchors.
    auto arrow = placed<Arrow>({{10, 5.0}, {10, 5.0}}, 0);
    arrow->setPen(QPen(Qt::red, 3));
    // The anchor falls on pixel (100, 250). Red in the 30 px square around it, less red in the
    // inner 6 px square, must be zero.
    const QImage image = paint(*arrow);
    // The shaft is a dot at the anchor; no head spreads around it.
    QCOMPARE(countPixels(image, Qt::red, QRect(85, 235, 30, 30).adjusted(0, 0, 0, 0))
                 - countPixels(image, Qt::red, QRect(97, 247, 6, 6)),
             0);
}

void tst_linedrawings::cyclePositions_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<int>("options");
    QTest::addColumn<QVector<double>>("positions");
    QTest::newRow("forwards") << 10.0 << 15.0 << 0 << QVector<double>{10, 15, 20, 25, 30, 35, 40};
    // The lines against the drawing direction come after the others, counted outwards from the
    // first anchor: 10 - 5 = 5, then 0. The order matters, as the lists are compared element by
    // element.
    QTest::newRow("forwards, extended left")
        << 10.0 << 15.0 << int(AbstractDrawing::ExtendLeft) << QVector<double>{10, 15, 20, 25, 30, 35, 40, 5, 0};
    QTest::newRow("backwards") << 30.0 << 25.0 << 0 << QVector<double>{30, 25, 20, 15, 10, 5, 0};
    // Backwards, the option extends to the right: 30 + 5 = 35. On this side a line exactly on the
    // right edge, 40, is not in the list.
    QTest::newRow("backwards, extended left")
        << 30.0 << 25.0 << int(AbstractDrawing::ExtendLeft) << QVector<double>{30, 25, 20, 15, 10, 5, 0, 35};
    // Equal anchors give a period of zero, which must yield the one line and not an endless run.
    QTest::newRow("one bar") << 12.0 << 12.0 << 0 << QVector<double>{12};
    QTest::newRow("right of the canvas") << 50.0 << 55.0 << 0 << QVector<double>{};
}

void tst_linedrawings::cyclePositions()
{
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(int, options);
    auto lines = placed<CycleLines>({{x1, 1.0}, {x2, 2.0}}, options);
    QTEST(lines->cyclePositions(0, 40), "positions");
}

void tst_linedrawings::cycleLinesHitBetweenTheAnchorsOnly()
{
    // The anchors are at pixels (100, 250) and (150, 250), so the hit at x 125 lies halfway
    // between them.
    auto lines = placed<CycleLines>({{10, 5.0}, {15, 5.0}});
    QVERIFY(lines->hitTest(QPointF(125, 250), kX, kY));
    QVERIFY(!lines->hitTest(QPointF(200, 100), kX, kY)); // on the line at bar 20

    // A period far below a pixel stops at a line per pixel instead of millions.
    auto dense = placed<CycleLines>({{10, 5.0}, {10.000001, 5.0}});
    // From bar 10 to 40 a period of 0.000001 would give about 30 million lines; the third argument
    // caps the list at 500.
    QCOMPARE(dense->cyclePositions(0, 40, 500).size(), 500);
    dense->setPen(QPen(Qt::red));
    // No result is compared here; the call has to return in reasonable time despite the tiny
    // period.
    paint(*dense);
}

void tst_linedrawings::cycleLinesReachACanvasFarFromTheAnchor_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<int>("options");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    const int extendLeft = AbstractDrawing::ExtendLeft;
    // The canvas starts 30000 / 3 = 10000 cycles from the anchor, twenty times the cap of 500 used
    // by the test.
    QTest::newRow("forwards, canvas far right") << 0.0 << 3.0 << 0 << 30000.0 << 30030.0;
    QTest::newRow("backwards, canvas far left") << 30030.0 << 30027.0 << 0 << 0.0 << 30.0;
    QTest::newRow("forwards extended left, canvas far left") << 30000.0 << 30003.0 << extendLeft << 0.0 << 30.0;
    // The right edge is 30031, one past a line, so the line at 30030 lies inside the range and
    // must be found.
    QTest::newRow("backwards extended left, canvas far right") << 30.0 << 27.0 << extendLeft << 30000.0 << 30031.0;
}

void tst_linedrawings::cycleLinesReachACanvasFarFromTheAnchor()
{
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(int, options);
    QFETCH(double, left);
    QFETCH(double, right);
    auto lines = placed<CycleLines>({{x1, 1.0}, {x2, 2.0}}, options);
    // Far more cycles lie between the anchor and the canvas than the cap allows lines: the
    // cap must still leave every cycle on the canvas drawn.
    const QVector<double> positions = lines->cyclePositions(left, right, 500);
    const double period = std::fabs(x2 - x1);
    // In each row the left edge is a whole number of periods from the anchor and all numbers are
    // integers, so contains() can compare doubles exactly.
    for (double x = left; x <= right; x += period)
        QVERIFY2(positions.contains(x), qPrintable(QString::number(x)));
    // A span of 30 with period 3 has 11 lines and the limit is 14, so the list may hold a few
    // spare lines but not hundreds outside the canvas.
    QVERIFY(positions.size() <= (right - left) / period + 4);
}

QTEST_MAIN(tst_linedrawings)
#include "tst_linedrawings.moc"
