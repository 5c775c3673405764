// The level drawings and the channel: where the Fibonacci, Gann, extension, circle, time
// zone, pitchfork and speed-resistance lines fall, their labels, their levels through the
// record's "parameters", and how the channel's handles reshape it.

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

#include "drawings/channel.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/fib.h"
#include "drawings/fibcircle.h"
#include "drawings/fibextension.h"
#include "drawings/fibtime.h"
#include "drawings/gannretracement.h"
#include "drawings/pitchfork.h"
#include "drawings/speedresistancelines.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"
#include "support/colorprobe.h"

using namespace drawingobjects;
using namespace drawingtest;

namespace {

const QSharedPointer<TACandles> kBars = hourlyBars(60);

template <typename T>
std::unique_ptr<T> placed(std::initializer_list<QPointF> anchors)
{
    auto drawing = std::make_unique<T>();
    int handle = 0;
    for (const QPointF &anchor : anchors)
        drawing->moveHandle(handle++, anchor, *kBars);
    return drawing;
}

QVector<double> levelPrices(const LevelDrawing &drawing)
{
    QVector<double> prices;
    for (const LevelLine &line : drawing.levelLines())
        prices << line.line.y1();
    return prices;
}

QVector<StyledLevel> levelsOf(std::initializer_list<double> values)
{
    return LevelDrawing::makeLevels(values);
}

// Bars 0-40 over 400 pixels, values 0-10 over 500.
const QwtScaleMap kX = scaleMap(0, 40, 0, 400);
const QwtScaleMap kY = scaleMap(0, 10, 500, 0);

QImage paint(const AbstractDrawing &drawing)
{
    QImage image(400, 500, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.draw(&painter, kX, kY, QRectF(0, 0, 400, 500));
    return image;
}

} // namespace

class tst_leveldrawings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void fibLevelsAndLabels();
    void fibReverseAndSameBar();
    void fibPaintsLabelsLeftAndExtendsRight_data();
    void fibPaintsLabelsLeftAndExtendsRight();
    void fibHitsOnlyItsDiagonal();
    void closeLevelsDoNotPrintOverEachOther();
    void gannShowsOnlyTheHalf();
    void parametersRoundTrip();
    void parametersThatChangeNothing_data();
    void parametersThatChangeNothing();
    void extensionFromAnchorThree();
    void circlesWithCoincidingAnchors();
    void timeZones_data();
    void timeZones();
    void pitchforkLines();
    void pitchforkWithoutDirection();
    void speedResistanceLines();
    void channelHandles();
    void recordsRebuildEveryTool_data();
    void recordsRebuildEveryTool();
};

void tst_leveldrawings::fibLevelsAndLabels()
{
    QCOMPARE(LevelDrawing::levelLabel(0.618, 1.23456789), QStringLiteral("61.8 (1.23457)"));

    // A move from 1.0 up to 2.0: level 0 at anchor 2, level 1 at anchor 1.
    auto fib = placed<Fib>({{10, 1.0}, {20, 2.0}});
    QCOMPARE(fib->drawingOptions(), int(AbstractDrawing::ExtendRight));
    const QVector<double> prices = levelPrices(*fib);
    QCOMPARE(prices.size(), 7);
    QCOMPARE(prices.first(), 2.0);
    QCOMPARE(prices.last(), 1.0);
    QCOMPARE(fib->levelLines().at(4).label, QStringLiteral("61.8 (1.382)"));
    QCOMPARE(fib->levelLines().at(4).line, QLineF(10, 1.382, 20, 1.382));

    // 1.618 lies 0.618 of the move beyond anchor 1.
    fib->setLevels(levelsOf({1.618}));
    QVERIFY(qFuzzyCompare(levelPrices(*fib).value(0), 1.0 - 0.618));

    // A level far out on a wide move leaves the range of a double; painting passes it over.
    fib->setLevels(levelsOf({1e300, 0.5}));
    fib->moveHandle(1, QPointF(20, 1e10), *kBars);
    QVERIFY(!std::isfinite(levelPrices(*fib).value(0)));
    fib->setDrawingOptions(0);
    paint(*fib);
}

void tst_leveldrawings::fibReverseAndSameBar()
{
    auto fib = placed<Fib>({{10, 1.0}, {10, 2.0}});
    QCOMPARE(fib->levelLines().first().line, QLineF(10, 2.0, 11, 2.0));

    // "reverse" through the record moves the 0 % line to anchor 1's price.
    QVariantMap record = fib->toMap(1100);
    QCOMPARE(record.value("object").toMap().value("reverse").toBool(), false);
    record.insert("object", QVariantMap{{"reverse", true}});
    QVERIFY(fib->fromMap(record, *kBars));
    QVERIFY(fib->isReversed());
    QCOMPARE(levelPrices(*fib).first(), 1.0);
    QCOMPARE(levelPrices(*fib).last(), 2.0);
}

void tst_leveldrawings::fibPaintsLabelsLeftAndExtendsRight_data()
{
    QTest::addColumn<QPointF>("anchor1");
    QTest::addColumn<QPointF>("anchor2");
    QTest::newRow("anchor 1 left") << QPointF(10, 8.0) << QPointF(30, 2.0);
    QTest::newRow("anchor 1 right") << QPointF(30, 2.0) << QPointF(10, 8.0);
}

// One level at the middle of the move (price 5, pixel row 250) between bars 10 and 30
// (pixels 100 and 300): its label sits above the line's left end whichever anchor is there,
// and the line runs on to the right border, never to the left of the move.
void tst_leveldrawings::fibPaintsLabelsLeftAndExtendsRight()
{
    QFETCH(QPointF, anchor1);
    QFETCH(QPointF, anchor2);
    auto fib = placed<Fib>({anchor1, anchor2});
    fib->setLevels(levelsOf({0.5}));
    fib->setPen(QPen(Qt::red, 3));
    const QImage image = paint(*fib);

    QVERIFY(countPixels(image, Qt::red, QRect(390, 245, 10, 10)) > 0);
    QVERIFY(countPixels(image, Qt::red, QRect(200, 245, 10, 10)) > 0);
    QCOMPARE(countPixels(image, Qt::red, QRect(0, 240, 95, 20)), 0);
    // The label "50.0 (5)" in the pen's colour, raised above the line at its left end.
    const auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; };
    QVERIFY(countPixels(image, QRect(100, 225, 50, 20), reddish) > 0);
    QCOMPARE(countPixels(image, QRect(260, 225, 100, 20), reddish), 0);
}

// A move of five pixels (a small chart tile, a narrow range) puts all seven levels within one
// line of text: only the first level's label is printed, the others would cover it. Above the
// lines the picture is that of the first level alone.
void tst_leveldrawings::closeLevelsDoNotPrintOverEachOther()
{
    auto all = placed<Fib>({{10, 5.0}, {30, 5.1}});
    auto first = placed<Fib>({{10, 5.0}, {30, 5.1}});
    first->setLevels(levelsOf({0.0}));
    QCOMPARE(all->levelLines().size(), 7);
    const QRect aboveTheLines(90, 200, 250, 43);
    QCOMPARE(paint(*all).copy(aboveTheLines), paint(*first).copy(aboveTheLines));

    // Levels a line of text apart keep every label.
    auto apart = placed<Fib>({{10, 2.0}, {30, 8.0}});
    const QImage picture = paint(*apart);
    for (const LevelLine &line : apart->levelLines()) {
        const int row = int(kY.transform(line.line.y1()));
        QVERIFY2(countPixels(picture, QRect(100, row - 12, 60, 9), [](QColor c) { return c != Qt::white; }) > 0,
                 qPrintable(line.label));
    }
}

// Only the diagonal is a hit target: a point on a level line far from it is no hit.
void tst_leveldrawings::fibHitsOnlyItsDiagonal()
{
    auto fib = placed<Fib>({{10, 8.0}, {30, 2.0}});
    // The diagonal runs from (100, 100) to (300, 400) in pixels; level 0 lies on row 400
    // (price 2) from bar 10, level 1 on row 100 (price 8) to bar 30.
    QVERIFY(fib->hitTest(QPointF(200, 250), kX, kY));
    QVERIFY(fib->hitTest(QPointF(203, 250), kX, kY));
    QVERIFY(!fib->hitTest(QPointF(120, 400), kX, kY));
    QVERIFY(!fib->hitTest(QPointF(280, 100), kX, kY));
    QVERIFY(!fib->hitTest(QPointF(150, 250), kX, kY));
    QVERIFY(!fib->hitTest(QPointF(200, 270), kX, kY));
}

void tst_leveldrawings::gannShowsOnlyTheHalf()
{
    auto gann = placed<GannRetracement>({{10, 1.0}, {20, 2.0}});
    QCOMPARE(gann->drawingType(), 27);
    QCOMPARE(gann->levels().size(), 5);
    QStringList shown;
    for (const LevelLine &line : gann->levelLines()) {
        if (line.enabled)
            shown << line.label;
    }
    QCOMPARE(shown, QStringList{QStringLiteral("50.0 (1.5)")});
}

void tst_leveldrawings::parametersRoundTrip()
{
    auto fib = placed<Fib>({{10, 1.0}, {20, 2.0}});
    QVector<StyledLevel> levels = levelsOf({0, 0.5, 2.618});
    levels[1].color = QColor(10, 20, 30, 128);
    levels[1].width = 3;
    levels[1].style = Qt::DashLine;
    levels[2].enabled = false;
    fib->setLevels(levels);

    const QVariantMap record = fib->toMap(5);
    const QByteArray text = record.value("parameters").toByteArray();
    QVERIFY(text.contains("\n    ")); // indented
    QVector<StyledLevel> read;
    QVERIFY(LevelDrawing::readLevelsParameters(text, &read));
    QCOMPARE(read, levels);

    Fib restored;
    QVERIFY(restored.fromMap(record, *kBars));
    QCOMPARE(restored.levels(), levels);
    QCOMPARE(levelPrices(restored), levelPrices(*fib));
}

void tst_leveldrawings::parametersThatChangeNothing_data()
{
    QTest::addColumn<QVariant>("parameters");
    QTest::newRow("not JSON") << QVariant(QByteArray("{levels"));
    QTest::newRow("parameters not an object") << QVariant(QByteArray(R"({"parameters": [1, 2]})"));
    QTest::newRow("levels missing") << QVariant(QByteArray(R"({"parameters": {}})"));
    QTest::newRow("levels an object") << QVariant(QByteArray(R"({"parameters": {"levels": {"value": 1}}})"));
    QTest::newRow("levels a number") << QVariant(QByteArray(R"({"parameters": {"levels": 3}})"));
    QTest::newRow("a map, not a text") << QVariant(QVariantMap{{"levels", QVariantList{}}});
}

void tst_leveldrawings::parametersThatChangeNothing()
{
    QFETCH(QVariant, parameters);
    auto circle = placed<FibCircle>({{10, 1.0}, {20, 2.0}});
    const QVector<StyledLevel> before = circle->levels();
    QVariantMap record = circle->toMap(1100);
    record.insert("parameters", parameters);
    QVERIFY(circle->fromMap(record, *kBars));
    QCOMPARE(circle->levels(), before);

    // An empty array is a list of no levels; a level no scale can place is left out.
    record.insert("parameters", QByteArray(R"({"parameters": {"levels": []}})"));
    QVERIFY(circle->fromMap(record, *kBars));
    QVERIFY(circle->levels().isEmpty());
    QJsonArray array{QJsonObject{{"enabled", 1}, {"value", 0.5}, {"width", 1}, {"style", 1}}};
    QByteArray text = QJsonDocument(QJsonObject{{"parameters", QJsonObject{{"levels", array}}}}).toJson();
    text.replace("0.5", "1e999");
    record.insert("parameters", text);
    QVERIFY(circle->fromMap(record, *kBars));
    for (const StyledLevel &level : circle->levels())
        QVERIFY(std::isfinite(level.value));
}

void tst_leveldrawings::extensionFromAnchorThree()
{
    auto extension = placed<FibExtension>({{10, 1.0}, {20, 3.0}, {30, 2.0}});
    QCOMPARE(extension->anchorCount(), 3);
    QCOMPARE(extension->handles().size(), 3);
    const QVector<LevelLine> lines = extension->levelLines();
    QCOMPARE(lines.size(), 8);
    for (int i = 0; i < lines.size(); ++i) {
        const double v = extension->levels().at(i).value;
        QCOMPARE(lines.at(i).line, QLineF(30, 2.0 + v * 2.0, 40, 2.0 + v * 2.0));
    }
    QCOMPARE(lines.at(7).label, QStringLiteral("161.8 (5.236)"));

    // Anchor 2 left of anchor 1: the lines run leftwards from anchor 3.
    extension->moveHandle(1, QPointF(5, 3.0), *kBars);
    QCOMPARE(extension->levelLines().first().line, QLineF(30, 2.0, 25, 2.0));
}

void tst_leveldrawings::circlesWithCoincidingAnchors()
{
    auto circle = placed<FibCircle>({{10, 2.0}, {20, 2.0}});
    // Anchor 1 is 100 pixels from anchor 2: the 0.5 circle has a radius of 50.
    QCOMPARE(circle->circleRects(kX, kY).at(1), QRectF(150, 350, 100, 100));

    circle->moveHandle(0, QPointF(20, 2.0), *kBars);
    const QVector<QRectF> rects = circle->circleRects(kX, kY);
    QCOMPARE(rects.size(), 5);
    for (const QRectF &rect : rects) {
        QVERIFY(std::isfinite(rect.x()) && std::isfinite(rect.y()));
        QCOMPARE(rect, QRectF(200, 400, 0, 0));
    }
    paint(*circle); // a point, and no trouble
}

void tst_leveldrawings::timeZones_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<QVector<double>>("zones");
    QTest::newRow("forwards") << 10.0 << 12.0 << QVector<double>{12, 14, 16, 20, 26, 52, 78};
    QTest::newRow("backwards") << 40.0 << 38.0 << QVector<double>{38, 36, 34, 30, 24, -2, -28};
    QTest::newRow("one bar") << 10.0 << 10.0 << QVector<double>(7, 10.0);
}

void tst_leveldrawings::timeZones()
{
    QFETCH(double, x1);
    QFETCH(double, x2);
    auto zones = placed<FibTime>({{x1, 1.0}, {x2, 2.0}});
    QTEST(zones->zonePositions(), "zones");
    QCOMPARE(zones->handles().size(), 2);
}

void tst_leveldrawings::pitchforkLines()
{
    auto fork = placed<Pitchfork>({{10, 5.0}, {20, 7.0}, {20, 3.0}});
    fork->setLevels(levelsOf({0.5, 1}));
    const QVector<LevelLine> lines = fork->levelLines();
    QCOMPARE(lines.size(), 5);
    // The median from anchor 1 through the midpoint (20, 5) to three times as far.
    QCOMPARE(lines.at(0).line, QLineF(10, 5.0, 40, 5.0));
    QCOMPARE(lines.at(1).line, QLineF(20, 6.0, 40, 6.0));
    QCOMPARE(lines.at(2).line, QLineF(20, 4.0, 40, 4.0));
    QCOMPARE(lines.at(3).line, QLineF(20, 7.0, 40, 7.0));
    QCOMPARE(lines.at(4).line, QLineF(20, 3.0, 40, 3.0));

    // Only the anchors are handles.
    fork->moveHandle(4, QPointF(1, 1), *kBars);
    QCOMPARE(fork->levelLines().at(0).line, QLineF(10, 5.0, 40, 5.0));
    QCOMPARE(fork->handles().size(), 3);
}

void tst_leveldrawings::pitchforkWithoutDirection()
{
    QTAChartPlot pane; // the guide line's colour comes from the pane's palette
    QPalette palette = pane.palette();
    palette.setColor(QPalette::Highlight, Qt::blue);
    pane.setPalette(palette);
    auto fork = placed<Pitchfork>({{20, 5.0}, {20, 7.0}, {20, 3.0}});
    fork->setPen(QPen(Qt::red, 3));
    fork->attach(&pane);
    const QImage image = paint(*fork);
    QCOMPARE(countPixels(image, Qt::red), 0);
    QVERIFY(countPixels(image, Qt::blue) > 0);
    fork->detach();
}

void tst_leveldrawings::speedResistanceLines()
{
    auto lines = placed<SpeedResistanceLines>({{10, 1.0}, {20, 4.0}});
    const QVector<LevelLine> levelLines = lines->levelLines();
    QCOMPARE(levelLines.size(), 3);
    QCOMPARE(levelLines.at(0).line, QLineF(10, 1.0, 20, 4.0));
    QCOMPARE(levelLines.at(1).line, QLineF(10, 1.0, 20, 1.0 + 0.333 * 3.0));
    QVERIFY(levelLines.at(0).drawingPen && !levelLines.at(1).drawingPen);
}

void tst_leveldrawings::channelHandles()
{
    auto channel = placed<Channel>({{10, 1.0}, {20, 2.0}, {10, 3.0}});
    QCOMPARE(channel->corner4(), QPointF(20, 4.0));
    QCOMPARE(channel->handles().size(), 8);
    QCOMPARE(channel->handles().at(7).barIndex, 15.0);

    // Handle 7 moves the base line only.
    channel->moveHandle(7, QPointF(15, 0.5), *kBars);
    QCOMPARE(channel->point1(), QPointF(10, 0.0));
    QCOMPARE(channel->point2(), QPointF(20, 1.0));
    QCOMPARE(channel->corner4(), QPointF(20, 4.0));
    QCOMPARE(channel->lines().at(1), QLineF(10, 3.0, 20, 4.0));

    // Handle 5 (the end side's middle) moves anchor 2 and corner 4 together.
    const QPointF end(channel->handles().at(5).barIndex, channel->handles().at(5).value);
    channel->moveHandle(5, end + QPointF(5, 1.0), *kBars);
    QCOMPARE(channel->point1(), QPointF(10, 0.0));
    QCOMPARE(channel->point3(), QPointF(10, 3.0));
    QCOMPARE(channel->point2(), QPointF(25, 2.0));
    QCOMPARE(channel->corner4(), QPointF(25, 5.0));
    QCOMPARE(channel->point2().x(), double(kBars->indexOf(channel->anchorTime(1), true)));

    // Handle 3 keeps the parallelogram; a base line of no length keeps anchor 2.
    channel->moveHandle(3, QPointF(30, 6.0), *kBars);
    QCOMPARE(channel->point2(), QPointF(30, 3.0));
    auto flat = placed<Channel>({{10, 1.0}, {10, 1.0}, {15, 3.0}});
    flat->moveHandle(3, QPointF(30, 6.0), *kBars);
    QCOMPARE(flat->point2(), QPointF(10, 1.0));
}

void tst_leveldrawings::recordsRebuildEveryTool_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("anchors");
    QTest::newRow("fib") << 3 << "fib" << 2;
    QTest::newRow("channel") << 9 << "channel" << 3;
    QTest::newRow("pitchfork") << 12 << "pitchfork" << 3;
    QTest::newRow("speed resistance") << 13 << "speed_resistance_lines" << 2;
    QTest::newRow("fib circle") << 16 << "fib_circle" << 2;
    QTest::newRow("fib extension") << 17 << "fib_extension" << 3;
    QTest::newRow("fib time") << 18 << "fib_time" << 2;
    QTest::newRow("gann") << 27 << "gann_retracement" << 2;
}

void tst_leveldrawings::recordsRebuildEveryTool()
{
    QFETCH(int, tool);
    QFETCH(int, anchors);
    QTAChartPlot pane;
    pane.setCandles(hourlyBars(50));
    installDrawingTools(&pane);
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    const QVariantMap points{{"p1", QPointF(10, 1.0)}, {"p2", QPointF(20, 2.0)}, {"p3", QPointF(30, 1.5)}};
    QwtPlotItem *item = factory->createLegacyItem(
        {{"drawingTool", tool}, {"points", points}, {"pen", QPen(Qt::red)}, {"chartSymbol", "GDAX:BTC-USD"}});
    auto *drawing = dynamic_cast<AbstractDrawing *>(item);
    QVERIFY(drawing);
    QCOMPARE(drawing->drawingType(), tool);
    QTEST(drawing->typeKey(), "key");
    QCOMPARE(drawing->anchorCount(), anchors);
    for (int i = 0; i < anchors; ++i)
        QCOMPARE(drawing->anchorPosition(i), points.value(QStringLiteral("p%1").arg(i + 1)).toPointF());
    if (auto *levels = dynamic_cast<LevelDrawing *>(drawing)) {
        QVector<StyledLevel> edited = levels->levels();
        edited.removeFirst();
        levels->setLevels(edited);
    }

    const QVariantMap record = drawing->toMap(5);
    AbstractDrawing *copy = factory->createDrawing(record);
    QVERIFY(copy);
    QCOMPARE(copy->typeKey(), drawing->typeKey());
    QCOMPARE(copy->toMap(5), record);
    if (auto *levels = dynamic_cast<LevelDrawing *>(copy))
        QCOMPARE(levels->levels(), dynamic_cast<LevelDrawing *>(drawing)->levels());
}

QTEST_MAIN(tst_leveldrawings)
#include "tst_leveldrawings.moc"
