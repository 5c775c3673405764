// Regression channel, quadrant lines, risk-reward caliper and the price and date
// dimensions: lines computed from the price pane's bars, small windows that draw nothing,
// the saved formula, the caliper's ratio and connector, and the measuring texts in the
// default locale.

#include <QLocale>
#include <QPen>
#include <QtTest/QTest>

#include <cmath>

#include "drawings/dimension.h"
#include "drawings/regression.h"
#include "drawings/riskrewardcaliper.h"
#include "drawings/shapetestsupport.h"
#include "plot/candleplot.h"
#include "support/colorprobe.h"

using namespace drawingobjects;
using namespace drawingtest;

// Lets a QVector<BarPrices> travel through a test data column, since Qt registers the vector by
// itself once its element type is declared. The macro specialises a template of the global
// namespace, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(drawingtest::BarPrices)

namespace {

// Closes 1, 2, 3, 4 at bars 0-3.
QSharedPointer<TACandles> risingBars()
{
    // Each triple reads low, high, close. The closes lie exactly on close = 1 + bar, so the fitted
    // slope and intercept are both 1.
    return pricedBars({{0.5, 1.5, 1}, {1.5, 2.5, 2}, {2.5, 3.5, 3}, {3.5, 4.5, 4}});
}

// Builds an in-memory record, with times in milliseconds, for a drawing with two anchors; the bars
// may come in either order. Both anchors carry the value 1.0, so any other height seen later was
// computed from the bars and not read from the record.
QVariantMap twoPointRecord(int type, double bar1, double bar2, const QVariantMap &object = {})
{
    QVariantMap record{{"rtti", 1100},
                       {"drawingType", type},
                       {"points", QVariantMap{{"p1", QPointF(kFirstBar + bar1 * kHour, 1.0)},
                                              {"p2", QPointF(kFirstBar + bar2 * kHour, 1.0)}}}};
    // Without an object the key is left out altogether, so the drawing keeps its own defaults.
    if (!object.isEmpty())
        record.insert("object", object);
    return record;
}

// Sets the default locale for one test and puts the previous one back.
struct DefaultLocale
{
    // A default-constructed QLocale copies the default locale of that moment. Members are
    // initialised before the constructor body runs, so this holds the old locale and not the new
    // one.
    QLocale previous;
    explicit DefaultLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }
    // Runs on early returns too, so a failed QCOMPARE does not carry a foreign decimal separator
    // into the next test.
    ~DefaultLocale() { QLocale::setDefault(previous); }
};

} // namespace

// A slot ending in _data fills the table for the slot it is named after, which then runs once for
// each row. Every test builds the pane or drawing it needs, so none relies on another having run.
class tst_drawingmeasures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regressionLine();
    void regressionBands_data();
    void regressionBands();
    void regressionWindowTooSmall_data();
    void regressionWindowTooSmall();
    void regressionFormulaRecord();
    void studyPaneKeepsItsLines();
    void quadrantLevels();
    void anchorsStayRightOfBarOne();

    void caliper_data();
    void caliper();
    void caliperLabelsFollowThePen();
    void priceDimension_data();
    void priceDimension();
    void dateDimension_data();
    void dateDimension();
    void dimensionHandlesKeepTheLineCentred();
};

// The window from bar 0 to bar 4 takes in all four closes. The line through them is 1 + bar, so
// the right anchor lands at 1 + 4 = 5 although its record says 1.0.
void tst_drawingmeasures::regressionLine()
{
    DrawingPane<CandlePlot> pane(risingBars());
    auto *regression = dynamic_cast<Regression *>(pane.factory()->createDrawing(twoPointRecord(14, 0, 4)));
    QVERIFY(regression);
    QCOMPARE(regression->slope(), 1.0);
    QCOMPARE(regression->intercept(), 1.0);
    QCOMPARE(regression->anchorPosition(0), QPointF(0, 1.0));
    QCOMPARE(regression->anchorPosition(1), QPointF(4, 5.0));
    // A new regression extends to the right; a record keeps the options it carries.
    QCOMPARE(regression->drawingOptions(), 0);
    QVERIFY(pane.factory()->createRegression({1, 1.0}, {3, 1.0}, QPen())->drawingOptions() & AbstractDrawing::ExtendRight);
    // The two bands come first and the regression line itself is last.
    QCOMPARE(regression->lines().size(), 3);
    QCOMPARE(regression->lines().last(), QLineF(0, 1.0, 4, 5.0));
}

void tst_drawingmeasures::regressionBands_data()
{
    QTest::addColumn<int>("formula");
    QTest::addColumn<QVector<BarPrices>>("prices");
    QTest::addColumn<double>("above");
    QTest::addColumn<double>("below");
    const QVector<BarPrices> rising{{0.5, 1.5, 1}, {1.5, 2.5, 2}, {2.5, 3.5, 3}, {3.5, 4.5, 4}};
    // The closes 1, 2, 3, 4 have the mean 2.5 and squared deviations that add up to 5; divided by
    // n - 1 = 3 this gives a deviation of sqrt(5/3), about 1.29. It is the spread of the closes
    // about their mean: about the line it would be 0 here.
    QTest::newRow("2 sd") << 3 << rising << 2 * std::sqrt(5.0 / 3.0) << 2 * std::sqrt(5.0 / 3.0);
    // The highest high 3 above the line, the lowest low 1 below.
    const QVector<BarPrices> spiky{{0, 1, 1}, {1, 5, 2}, {2, 3, 3}, {3, 4, 4}};
    // The closes are again 1 to 4, so the line is the same. At bar 1 the high 5 stands over a line
    // value of 2, and at bar 0 the low 0 stands under a line value of 1.
    QTest::newRow("extremes") << 1 << spiky << 3.0 << 1.0;
    // The larger of the two distances, 3, is used on both sides.
    QTest::newRow("symmetric") << 2 << spiky << 3.0 << 3.0;
    // A formula that names no band is kept as it is and leaves the line alone. The zeros tell the
    // test to expect that.
    QTest::newRow("none") << 7 << spiky << 0.0 << 0.0;
}

void tst_drawingmeasures::regressionBands()
{
    QFETCH(int, formula);
    QFETCH(QVector<BarPrices>, prices);
    QFETCH(double, above);
    QFETCH(double, below);
    DrawingPane<CandlePlot> pane(pricedBars(prices));
    auto *regression = dynamic_cast<Regression *>(
        pane.factory()->createDrawing(twoPointRecord(14, 0, 4, {{"formula", formula}})));
    QVERIFY(regression);
    QCOMPARE(regression->formula(), formula);
    const QLineF line = regression->regressionLine();
    // The table holds a literal 0.0 for the row without bands, so the exact comparison is enough
    // to pick it out.
    if (above == 0.0) {
        QCOMPARE(regression->lines(), QVector<QLineF>{line});
        return;
    }
    // The upper band is measured at the left end and the lower one at the right end, so a band
    // that does not run parallel to the line fails as well. The tolerance takes up the rounding of
    // the subtractions.
    QVERIFY(qAbs(regression->upperLine().y1() - line.y1() - above) < 1e-9);
    QVERIFY(qAbs(line.y2() - regression->lowerLine().y2() - below) < 1e-9);
}

void tst_drawingmeasures::regressionWindowTooSmall_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    // By its name this window holds bar 2 alone: the bar under the right anchor is not counted.
    QTest::newRow("one bar") << 2.0 << 3.0;
    QTest::newRow("no bar") << 2.0 << 2.5;
    QTest::newRow("beyond the bars") << 8.0 << 12.0;
}

void tst_drawingmeasures::regressionWindowTooSmall()
{
    QFETCH(double, left);
    QFETCH(double, right);
    DrawingPane<CandlePlot> pane(risingBars());
    auto *regression = dynamic_cast<Regression *>(pane.factory()->createDrawing(twoPointRecord(14, 0, 4)));
    // The drawing starts with a window that does give lines, so the empty list further down is the
    // result of the two drags.
    QCOMPARE(regression->lines().size(), 3);
    regression->moveHandle(0, QPointF(left, 2.0), pane.bars());
    regression->moveHandle(1, QPointF(right, 2.0), pane.bars());
    // Nothing to draw, and nothing left over from the earlier window.
    QVERIFY(regression->lines().isEmpty());
    // A fit over one bar or none would divide by zero; a NaN or infinite height would leave the
    // anchor with no place on the canvas.
    QVERIFY(std::isfinite(regression->anchorPosition(0).y()));
    QVERIFY(std::isfinite(regression->anchorPosition(1).y()));
    const QImage image = paintAlone(*regression);
    QCOMPARE(countPixels(image, QRect(), [](QColor c) { return c != Qt::white; }), 0);
}

void tst_drawingmeasures::regressionFormulaRecord()
{
    DrawingPane<CandlePlot> pane(risingBars());
    AbstractDrawing *regression = pane.factory()->createDrawing(twoPointRecord(14, 0, 4, {{"formula", 3}}));
    // The whole object map is compared, so the formula must be its only entry.
    QCOMPARE(regression->toMap(1100).value("object").toMap(), QVariantMap({{"formula", 3}}));
    // A negative formula keeps the current one.
    AbstractDrawing *kept = pane.factory()->createDrawing(twoPointRecord(14, 0, 4, {{"formula", -1}}));
    // A freshly created regression starts with formula 2, the symmetric bands, and that is what
    // remains.
    QCOMPARE(static_cast<Regression *>(kept)->formula(), 2);
}

// The same bars and record as in regressionLine, but in a pane whose plot is not a CandlePlot. No
// line is computed there, and the right anchor stays at the recorded 1.0 instead of going to 5.
void tst_drawingmeasures::studyPaneKeepsItsLines()
{
    DrawingPane<> pane(risingBars());
    auto *regression = dynamic_cast<Regression *>(pane.factory()->createDrawing(twoPointRecord(14, 0, 4)));
    QVERIFY(regression->lines().isEmpty());
    QCOMPARE(regression->anchorPosition(1).y(), 1.0);
}

// The anchors are given right to left, bar 3 before bar 1. Bars 1 to 3 reach from the low 100 at
// bar 1 to the high 120 at bar 3, which makes each quarter 5. Without bar 3 the top would be 118.
void tst_drawingmeasures::quadrantLevels()
{
    DrawingPane<CandlePlot> pane(pricedBars({{104, 112, 108}, {100, 110, 105}, {106, 118, 110}, {109, 120, 115}}));
    auto *quadrants = dynamic_cast<QuadrantLines *>(pane.factory()->createDrawing(twoPointRecord(28, 3, 1)));
    QVERIFY(quadrants);
    QVector<double> levels;
    for (const QLineF &line : quadrants->lines())
        levels << line.y1();
    // Bar 0 is left of the window; the bar under the right anchor counts.
    QCOMPARE(levels, QVector<double>({100, 105, 110, 115, 120}));
    // Both anchors sit on the middle level, not on the 1.0 of their record.
    QCOMPARE(quadrants->anchorPosition(0).y(), 110.0);
    QCOMPARE(quadrants->anchorPosition(1).y(), 110.0);
    // The line keeps the direction of the anchors, so it runs from bar 3 back to bar 1.
    QCOMPARE(quadrants->middleLine(), QLineF(3, 110, 1, 110));
}

// A drag to bar 0.4 stops at bar 1, for the regression (14) and the quadrant lines (28) alike. The
// limit belongs to dragging: a record may still place an anchor at bar 0, as regressionLine does.
void tst_drawingmeasures::anchorsStayRightOfBarOne()
{
    DrawingPane<CandlePlot> pane(risingBars());
    for (int type : {14, 28}) {
        AbstractDrawing *drawing = pane.factory()->createDrawing(twoPointRecord(type, 2, 4));
        drawing->moveHandle(0, QPointF(0.4, 3.0), pane.bars());
        QCOMPARE(drawing->anchorPosition(0).x(), 1.0);
        QCOMPARE(drawing->handles().size(), 2);
    }
}

// The ratio is the distance from entry to limit over the distance from entry to stop: 30 / 10 =
// 3.00 for the long and the short row.
void tst_drawingmeasures::caliper_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("stop");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLineF>("connector");
    // Entry 100 at bar 10, the lines to bar 20.
    QTest::newRow("long") << "C" << 90.0 << 130.0 << "R/R 3.00" << QLineF(20, 130, 20, 90);
    QTest::newRow("short") << "C" << 110.0 << 70.0 << "R/R 3.00" << QLineF(20, 70, 20, 110);
    // Limit and stop both lie below the entry, so there is no reward to compare. The connector
    // then starts at the entry, which is farther from the stop than the limit is.
    QTest::newRow("limit on the stop side") << "C" << 90.0 << 95.0 << "Invalid Entry." << QLineF(20, 100, 20, 90);
    // The risk is 0, so a ratio would divide by zero; the message takes its place and the
    // connector still joins limit and stop.
    QTest::newRow("entry on the stop") << "C" << 100.0 << 130.0 << "Invalid Entry." << QLineF(20, 130, 20, 100);
    QTest::newRow("decimal comma") << "de_DE" << 90.0 << 130.0 << "R/R 3,00" << QLineF(20, 130, 20, 90);
}

void tst_drawingmeasures::caliper()
{
    QFETCH(QString, locale);
    QFETCH(double, stop);
    QFETCH(double, limit);
    // Set before the caliper is created and held to the end of the test, so it covers both the
    // building and the reading of the text.
    DefaultLocale scope(locale);
    DrawingPane<> pane;
    auto *caliper = static_cast<RiskRewardCaliper *>(
        pane.factory()->createRiskRewardCaliper({10, 100}, {20, stop}, {20, limit}, QPen(Qt::yellow)));
    QTEST(caliper->ratioText(), "text");
    QTEST(caliper->connector(), "connector");
    // The three anchors come first, then the opposite ends of their lines: handle 3 is the right
    // end of the entry line and handle 4 the left end of the stop line.
    QCOMPARE(caliper->handles().size(), 6);
    QCOMPARE(QPointF(caliper->handles().at(3).barIndex, caliper->handles().at(3).value), QPointF(20, 100));
    // Dragging the stop's left end moves the left bar of all three lines.
    caliper->moveHandle(4, QPointF(5, stop), pane.bars());
    QCOMPARE(caliper->anchorPosition(0), QPointF(5, 100));
    // With values 0-200 over 400 pixels a stop at 90 lies at y = 220. The probe is 2 pixels below
    // the line, just inside its new left end; the caliper needs no painting before it can be hit.
    const QPointF stopLeft = QwtScaleMap::transform(barMap(), scaleMap(0, 200, 400, 0), QPointF(5, stop));
    QVERIFY(caliper->hitTest(stopLeft + QPointF(20, 2), barMap(), scaleMap(0, 200, 400, 0)));
}

void tst_drawingmeasures::caliperLabelsFollowThePen()
{
    RiskRewardCaliper caliper;
    // Setting the pen is enough to recolour the labels: the caliper has neither points nor a pane
    // here.
    caliper.setPen(QPen(QColor(255, 255, 0)));
    QCOMPARE(caliper.labelColour(), QColor(Qt::black));
    QCOMPARE(caliper.labels().at(0).backgroundBrush().color(), QColor(255, 255, 0));
    caliper.setPen(QPen(QColor(0, 0, 255)));
    QCOMPARE(caliper.labelColour(), QColor(Qt::white));
    QCOMPARE(caliper.labels().at(2).borderPen().width(), 3);
}

void tst_drawingmeasures::priceDimension_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("text");
    QTest::newRow("left to right") << "C" << QPointF(10, 100) << QPointF(20, 110) << "(10.00000) 10.000%";
    // The change is taken from the left bar to the right one, whichever was picked first, so the
    // text matches the row above.
    QTest::newRow("right to left") << "C" << QPointF(20, 110) << QPointF(10, 100) << "(10.00000) 10.000%";
    // 99 - 110 = -11, and -11 / 110 = -10%: the price at the left bar is the base.
    QTest::newRow("falling") << "C" << QPointF(10, 110) << QPointF(20, 99) << "(-11.00000) -10.000%";
    QTest::newRow("decimal comma") << "de_DE" << QPointF(10, 100) << QPointF(20, 110) << "(10,00000) 10,000%";
    // No percentage of a change from 0 rather than inf.
    QTest::newRow("from zero") << "C" << QPointF(10, 0) << QPointF(20, 2.5) << "(2.50000)";
}

void tst_drawingmeasures::priceDimension()
{
    QFETCH(QString, locale);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    DefaultLocale scope(locale);
    DrawingPane<> pane;
    // The third point, which places the measuring line, is left empty, so the line falls back to
    // p2.
    auto *dimension = static_cast<Dimension *>(pane.factory()->createPriceDimension(from, to, {}, QPen(Qt::red)));
    QTEST(dimension->text(), "text");
    // The measuring line at p2's bar, from p1's price to p2's.
    QCOMPARE(dimension->lines().at(2), QLineF(to.x(), from.y(), to.x(), to.y()));
}

void tst_drawingmeasures::dateDimension_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("text");
    const double minute = 60000.0;
    QTest::newRow("hours") << kHour << 0.0 << 5.0 << "(5.0 bars) 5.0 hours";
    QTest::newRow("days") << 24 * kHour << 0.0 << 3.0 << "(3.0 bars) 3 days";
    // A unit changes only beyond its limit: exactly 48 hours stay hours, exactly 60 seconds stay
    // seconds and exactly 60 minutes stay minutes.
    QTest::newRow("two days are hours") << 24 * kHour << 0.0 << 2.0 << "(2.0 bars) 48.0 hours";
    QTest::newRow("a minute is seconds") << minute << 0.0 << 1.0 << "(1.0 bars) 60 seconds";
    QTest::newRow("an hour is minutes") << 30 * minute << 0.0 << 2.0 << "(2.0 bars) 60.0 minutes";
    // Unlike the price text this one keeps the picking order in its sign. The unit goes by the
    // size of the span, or -5 hours would fall under the limit for seconds.
    QTest::newRow("right to left") << kHour << 5.0 << 0.0 << "(-5.0 bars) -5.0 hours";
}

void tst_drawingmeasures::dateDimension()
{
    QFETCH(double, interval);
    QFETCH(double, from);
    QFETCH(double, to);
    // The prices do not matter here; ten bars put real bars under both points of every row, and
    // the interval sets the time between them.
    QVector<BarPrices> prices(10, BarPrices{1, 2, 1.5});
    DrawingPane<> pane(pricedBars(prices, interval));
    auto *dimension =
        static_cast<Dimension *>(pane.factory()->createDateDimension({from, 1.0}, {to, 2.0}, {}, QPen(Qt::red)));
    QTEST(dimension->text(), "text");
}

void tst_drawingmeasures::dimensionHandlesKeepTheLineCentred()
{
    DrawingPane<> pane;
    // Only the bar of p3 counts: its value 0 gives way to (100 + 110) / 2 = 105.
    AbstractDrawing *price = pane.factory()->createPriceDimension({10, 100}, {20, 110}, {30, 0}, QPen(Qt::red));
    // The measuring line at p3's bar, centred between the prices.
    QCOMPARE(price->anchorPosition(2), QPointF(30, 105));
    // Raising p2 to 120 moves the centre to 110, while the measuring line stays at bar 30.
    price->moveHandle(1, QPointF(22, 120), pane.bars());
    QCOMPARE(price->anchorPosition(2), QPointF(30, 110));
    // Dragging the measuring line takes the bar from the pointer and ignores the value 200.
    price->moveHandle(2, QPointF(25, 200), pane.bars());
    QCOMPARE(price->anchorPosition(2), QPointF(25, 110));
    QCOMPARE(price->handles().size(), 7);

    // The date dimension swaps the axes: p3 gives the value 90 and its bar becomes (10 + 20) / 2 =
    // 15.
    AbstractDrawing *date = pane.factory()->createDateDimension({10, 100}, {20, 110}, {0, 90}, QPen(Qt::red));
    QCOMPARE(date->anchorPosition(2), QPointF(15, 90));
    // This handle moves two things at once: the bar of p1 to 4 and the value of the measuring line
    // to 95. The value of p1 stays at 100, and the centre becomes (4 + 20) / 2 = 12.
    date->moveHandle(3, QPointF(4, 95), pane.bars());
    QCOMPARE(date->anchorPosition(0), QPointF(4, 100));
    QCOMPARE(date->anchorPosition(2), QPointF(12, 95));
}

QTEST_MAIN(tst_drawingmeasures)
#include "tst_drawingmeasures.moc"
