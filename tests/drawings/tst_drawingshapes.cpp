// Shapes, arrow markers, price tags and zones: corners and handles of the rectangle and the
// arc and their dragging, presses inside closed shapes, the saved options of filled shapes,
// the arrow and tag hit boxes and texts, and the zones' band, edges and painting.

#include <QBrush>
#include <QPen>
#include <QtTest/QTest>

#include <qwt_scale_draw.h>

#include "drawings/arc.h"
#include "drawings/arrowmarker.h"
#include "drawings/ellipse.h"
#include "drawings/polygon.h"
#include "drawings/pricetag.h"
#include "drawings/rectangle.h"
#include "drawings/triangle.h"
#include "drawings/zone.h"
#include "drawings/shapetestsupport.h"
#include "support/colorprobe.h"

using namespace drawingobjects;
using namespace drawingtest;

namespace {
// Collects the handles in handle order, so a position in the result is the index that moveHandle()
// takes. Handles that are not visible are included as well. For a rectangle, 0 to 2 are the
// anchors, 3 the derived fourth corner and 4 to 7 the middles of the edges.
QVector<QPointF> handlePoints(const AbstractDrawing &drawing)
{
    QVector<QPointF> out;
    for (const DrawingHandle &handle : drawing.handles())
        out << QPointF(handle.barIndex, handle.value);
    return out;
}
} // namespace

// Each test builds a pane of its own, so no test depends on what another did. Pixel numbers rest
// on barMap() and valueMap(): a bar is 10 px wide and a unit of value 50 px high, with values
// growing upwards, so (10, 6.0) lies at canvas (100, 200). Changing those maps shifts the literals
// in the arrow, polygon and vertical zone tests.
class tst_drawingshapes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rectangleFromARect();
    void rectangleDragKeepsCornersAligned();
    void skewedRectangleIsAParallelogram();
    void twoCornerRectangleKeepsItsShape();
    void arcMiddleHandle();
    // Qt Test pairs a data slot with its test by the _data suffix and runs the test once per row,
    // so the two must be renamed together.
    void pressInsideHits_data();
    void pressInsideHits();
    void polygonInsideHitsOncePainted();

    void arrowHitBoxes_data();
    void arrowHitBoxes();
    void priceTagFollowsTheAxis();

    void hZoneBandAndEdges();
    void boundsFollowTheAnchors();
    void vZoneWithoutBrushDrawsEdgesOnly();
};

void tst_drawingshapes::rectangleFromARect()
{
    DrawingPane<> pane;
    AbstractDrawing *rect = pane.factory()->createRectangle(QRectF(QPointF(10, 5.0), QPointF(20, 3.0)),
                                                            QPen(Qt::red), QBrush(Qt::yellow));
    // Only two corners are given, P1 (10, 5.0) and P2 (20, 3.0). The third anchor takes its bar
    // from P2 and its value from P1.
    QCOMPARE(rect->anchorPosition(2), QPointF(20, 5.0));
    // Skips the three anchors. What follows is the fourth corner, then the middles of the top,
    // bottom, left and right edges, an order that code calling moveHandle() by index relies on.
    QCOMPARE(handlePoints(*rect).mid(3),
             QVector<QPointF>({{10, 3.0}, {15, 5.0}, {15, 3.0}, {10, 4.0}, {20, 4.0}}));
    QCOMPARE(rect->anchorTime(2), kFirstBar + 20 * kHour);
    // Filled, no options: the saved form carries the fill bit alone.
    QCOMPARE(rect->toMap(5).value("drawingOptions").toInt(), 4);
    // The given rectangle has a negative height, as it runs from 5.0 down to 3.0; the shape's
    // bounds come out normalized, with the smaller value first.
    QCOMPARE(rect->shape().boundingRect(), QRectF(QPointF(10, 3.0), QPointF(20, 5.0)));
}

void tst_drawingshapes::rectangleDragKeepsCornersAligned()
{
    DrawingPane<> pane;
    const QRectF area(QPointF(10, 5.0), QPointF(20, 3.0));
    AbstractDrawing *rect = pane.factory()->createRectangle(area, QPen(Qt::red), QBrush(Qt::yellow));
    // Handle 2 shares its value with P1 and its bar with P2. Dragging it to (25, 5.5) therefore
    // lifts P1 to 5.5 and shifts P2 to bar 25, while P1's bar and P2's value stay.
    rect->moveHandle(2, QPointF(25, 5.5), pane.bars());
    QCOMPARE(rect->anchorPosition(0), QPointF(10, 5.5));
    QCOMPARE(rect->anchorPosition(1), QPointF(25, 3.0));
    QCOMPARE(rect->anchorPosition(2), QPointF(25, 5.5));
    // The anchor's time has to move along with its bar, as the time is kept beside the position.
    QCOMPARE(rect->anchorTime(2), kFirstBar + 25 * kHour);

    AbstractDrawing *top = pane.factory()->createRectangle(area, QPen(Qt::red), QBrush(Qt::yellow));
    // Handle 4 is the middle of the top edge and moves it up or down only: the value 6.0 reaches
    // P1 and P3, the bar 14 is ignored, and P2 on the opposite edge stays.
    top->moveHandle(4, QPointF(14, 6.0), pane.bars());
    QCOMPARE(top->anchorPosition(0), QPointF(10, 6.0));
    QCOMPARE(top->anchorPosition(2), QPointF(20, 6.0));
    QCOMPARE(top->anchorPosition(1), QPointF(20, 3.0));
}

void tst_drawingshapes::skewedRectangleIsAParallelogram()
{
    DrawingPane<> pane;
    // createDrawing() takes anchors as times in seconds, hence the division of the millisecond
    // constants; the handles then come back in bar indexes.
    const QVariantMap points{{"p1", QPointF((kFirstBar + 10 * kHour) / 1000, 5.0)},
                             {"p2", QPointF((kFirstBar + 20 * kHour) / 1000, 3.0)},
                             {"p3", QPointF((kFirstBar + 22 * kHour) / 1000, 6.0)}};
    AbstractDrawing *rect = pane.factory()->createDrawing({{"drawingType", 4}, {"points", points}});
    QVERIFY(dynamic_cast<Rectangle *>(rect));
    // P4 = P2 + (P1 - P3).
    QCOMPARE(handlePoints(*rect).at(3), QPointF(8, 2.0));
    const QPolygonF outline = rect->shape().toFillPolygon();
    // The outline runs P1, P3, P2, P4, so P1 and P2 are opposite corners. Taking them in numerical
    // order would make the sides cross.
    QCOMPARE(outline.mid(0, 4), QPolygonF({{10, 5.0}, {22, 6.0}, {20, 3.0}, {8, 2.0}}));
}

void tst_drawingshapes::twoCornerRectangleKeepsItsShape()
{
    DrawingPane<> pane;
    Rectangle rect;
    // With two points set, the third corner has to be derived. The move by nothing must leave it
    // at (20, 5.0), and so must the trip through toMap() and createDrawing(), which also has to
    // restore its time.
    rect.setPoints(QVector<QPointF>{{10, 5.0}, {20, 3.0}}, pane.bars());
    rect.moveBy(QPointF(0, 0), pane.bars());
    QCOMPARE(rect.anchorPosition(2), QPointF(20, 5.0));
    AbstractDrawing *restored = pane.factory()->createDrawing(rect.toMap(5));
    QCOMPARE(restored->anchorPosition(2), QPointF(20, 5.0));
    QCOMPARE(restored->anchorTime(2), kFirstBar + 20 * kHour);
}

void tst_drawingshapes::arcMiddleHandle()
{
    DrawingPane<> pane;
    AbstractDrawing *arc = pane.factory()->createArc({0, 0.0}, {10, 0.0}, {5, 2.0}, QPen(Qt::red), QBrush());
    // Picked as its middle, the third point puts the control point at twice its height.
    QCOMPARE(arc->anchorPosition(2), QPointF(5, 4.0));
    QCOMPARE(arc->handles().size(), 4);
    // The extra handle lies on the curve, at the middle of a quadratic curve: (0 + 2 * 4.0 + 0) /
    // 4 = 2.0.
    QCOMPARE(QPointF(arc->handles().at(3).barIndex, arc->handles().at(3).value), QPointF(5, 2.0));
    QVERIFY(!arc->handles().at(2).visible);
    // The invisible control point is left out here, so positions in this list do not match handle
    // indexes: the middle handle is 3 in handles() but third in this list.
    QCOMPARE(arc->handlePositions(barMap(), valueMap(), QRectF(0, 0, 1000, 500)).size(), 3);

    // Dragging the middle moves the control point twice as far from the chord: 3.0 above it gives
    // 6.0.
    arc->moveHandle(3, QPointF(5, 3.0), pane.bars());
    QCOMPARE(arc->anchorPosition(2), QPointF(5, 6.0));
    // The control point cannot be grabbed where it lies.
    const QPointF control = QwtScaleMap::transform(barMap(), valueMap(), QPointF(5, 6.0));
    QCOMPARE(arc->handleAt(barMap(), valueMap(), control), -1);
}

void tst_drawingshapes::pressInsideHits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPointF>("inside");
    QTest::addColumn<QPointF>("outside");
    // Anchors (10, 2.0), (30, 6.0), (30, 2.0) in plot coordinates.
    QTest::newRow("rectangle") << 4 << QPointF(20, 4.0) << QPointF(35, 4.0);
    // The outside point lies near the corner (10, 2.0), within the box around the anchors, so a
    // plain box test would wrongly accept it.
    QTest::newRow("ellipse") << 5 << QPointF(20, 4.0) << QPointF(11, 2.2);
    // The slanted side is at 5.4 over bar 27 and at 2.4 over bar 12, which puts 3.0 below it,
    // inside, and 5.0 above it, outside but still within the bounding box.
    QTest::newRow("triangle") << 10 << QPointF(27, 3.0) << QPointF(12, 5.0);
    // Between the curve and its chord.
    QTest::newRow("arc") << 19 << QPointF(25, 3.0) << QPointF(15, 5.5);
}

void tst_drawingshapes::pressInsideHits()
{
    QFETCH(int, type);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);
    DrawingPane<> pane;
    const QVariantMap points{{"p1", QPointF(10, 2.0)}, {"p2", QPointF(30, 6.0)}, {"p3", QPointF(30, 2.0)}};
    // The cast passes a null pointer on unchanged, so the check below still catches a type the
    // factory does not make. The legacy map takes plain bar indexes, unlike the times of
    // createDrawing().
    auto *drawing = static_cast<AbstractDrawing *>(
        pane.factory()->createLegacyItem({{"drawingTool", type}, {"points", points}, {"pen", QPen(Qt::red)}}));
    QVERIFY(drawing);
    QVERIFY(drawing->drawingAttributes() & AbstractDrawing::Filled);
    const auto canvas = [](const QPointF &plot) { return QwtScaleMap::transform(barMap(), valueMap(), plot); };
    QVERIFY(drawing->hitTest(canvas(inside), barMap(), valueMap()));
    QVERIFY(!drawing->hitTest(canvas(outside), barMap(), valueMap()));
}

void tst_drawingshapes::polygonInsideHitsOncePainted()
{
    DrawingPane<> pane;
    AbstractDrawing *polygon =
        pane.factory()->createPolygon({{10, 2.0}, {30, 2.0}, {20, 8.0}}, QPen(Qt::blue), QBrush(Qt::green));
    const QPointF inside = QwtScaleMap::transform(barMap(), valueMap(), QPointF(20, 4.0));
    // The inside hit depends on painting having happened, so this check has to come before
    // paintAlone() and its counterpart after it.
    QVERIFY(!polygon->hitTest(inside, barMap(), valueMap()));
    const QImage image = paintAlone(*polygon);
    QVERIFY(polygon->hitTest(inside, barMap(), valueMap()));
    // Filled with its brush even inside, closed back to the first point.
    QVERIFY(countPixels(image, QColor(Qt::green), QRect(inside.toPoint(), QSize(3, 3))) > 0);
    // A 10 px square around canvas (200, 400), which is plot (20, 2.0), halfway along the edge
    // between the first two points.
    QVERIFY(countPixels(image, QColor(Qt::blue), QRect(QPoint(195, 395), QSize(10, 10))) > 0);
}

void tst_drawingshapes::arrowHitBoxes_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<bool>("hit");
    // The tip at canvas (100, 200).
    QTest::newRow("down, on the stem") << false << QPointF(95, 180) << true;
    QTest::newRow("down, below the tip") << false << QPointF(95, 201) << false;
    QTest::newRow("down, beside the head") << false << QPointF(110, 190) << false;
    QTest::newRow("up, stem end") << true << QPointF(100, 223) << true;
    QTest::newRow("up, beyond the stem") << true << QPointF(100, 224) << false;
}

void tst_drawingshapes::arrowHitBoxes()
{
    QFETCH(bool, up);
    QFETCH(QPointF, position);
    DrawingPane<> pane;
    AbstractDrawing *arrow = up ? pane.factory()->createArrowMarkerUp({10, 6.0}, QPen(Qt::black), QBrush(Qt::red))
                                : pane.factory()->createArrowMarkerDown({10, 6.0}, QPen(Qt::black), QBrush(Qt::red));
    // QTEST compares with the row's "hit" column itself, which is why that column is not fetched
    // above.
    QTEST(arrow->hitTest(position, barMap(), valueMap()), "hit");
    QCOMPARE(arrow->handles().size(), 1);
    const QPolygonF figure = static_cast<ArrowMarker *>(arrow)->figure(QPointF(100, 200));
    QCOMPARE(figure.size(), 7);
    // The figure's fourth point lies 21.69 px from the tip, upwards for a down arrow and downwards
    // for an up arrow. The hit box reaches slightly further: 223 still hits, 224 does not.
    QVERIFY(qAbs(figure.at(3).y() - (up ? 221.69 : 178.31)) < 0.01);
}

void tst_drawingshapes::priceTagFollowsTheAxis()
{
    DrawingPane<> pane;
    auto *tag = static_cast<PriceTag *>(
        pane.factory()->createRightPriceTag({10, 1.23456}, QPen(Qt::darkGreen), QBrush(Qt::white)));
    const QwtScaleDraw *axis = pane.plot->axisScaleDraw(QwtPlot::yRight);
    // Compared with the axis' own label rather than a literal, so the test holds whatever number
    // format the axis uses.
    QCOMPARE(tag->text().text(), axis->label(1.23456).text());
    QCOMPARE(tag->text().color(), QColor(Qt::darkGreen));
    tag->setPen(QPen(Qt::magenta));
    QCOMPARE(tag->text().color(), QColor(Qt::magenta));
    // Far off the visible range, the text still follows a move.
    tag->moveHandle(0, QPointF(12, 987.5), pane.bars());
    QCOMPARE(tag->text().text(), axis->label(987.5).text());

    const QRectF box = tag->tagRect(QPointF(100, 200));
    // Half the box's height is left between the anchor and the box. The hit test below presses 2
    // px inside the box's left edge.
    QCOMPARE(box.left(), 100 + box.height() / 2);
    QVERIFY(tag->hitTest(QwtScaleMap::transform(barMap(), valueMap(), tag->point1()) + QPointF(box.height() / 2 + 2, 0),
                         barMap(), valueMap()));
    // An anchor off the canvas paints nothing.
    tag->moveHandle(0, QPointF(200, 5.0), pane.bars());
    const QImage image = paintAlone(*tag);
    QCOMPARE(countPixels(image, QRect(), [](QColor c) { return c != Qt::white; }), 0);
}

void tst_drawingshapes::hZoneBandAndEdges()
{
    DrawingPane<> pane;
    AbstractDrawing *zone = pane.factory()->createHZone({10, 100}, {20, 110}, QPen(Qt::blue), QBrush(Qt::cyan));
    // Values 0-200 onto 200-0 px: one pixel per price.
    const QwtScaleMap yMap = scaleMap(0, 200, 200, 0);
    const QwtScaleMap xMap = barMap();
    // The anchors' bars lie at 100 and 200 px, yet 999 and 3 hit: the band spans the canvas and
    // ignores bars. The edge at 110 belongs to it, while a hundredth of a pixel above does not.
    QVERIFY(zone->hitTest(QPointF(999, yMap.transform(105)), xMap, yMap));
    QVERIFY(zone->hitTest(QPointF(3, yMap.transform(110)), xMap, yMap));
    QVERIFY(!zone->hitTest(QPointF(3, yMap.transform(110.01)), xMap, yMap));

    // 3 px above the 110 edge, anywhere across, grabs that edge; between the edges nothing.
    QCOMPARE(zone->handleAt(xMap, yMap, QPointF(700, yMap.transform(110) - 3)), 1);
    QCOMPARE(zone->handleAt(xMap, yMap, QPointF(20, yMap.transform(100) + 4)), 0);
    // The middle is 5 px from either edge, just out of reach, where 4 px still grabbed one.
    QCOMPARE(zone->handleAt(xMap, yMap, QPointF(700, yMap.transform(105))), -1);
    zone->moveHandle(1, QPointF(50, 115), pane.bars());
    QVERIFY(zone->hitTest(QPointF(3, yMap.transform(114)), xMap, yMap));
    QVERIFY(zone->hitTest(QPointF(3, yMap.transform(100)), xMap, yMap));

    // Both edges within reach: the first handle wins.
    AbstractDrawing *thin = pane.factory()->createHZone({10, 100}, {20, 103}, QPen(Qt::blue), QBrush(Qt::cyan));
    // The press is 1.5 px from both edges, at 100 and 97 px.
    QCOMPARE(thin->handleAt(xMap, yMap, QPointF(10, yMap.transform(101.5))), 0);
    const QVector<QPointF> handles = thin->handlePositions(xMap, yMap, QRectF(0, 0, 1000, 200));
    // Handles are shown at the middle of the canvas, 500 of 1000 px, not at the anchors' bars.
    QCOMPARE(handles, QVector<QPointF>({{500, 100}, {500, 97}}));
}

void tst_drawingshapes::boundsFollowTheAnchors()
{
    // A drawing that keeps the base's box hit test.
    struct Plain : AbstractDrawing
    {
        Plain() { initSamples(); }
    };
    DrawingPane<> pane;
    Plain plain;
    plain.moveHandle(0, QPointF(1, 1.0), pane.bars());
    plain.moveHandle(1, QPointF(2, 2.0), pane.bars());
    // The bounds are read before the second move as well, so a rectangle kept from the first
    // reading would show up in the next check. The point pressed below lies outside these first
    // bounds.
    QCOMPARE(plain.boundingRect(), QRectF(1, 1.0, 1, 1.0));
    plain.moveHandle(1, QPointF(20, 8.0), pane.bars());
    QCOMPARE(plain.boundingRect(), QRectF(1, 1.0, 19, 7.0));
    const QPointF inside = QwtScaleMap::transform(barMap(), valueMap(), QPointF(15, 6.0));
    QVERIFY(plain.hitTest(inside, barMap(), valueMap()));
}

void tst_drawingshapes::vZoneWithoutBrushDrawsEdgesOnly()
{
    DrawingPane<> pane;
    // The anchors are given right to left; the edges still belong at 100 and 200 px. The counted
    // rectangles leave one pixel on either side of each.
    AbstractDrawing *zone = pane.factory()->createVZone({20, 1.0}, {10, 9.0}, QPen(Qt::red, 1), QBrush(Qt::NoBrush));
    const QImage bare = paintAlone(*zone);
    QVERIFY(countPixels(bare, QColor(Qt::red), QRect(99, 0, 3, 500)) >= 400);
    QVERIFY(countPixels(bare, QColor(Qt::red), QRect(199, 0, 3, 500)) >= 400);
    QCOMPARE(countPixels(bare, QColor(Qt::red), QRect(110, 0, 80, 500)), 0);

    zone->setBrush(QBrush(Qt::green));
    zone->setPen(QPen(Qt::NoPen));
    const QImage shaded = paintAlone(*zone);
    // Every pixel counts, including those above value 9.0 and below 1.0: the fill takes the
    // canvas' full height, whatever the anchors' values.
    QCOMPARE(countPixels(shaded, QColor(Qt::green), QRect(110, 0, 80, 500)), 80 * 500);
    QCOMPARE(countPixels(shaded, QColor(Qt::green), QRect(210, 0, 80, 500)), 0);
}

QTEST_MAIN(tst_drawingshapes)
#include "tst_drawingshapes.moc"
