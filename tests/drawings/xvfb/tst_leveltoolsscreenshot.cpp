// One price pane with every level and line tool drawn on it, taken from a real X server at
// 1600x900: Fibonacci retracement, Gann retracement, Fibonacci extension, circles and time
// zones, pitchfork, speed-resistance lines, channel, horizontal line and ray, vertical line,
// arrow and cycle lines. Each tool has a colour of its own, which the test looks for where the
// tool draws. The picture is written as level-tools.png (ORVANE_SCREENSHOT_DIR, else the
// working folder).

#include <QtTest>

#include <QDir>
#include <QGuiApplication>

#include <qwt_plot_canvas.h>

#include <cmath>

#include "core/chartcolorscheme.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/tacandles.h"
#include "plot/candleplot.h"
#include "plot/timescaledraw.h"
#include "support/colorprobe.h"

namespace {

constexpr int kBars = 200;

// 200 hourly bars of a slow wave with a faster one on top, so every run draws the same chart.
TACandles waveBars()
{
    TACandles bars;
    double previous = 100.0;
    for (int i = 0; i < kBars; ++i) {
        const double close = 100.0 + 9.0 * std::sin(i / 16.0) + 2.5 * std::sin(i / 3.5);
        TACandle bar;
        bar.open = previous;
        bar.close = close;
        bar.high = std::max(bar.open, bar.close) + 0.6;
        bar.low = std::min(bar.open, bar.close) - 0.6;
        bar.volume = 100.0;
        bar.timestamp = 1514851200000.0 + i * 3600000.0;
        bars.append(bar);
        previous = close;
    }
    return bars;
}

struct Tool
{
    int type;
    QVector<QPointF> points;
    QColor color;
    int options; // -1: the tool's own
};

} // namespace

class tst_LevelToolsScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyLevelAndLineTool();
};

void tst_LevelToolsScreenshot::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
}

void tst_LevelToolsScreenshot::everyLevelAndLineTool()
{
    const auto bars = QSharedPointer<TACandles>::create(waveBars());
    CandlePlot pane;
    pane.resize(1600, 900);
    installDrawingTools(&pane);
    pane.setCandles(bars);
    pane.timeScaleDraw()->setCandles(bars);
    pane.setIntervalType(cxdata::marketdata::DataIntervalType::Hour);
    pane.setColorScheme(ChartColorScheme(6));
    pane.setDisplayDigits(2);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setSamples(*bars);
    pane.setAxisScale(QwtPlot::xBottom, -2, kBars + 2);
    pane.setAxisScale(QwtPlot::yRight, 80, 122);

    using drawingobjects::AbstractDrawing;
    const QVector<Tool> tools{
        {3, {{8, 90.5}, {30, 110.5}}, QColor(255, 200, 0), 0},                              // Fib
        {27, {{40, 110.5}, {62, 90.5}}, QColor(255, 120, 0), 0},                            // Gann
        {17, {{66, 90}, {80, 103}, {92, 96}}, QColor(0, 220, 255), 0},                     // extension
        {16, {{146, 113}, {154, 115}}, QColor(180, 120, 255), -1},                          // circles
        {18, {{2, 84}, {8, 84}}, QColor(120, 160, 120), -1},                               // time zones
        {12, {{104, 100}, {120, 110}, {124, 103}}, QColor(255, 90, 200), -1},                // pitchfork
        {13, {{150, 88}, {172, 104}}, QColor(140, 255, 140), 0},                           // speed-resistance
        {9, {{36, 82}, {60, 86}, {36, 85}}, QColor(80, 140, 255), 0},                // channel
        {2, {{0, 119}}, QColor(255, 255, 255), -1},                                        // horizontal line
        {29, {{178, 96}}, QColor(255, 80, 80), -1},                                        // horizontal ray
        {1, {{96, 0}}, QColor(200, 200, 80), -1},                                          // vertical line
        {23, {{56, 118}, {70, 112}}, QColor(0, 255, 170), 0},                              // arrow
        {30, {{180, 82}, {186, 82}}, QColor(255, 160, 160), -1},                           // cycle lines
    };
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    QVector<AbstractDrawing *> drawings;
    for (const Tool &tool : tools) {
        QVariantMap points;
        for (int i = 0; i < tool.points.size(); ++i)
            points.insert(QStringLiteral("p%1").arg(i + 1), tool.points.at(i));
        QVariantMap request{{"drawingTool", tool.type}, {"points", points}, {"pen", QPen(tool.color, 2)}};
        if (tool.options >= 0)
            request.insert("drawingOptions", tool.options);
        auto *drawing = dynamic_cast<AbstractDrawing *>(factory->createLegacyItem(request));
        QVERIFY2(drawing, qPrintable(QString::number(tool.type)));
        pane.addDrawing(drawing);
        drawings << drawing;
    }
    pane.replot();
    QTest::qWait(50);

    const QImage image = pane.grab().toImage();
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("level-tools.png"))));

    // Every tool shows in its colour on the canvas (lines are antialiased, so near enough).
    const QRect canvas(pane.canvas()->mapTo(&pane, QPoint(0, 0)), pane.canvas()->size());
    for (const Tool &tool : tools) {
        const auto near = [&tool](const QColor &c) {
            return qAbs(c.red() - tool.color.red()) + qAbs(c.green() - tool.color.green())
                + qAbs(c.blue() - tool.color.blue()) < 30;
        };
        QVERIFY2(countPixels(image, canvas, near) > 20, qPrintable(tool.color.name()));
    }
}

QTEST_MAIN(tst_LevelToolsScreenshot)
#include "tst_leveltoolsscreenshot.moc"
