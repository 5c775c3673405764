// Harmonic and chart patterns and Elliott waves: ratio texts, label placement by the
// neighbouring point, the head-and-shoulders neckline and its extensions, wave sizes and
// their saved form, label colours against the pen, and short point lists that paint nothing.

#include <QLocale>
#include <QPen>
#include <QtTest/QTest>

#include "drawings/abcdpattern.h"
#include "drawings/drawinggeometry.h"
#include "drawings/elliottwave.h"
#include "drawings/headandshoulderspattern.h"
#include "drawings/threedrivespattern.h"
#include "drawings/xabcdpattern.h"
#include "drawings/shapetestsupport.h"
#include "support/colorprobe.h"

using namespace drawingobjects;
using namespace drawingtest;

namespace {

// Puts the values on consecutive bars from bar 10 on, so the fourth value belongs to bar 13.
QVector<QPointF> atBars(const QVector<double> &values)
{
    QVector<QPointF> points;
    for (int i = 0; i < values.size(); ++i)
        points << QPointF(10 + i, values.at(i));
    return points;
}

// Values 90-130 onto 400-0 px.
QwtScaleMap priceMap()
{
    // Ten pixels for each unit of value, upside down: 110 lands at y = 200.
    return scaleMap(90, 130, 400, 0);
}

// Counts what the item paints on a white image. The painting matters as much as the count: hitTest
// and drawnPolygon work on the polygon of the last paint, so some tests call this and drop the
// result.
int paintedPixels(const QwtPlotItem &item)
{
    const QImage image = paintAlone(item, barMap(), priceMap());
    return countPixels(image, QRect(), [](QColor c) { return c != Qt::white; });
}

} // namespace

class tst_drawingpatterns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratios();
    void abcdLabelsAlternate();
    void xabcdInsideHits();
    void scrolledOutOfViewLeavesNoHit();
    void headAndShouldersNeckline();
    void shortPointListsPaintNothing_data();
    void shortPointListsPaintNothing();

    void waveSizes_data();
    void waveSizes();
    void waveSizeRecord();
    void labelColourFollowsThePen_data();
    void labelColourFollowsThePen();
};

void tst_drawingpatterns::ratios()
{
    DrawingPane<> pane;
    XabcdPattern xabcd;
    xabcd.setPoints(atBars({100, 110, 104, 108, 102}), pane.bars());
    // The legs are 10, 6, 4 and 6 long. The texts are AB/XA = 6/10, AD/XA = 8/10, BC/AB = 4/6 and
    // CD/BC = 6/4.
    QCOMPARE(xabcd.ratioTexts(), QStringList({"0.600", "0.800", "0.667", "1.500"}));
    AbcdPattern abcd;
    abcd.setPoints(atBars({100, 110, 104, 116}), pane.bars());
    // BC/AB = 6/10 and CD/BC = 12/6.
    QCOMPARE(abcd.ratioTexts(), QStringList({"0.600", "2.000"}));
    // A leg that does not move has no ratio to show, rather than inf.
    AbcdPattern flat;
    flat.setPoints(atBars({100, 100, 104, 116}), pane.bars());
    // AB is 0, so its ratio stays empty, and the list still keeps two entries: the second is CD/BC
    // = 12/4.
    QCOMPARE(flat.ratioTexts(), QStringList({"", "3.000"}));
    ThreeDrivesPattern drives;
    drives.setPoints(atBars({100, 110, 105, 120, 110, 130, 100}), pane.bars());
    // Each later drive is divided by the pullback before it: 15/5 and 20/10. The last leg, from
    // 130 to 100, enters neither.
    QCOMPARE(drives.ratioTexts(), QStringList({"3.00", "2.00"}));

    // The locale matters only while setPoints runs. The texts are built there and kept, so they
    // still show a decimal comma once the default is back to C.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    abcd.setPoints(atBars({100, 110, 104, 116}), pane.bars());
    QLocale::setDefault(QLocale::c());
    QCOMPARE(abcd.ratioTexts(), QStringList({"0,600", "2,000"}));
    // Too few points keep the texts they had.
    abcd.setPoints(atBars({100, 110, 104}), pane.bars());
    // An ABCD needs four points. With three the texts are neither cleared nor built again, or the
    // comma would have become a point.
    QCOMPARE(abcd.ratioTexts(), QStringList({"0,600", "2,000"}));
}

void tst_drawingpatterns::abcdLabelsAlternate()
{
    DrawingPane<> pane;
    AbstractDrawing *abcd =
        pane.factory()->createPointListDrawing(21, atBars({100, 110, 104, 116}), QPen(Qt::red), QBrush());
    // Has to come before drawnPolygon, which holds the pixels of the last paint.
    QVERIFY(paintedPixels(*abcd) > 0);
    const QPolygonF drawn = static_cast<Polyline *>(abcd)->drawnPolygon();
    // A point that the neighbouring segment leaves upwards is a low and gets its label below: A at
    // 100 and C at 104 are lows, B at 110 and D at 116 are highs. The polygon is in pixels, where
    // a higher price has a smaller y.
    QCOMPARE(pointLabelPlacements(drawn), QVector<int>({TextBelow, TextAbove, TextBelow, TextAbove}));
    QCOMPARE(static_cast<AbcdPattern *>(abcd)->labels().at(0).text(), QStringLiteral("A"));
}

void tst_drawingpatterns::xabcdInsideHits()
{
    DrawingPane<> pane;
    AbstractDrawing *xabcd =
        pane.factory()->createPointListDrawing(20, atBars({100, 120, 104, 118, 100}), QPen(Qt::red), QBrush(Qt::red));
    // The solid brush passed to the factory is what turns the fill on.
    QVERIFY(xabcd->drawingAttributes() & AbstractDrawing::Filled);
    // Bar 11 at 110 lies within the triangle X, A, B: there A is at 120 and the side from X to B
    // at 102.
    const QPointF insideXab = QwtScaleMap::transform(barMap(), priceMap(), QPointF(11, 110));
    // Before the first paint there is no polygon to test against, so even a point inside misses.
    QVERIFY(!xabcd->hitTest(insideXab, barMap(), priceMap()));
    paintedPixels(*xabcd);
    QVERIFY(xabcd->hitTest(insideXab, barMap(), priceMap()));
    QVERIFY(!xabcd->hitTest(QwtScaleMap::transform(barMap(), priceMap(), QPointF(30, 110)), barMap(), priceMap()));
}

void tst_drawingpatterns::scrolledOutOfViewLeavesNoHit()
{
    DrawingPane<> pane;
    AbstractDrawing *abcd =
        pane.factory()->createPointListDrawing(21, atBars({100, 110, 104, 116}), QPen(Qt::red), QBrush());
    // The exact position of B, so the first hit does not depend on any tolerance.
    const QPointF onB = QwtScaleMap::transform(barMap(), priceMap(), QPointF(11, 110));
    paintedPixels(*abcd);
    QVERIFY(abcd->hitTest(onB, barMap(), priceMap()));
    // The view moved on by 500 bars: nothing painted, and nothing to hit where it was.
    const QwtScaleMap later = scaleMap(500, 600, 0, 1000);
    const QImage image = paintAlone(*abcd, later, priceMap());
    QCOMPARE(countPixels(image, QRect(), [](QColor c) { return c != Qt::white; }), 0);
    // Painting out of view has to clear the remembered polygon. If the old one stayed, this pixel
    // would still hit a drawing that is no longer visible.
    QVERIFY(!abcd->hitTest(onB, later, priceMap()));
}

// The neckline joins the troughs at bars 12 and 14, both at 105. The outer legs run between 100
// and 110 and cross that level at bars 10.5 and 15.5, so the line extends on both sides.
void tst_drawingpatterns::headAndShouldersNeckline()
{
    DrawingPane<> pane;
    auto *pattern = static_cast<HeadAndShouldersPattern *>(pane.factory()->createPointListDrawing(
        24, atBars({100, 110, 105, 120, 105, 110, 100}), QPen(Qt::blue), QBrush()));
    QVERIFY(pattern->extendsNecklineLeft());
    QVERIFY(pattern->extendsNecklineRight());
    // Paints only to fill drawnPolygon; neckline then works in pixels, which is why the expected
    // line goes through the maps. Its right end fits three times the two bars between the troughs,
    // counted from the left one: 12 + 3 * 2 = 18.
    paintedPixels(*pattern);
    const QRectF canvas(0, 0, 1000, 500);
    const QPolygonF drawn = pattern->drawnPolygon();
    // From the crossing with the rising leg (bar 10.5) to three times its length (bar 18).
    QCOMPARE(pattern->neckline(drawn, canvas),
             QLineF(barMap().transform(10.5), priceMap().transform(105), barMap().transform(18),
                    priceMap().transform(105)));
    // With both options set the canvas edges, 0 and 1000, replace the crossing and the tripled
    // length.
    pattern->setDrawingOptions(AbstractDrawing::ExtendLeft | AbstractDrawing::ExtendRight);
    QCOMPARE(pattern->neckline(drawn, canvas), QLineF(0, priceMap().transform(105), 1000, priceMap().transform(105)));

    // Legs that do not reach the neckline leave it between the troughs.
    auto *flat = static_cast<HeadAndShouldersPattern *>(pane.factory()->createPointListDrawing(
        24, atBars({106, 110, 105, 120, 105, 110, 106}), QPen(Qt::blue), QBrush()));
    // The outer points lie at 106, above the neckline at 105, so neither outer leg comes down to
    // it.
    QVERIFY(!flat->extendsNecklineLeft());
    QVERIFY(!flat->extendsNecklineRight());
}

// The six drawings made from a point list with a fixed number of points. Even the ABCD takes four,
// so three are too few for each.
void tst_drawingpatterns::shortPointListsPaintNothing_data()
{
    QTest::addColumn<int>("type");
    for (int type : {20, 21, 22, 24, 25, 26})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void tst_drawingpatterns::shortPointListsPaintNothing()
{
    QFETCH(int, type);
    DrawingPane<> pane;
    // Point lists are recorded as a list, not as a p1, p2 map, with times in milliseconds for this
    // form of record.
    const QVariantList three{QPointF(kFirstBar + 10 * kHour, 100.0), QPointF(kFirstBar + 11 * kHour, 110.0),
                             QPointF(kFirstBar + 12 * kHour, 104.0)};
    AbstractDrawing *drawing =
        pane.factory()->createDrawing({{"rtti", 1100}, {"drawingType", type}, {"points", three}, {"pen", QPen(Qt::red)}});
    QVERIFY(drawing);
    QCOMPARE(paintedPixels(*drawing), 0);
    // Still movable; dragging a point it does not hold changes nothing.
    drawing->moveHandle(drawing->anchorCount() - 1, QPointF(20, 100), pane.bars());
    // The drag must not stretch the list to the full number of points either.
    QCOMPARE(drawing->points().toList().size(), 3);
    drawing->moveBy(QPointF(1, 0), pane.bars());
    // Bar 10 moved on by one. This also shows that the drag before it left the first point alone.
    QCOMPARE(static_cast<Polyline *>(drawing)->pointTimes().first(), kFirstBar + 11 * kHour);
}

// The size picks the lettering, and the kind of wave sets the number of labels: five for an
// impulse, three for a corrective wave. Two sizes may share one lettering, as 0 and 6 do for the
// corrective wave.
void tst_drawingpatterns::waveSizes_data()
{
    QTest::addColumn<bool>("impulse");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("major impulse") << true << 3 << QStringList({"((1))", "((2))", "((3))", "((4))", "((5))"});
    QTest::newRow("subminuette impulse") << true << 8 << QStringList({"i", "ii", "iii", "iv", "v"});
    QTest::newRow("grand supercycle corrective") << false << 0 << QStringList({"((a))", "((b))", "((c))"});
    QTest::newRow("minute corrective is the same") << false << 6 << QStringList({"((a))", "((b))", "((c))"});
    QTest::newRow("minor corrective") << false << 5 << QStringList({"A", "B", "C"});
    // One past the last size that has letters, 8. The labels remain in number but are empty.
    QTest::newRow("9 keeps them empty") << true << 9 << QStringList({"", "", "", "", ""});
    QTest::newRow("-5 keeps them empty") << false << -5 << QStringList({"", "", ""});
}

void tst_drawingpatterns::waveSizes()
{
    QFETCH(bool, impulse);
    QFETCH(int, size);
    DrawingPane<> pane;
    // A single point will do, because the label texts depend on the size and not on the points.
    const QVariantMap record{{"rtti", 1100},
                             {"drawingType", impulse ? 25 : 26},
                             {"points", QVariantList{QPointF(kFirstBar, 1.0)}},
                             {"object", QVariantMap{{"waveSize", size}}}};
    auto *wave = dynamic_cast<ElliottWave *>(pane.factory()->createDrawing(record));
    QVERIFY(wave);
    QTEST(wave->labelTexts(), "labels");
}

void tst_drawingpatterns::waveSizeRecord()
{
    DrawingPane<> pane;
    auto *wave = static_cast<ElliottWave *>(pane.factory()->createPointListDrawing(
        25, atBars({100, 110, 104, 120, 112, 125}), QPen(Qt::red), QBrush()));
    // A new wave has no size yet; -1 stands for that and is written to the record like any other
    // size.
    QCOMPARE(wave->toMap(5).value("object").toMap().value("waveSize").toInt(), -1);
    auto *restored = static_cast<ElliottWave *>(pane.factory()->createDrawing(wave->toMap(5)));
    QCOMPARE(restored->waveSize(), -1);
    QCOMPARE(restored->labelTexts(), QStringList({"", "", "", "", ""}));
    wave->setWaveSize(4);
    // The second round uses the in-memory form, so both kinds of record are shown to carry the
    // size.
    restored = static_cast<ElliottWave *>(pane.factory()->createDrawing(wave->toMap(1100)));
    QCOMPARE(restored->labelTexts().first(), QStringLiteral("(1)"));
    // Peaks labelled above, troughs below, by the segment that reaches them.
    QVERIFY(paintedPixels(*restored) > 0);
    const QVector<int> placements = pointLabelPlacements(restored->drawnPolygon());
    // The start of the wave has no label of its own, so its placement is dropped. The rest follow
    // the values 110, 104, 120, 112 and 125, which are highs and lows in turn.
    QCOMPARE(placements.mid(1), QVector<int>({TextAbove, TextBelow, TextAbove, TextBelow, TextAbove}));
}

// Yellow and red both have a full red channel, yet yellow takes black text and red takes white, so
// the strongest channel alone cannot decide.
void tst_drawingpatterns::labelColourFollowsThePen_data()
{
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("text");
    QTest::newRow("yellow") << QColor(255, 255, 0) << QColor(Qt::black);
    QTest::newRow("navy") << QColor(0, 0, 128) << QColor(Qt::white);
    QTest::newRow("red") << QColor(255, 0, 0) << QColor(Qt::white);
}

void tst_drawingpatterns::labelColourFollowsThePen()
{
    QFETCH(QColor, pen);
    ElliottCorrectiveWave wave;
    XabcdPattern pattern;
    // The casts give both drawings the common base type that the list needs, so the two kinds go
    // through the same checks.
    for (LabelledPolyline *drawing : {static_cast<LabelledPolyline *>(&wave), static_cast<LabelledPolyline *>(&pattern)}) {
        drawing->setPen(QPen(pen));
        QTEST(drawing->labelColour(), "text");
        QCOMPARE(drawing->labels().first().backgroundBrush().color(), pen);
        QCOMPARE(drawing->labels().first().borderRadius(), 2.0);
    }
    // The one thing in which the two label styles differ here, so it is checked outside the loop.
    QCOMPARE(wave.labels().first().borderPen().joinStyle(), Qt::MiterJoin);
    QCOMPARE(pattern.labels().first().borderPen().joinStyle(), Qt::BevelJoin);
}

QTEST_MAIN(tst_drawingpatterns)
#include "tst_drawingpatterns.moc"
