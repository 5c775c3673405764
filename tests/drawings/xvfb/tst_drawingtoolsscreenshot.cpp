// A price pane of 300 hourly bars carrying one of each shape, marker, zone, measuring,
// pattern and wave tool, each in a colour of its own, painted on a real X server at
// 1600x900. Every tool must leave pixels of its colour; the picture is written as
// drawing-tools.png (ORVANE_SCREENSHOT_DIR, else the working folder).

#include <QtTest>

#include <QBrush>
#include <QDir>
#include <QPen>

#include <cmath>

#include "core/chartcolorscheme.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtestsupport.h"
#include "drawings/drawingtools.h"
#include "drawings/elliottwave.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/tacandles.h"
#include "plot/candleplot.h"
#include "support/colorprobe.h"

using namespace drawingobjects;

namespace {

// Closes stay within 120 ± 11, so with the 0.6 wicks all candles lie between 108.4 and 131.6. That
// leaves free bands above and below for many of the tools.
QSharedPointer<TACandles> wavyBars(int count)
{
    auto bars = QSharedPointer<TACandles>::create();
    double price = 120.0;
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        // The open is taken before price changes, so each bar starts at the previous close and the
        // series has no gaps.
        bar.open = price;
        price = 120.0 + 8.0 * std::sin(i / 18.0) + 3.0 * std::sin(i / 5.0);
        bar.close = price;
        bar.high = qMax(bar.open, bar.close) + 0.6;
        bar.low = qMin(bar.open, bar.close) - 0.6;
        bar.timestamp = drawingtest::kFirstBar + i * drawingtest::kHour;
        bars->append(bar);
    }
    return bars;
}

// Spaces the prices evenly along the bars: zigzag(116, 8, {112, 126, ...}) gives (116, 112), (124,
// 126) and so on.
QVector<QPointF> zigzag(double firstBar, double step, const QVector<double> &prices)
{
    QVector<QPointF> points;
    for (int i = 0; i < prices.size(); ++i)
        points << QPointF(firstBar + i * step, prices.at(i));
    return points;
}

} // namespace

class tst_DrawingToolsScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyToolOnAPricePane();
};

void tst_DrawingToolsScreenshot::initTestCase()
{
    // A skip in initTestCase() skips the tests after it too, so other platforms report a skip, not
    // a failure.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
}

void tst_DrawingToolsScreenshot::everyToolOnAPricePane()
{
    CandlePlot pane;
    pane.setColorScheme(ChartColorScheme(6));
    pane.setIntervalType(cxdata::marketdata::DataIntervalType::Hour);
    const QSharedPointer<TACandles> bars = wavyBars(300);
    pane.setCandles(bars);
    installDrawingTools(&pane);
    pane.setSamples(*bars);
    pane.resize(1600, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setAxisScale(QwtPlot::xBottom, -2, 302);
    // Wider than the candles' range, to keep the shapes near 140 and the zone near 100 in view.
    pane.setAxisScale(QwtPlot::yRight, 96, 146);
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());

    QVector<QColor> colours;
    // Each call hands out the next hue, 7, 23 and so on up to 350 for the 22nd, and records it.
    // Call it once per drawing, in the order of add(), because the final check pairs colours and
    // drawings by index.
    const auto pen = [&colours]() {
        const QColor colour = QColor::fromHsv((colours.size() * 360 / 22 + 7) % 360, 255, 230);
        colours << colour;
        return QPen(colour, 2);
    };
    // Takes the colour pen() gave last, so it has to run after it.
    const auto fill = [&colours]() {
        QColor colour = colours.last();
        colour.setAlpha(70);
        return QBrush(colour);
    };
    QVector<AbstractDrawing *> drawings;
    const auto add = [&](AbstractDrawing *drawing) {
        drawings << drawing;
        pane.addDrawing(drawing);
    };

    // C++ leaves the order of argument evaluation open, so fill() beside pen() could pick up the
    // previous colour. The brush is therefore set in a second step.
    add(factory->createRectangle(QRectF(QPointF(8, 144), QPointF(28, 138)), pen(), QBrush()));
    drawings.last()->setBrush(fill());
    add(factory->createEllipse(QRectF(QPointF(34, 144), QPointF(56, 138)), pen(), QBrush()));
    drawings.last()->setBrush(fill());
    add(factory->createTriangle({62, 138}, {72, 144}, {84, 138}, pen(), QBrush()));
    drawings.last()->setBrush(fill());
    add(factory->createArc({90, 138}, {112, 138}, {101, 143}, pen(), QBrush()));
    drawings.last()->setBrush(fill());
    add(factory->createPolygon({{118, 138}, {126, 144}, {138, 142}, {134, 137.5}}, pen(), QBrush()));
    drawings.last()->setBrush(fill());
    // The pen is kept in a variable because the brush needs the same colour, and a second pen()
    // call would use up another one.
    QPen arrowPen = pen();
    add(factory->createArrowMarkerUp({150, 104}, arrowPen, QBrush(arrowPen.color())));
    arrowPen = pen();
    add(factory->createArrowMarkerDown({160, 137}, arrowPen, QBrush(arrowPen.color())));
    QPen tagPen = pen();
    add(factory->createRightPriceTag({172, 141}, tagPen, QBrush(Qt::white)));
    tagPen = pen();
    add(factory->createLeftPriceTag({210, 141}, tagPen, QBrush(Qt::white)));
    add(factory->createHZone({0, 99}, {0, 101}, pen(), QBrush()));
    drawings.last()->setBrush(fill());
    add(factory->createVZone({140, 100}, {146, 100}, pen(), QBrush()));
    drawings.last()->setBrush(fill());
    // The y of 0 is far below the axis, which starts at 96, so these points serve to name the
    // bars.
    add(factory->createRegression({10, 0}, {60, 0}, pen()));
    add(factory->createQuadrantLines({70, 0}, {110, 0}, pen()));
    add(factory->createRiskRewardCaliper({222, 120}, {250, 116}, {250, 130}, pen()));
    add(factory->createPriceDimension({256, 112}, {270, 124}, {}, pen()));
    add(factory->createDateDimension({230, 106}, {262, 108}, {246, 104}, pen()));
    add(factory->createPointListDrawing(20, zigzag(116, 8, {112, 126, 117, 124, 108}), pen(), QBrush()));
    drawings.last()->setBrush(fill());
    add(factory->createPointListDrawing(21, zigzag(170, 8, {112, 124, 117, 131}), pen(), QBrush()));
    add(factory->createPointListDrawing(22, zigzag(8, 5, {104, 112, 108, 116, 111, 119, 110}), pen(), QBrush()));
    add(factory->createPointListDrawing(24, zigzag(262, 5, {126, 134, 129, 140, 129, 134, 126}), pen(), QBrush()));
    add(factory->createPointListDrawing(25, zigzag(44, 6, {100, 108, 104, 114, 110, 118}), pen(), QBrush()));
    // The cast is unchecked and relies on the factory building an ElliottWave for 25, and for 26
    // below.
    static_cast<ElliottWave *>(drawings.last())->setWaveSize(4);
    add(factory->createPointListDrawing(26, zigzag(84, 8, {108, 100, 105, 97}), pen(), QBrush()));
    static_cast<ElliottWave *>(drawings.last())->setWaveSize(5);
    // Ties the list to the 22 in the hue formula. A new tool means changing both, or hues start to
    // repeat.
    QCOMPARE(drawings.size(), 22);
    pane.replot();
    QTest::qWait(50);

    const QImage image = pane.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(folder));
    // Saved before the colours are checked, so the picture exists even when a tool fails.
    QVERIFY(pane.grab().save(QDir(folder).filePath(QStringLiteral("drawing-tools.png"))));
    for (int i = 0; i < drawings.size(); ++i) {
        // Stops at the first tool without a pixel of its colour and names it by type key.
        QVERIFY2(countPixels(image, colours.at(i)) > 0,
                 qPrintable(QStringLiteral("%1 left no pixel of its colour").arg(drawings.at(i)->typeKey())));
    }
}

QTEST_MAIN(tst_DrawingToolsScreenshot)
#include "tst_drawingtoolsscreenshot.moc"
