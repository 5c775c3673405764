// What the bar and line items paint: each own style with its pens and brushes (probed at a
// few pixels of a QImage), and that a paint visits only the visible part of a long series.

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QtTest/QTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include "marketdata/tacandles.h"
#include "plot/abstractbardata.h"
#include "core/chartcolorscheme.h"
#include "plot/clampedround.h"
#include "plot/linedata.h"
#include "plot/partialrepaint.h"
#include "plot/plotcurve.h"
#include "plot/plotlevelsitem.h"
#include "plot/plottradingcurve.h"
#include "support/colorprobe.h"

#include <cmath>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr double kPixelsPerBar = 30.0;   // x 0..10 across 300 pixels
constexpr double kPixelsPerPrice = 20.0; // y 0..10 across 200 pixels, upwards
const QColor kBackground(Qt::black);

struct Canvas
{
    QwtScaleMap xMap;
    QwtScaleMap yMap;
    QImage image;

    Canvas()
        : image(kWidth, kHeight, QImage::Format_RGB32)
    {
        xMap.setPaintInterval(0, kWidth);
        xMap.setScaleInterval(0, kWidth / kPixelsPerBar);
        yMap.setPaintInterval(kHeight, 0);
        yMap.setScaleInterval(0, kHeight / kPixelsPerPrice);
        image.fill(kBackground);
    }

    void paint(const QwtPlotItem &item)
    {
        QPainter p(&image);
        item.draw(&p, xMap, yMap, QRectF(0, 0, kWidth, kHeight));
    }

    double x(double bar) const { return xMap.transform(bar); }
    double y(double price) const { return yMap.transform(price); }

    QColor at(double px, double py) const { return image.pixelColor(qRound(px), qRound(py)); }
};

bool isBackground(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kBackground)
                return false;
    return true;
}

// Counts the samples a paint asks for.
class CountingLineData : public LineData
{
public:
    using LineData::LineData;
    QPointF sample(size_t i) const override
    {
        ++reads;
        return LineData::sample(i);
    }
    mutable int reads = 0;
};

class CountingBarData : public CandlestickData
{
public:
    QwtOHLCSample sample(size_t i) const override
    {
        ++reads;
        return CandlestickData::sample(i);
    }
    mutable int reads = 0;
};

TACandles bars(const QVector<QVector<double>> &ohlc)
{
    TACandles c;
    for (int i = 0; i < ohlc.size(); ++i)
        c.append({ohlc[i][0], ohlc[i][1], ohlc[i][2], ohlc[i][3], 0.0, 0.0, 1e12 + i * 60000.0});
    return c;
}

// A probe: bar position and price where to look, and the colour expected there.
struct Probe
{
    double bar;
    double price;
    QColor color;
};

// A pane of the given width showing the curve over bars 0..lastBar and values 0..10, shown
// and drawn once, so that its canvas keeps a backing store for strips; false if it never
// showed.
bool showDrawn(QwtPlot *pane, PlotCurve *curve, double lastBar, int width)
{
    pane->setAutoReplot(false);
    pane->enableAxis(QwtPlot::yRight);
    pane->setAxisScale(QwtPlot::yRight, 0, 10);
    pane->setAxisScale(QwtPlot::xBottom, 0, lastBar);
    pane->resize(width, kHeight);
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    curve->attach(pane);
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane))
        return false;
    pane->replot();
    pane->canvas()->grab();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Probe)

class tst_seriespaint : public QObject
{
    Q_OBJECT

private slots:
    void curveStyles_data();
    void curveStyles();
    void kagiPenFollowsTheWholeSeries();
    void unknownCurveStyleDrawsNothing();
    void lineOverLongSeriesVisitsVisibleSamples();
    void emptyWindowDrawsNothing();

    void barStyles_data();
    void barStyles();
    void zeroSampleIsClipped();
    void barsOverLongSeriesVisitVisibleBars();

    void pixelConversions_data();
    void pixelConversions();
    void farAwayPricesOfABar_data();
    void farAwayPricesOfABar();
    void farAwayLevels_data();
    void farAwayLevels();
    void levelsStayInsideTheirPane();
    void repaintStripsOfFarAwayValues_data();
    void repaintStripsOfFarAwayValues();
    void stripsAskedForBeforeAPaintAreAllDrawn();
    void liveTickStripsMatchAFullReplot_data();
    void liveTickStripsMatchAFullReplot();
};

void tst_seriespaint::curveStyles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QVector<Probe>>("probes");

    // Samples at x = 0, 1, 2, ... (30 pixels apart), prices 20 pixels apart.
    QTest::newRow("lines") << 0 << QVector<double>{2, 4} << false
                           << QVector<Probe>{{0.5, 3, penColor(8)}, {0.5, 6, kBackground}};
    // The area under a filled line: colour role 4 at alpha 100 over the black background.
    const QColor c4 = schemeColor(4);
    const QColor area(c4.red() * 100 / 255, c4.green() * 100 / 255, c4.blue() * 100 / 255);
    QTest::newRow("area") << 0 << QVector<double>{6, 6, 6} << true
                          << QVector<Probe>{{1, 3, area}, {1, 8, kBackground}};
    QTest::newRow("coloured line") << 101 << QVector<double>{1, 2, 2, 1} << false
                                   << QVector<Probe>{{0.5, 1.5, penColor(6)},
                                                     {1.5, 2, penColor(5)},
                                                     {2.5, 1.5, penColor(7)}};
    // A 6-pixel dot hangs down and right of the sample's point.
    QTest::newRow("filled dots") << 102 << QVector<double>{5, 5, 5} << false
                                 << QVector<Probe>{{1 + 3 / kPixelsPerBar, 5 - 3 / kPixelsPerPrice, penColor(8)},
                                                   {1 - 3 / kPixelsPerBar, 5 + 3 / kPixelsPerPrice, kBackground}};
    // Rising start: thick pen (brush role 0); the fall at sample 4 below the start of the last
    // rise (value 3) switches to the thin pen (brush role 1) from there.
    QTest::newRow("kagi") << 103 << QVector<double>{1, 2, 3, 4, 2} << false
                          << QVector<Probe>{{3, 3.5, brushColor(0)},
                                            {2.5, 3, brushColor(0)},
                                            {4, 3.5, brushColor(0)},
                                            {4, 2.5, brushColor(1)}};
    // Rising steps give X marks (crossing at the square's centre), falling ones O marks
    // (hollow circles).
    QTest::newRow("point and figure") << 104 << QVector<double>{2, 3, 4, 3} << false
                                      << QVector<Probe>{{1, 3 - 3 / kPixelsPerPrice, brushColor(0)},
                                                        {3, 3 - 3 / kPixelsPerPrice, kBackground},
                                                        {3 - 3 / kPixelsPerBar, 3 - 3 / kPixelsPerPrice,
                                                         brushColor(1)}};
    // Rising start: pen role 3, brush as it was (none) until the switch at sample 4 to pen
    // role 4 and brush role 1.
    for (int style : {105, 106})
        QTest::newRow(qPrintable(QStringLiteral("boxes %1").arg(style)))
            << style << QVector<double>{1, 2, 3, 4, 2} << false
            << QVector<Probe>{{3, 3.5, kBackground},
                              {3 - 0.5, 3.5, penColor(3)},
                              {4, 3, brushColor(1)},
                              {4 - 0.5, 3, penColor(4)}};
}

void tst_seriespaint::curveStyles()
{
    QFETCH(int, style);
    QFETCH(QVector<double>, values);
    QFETCH(bool, filled);
    QFETCH(QVector<Probe>, probes);

    PlotCurve curve;
    curve.setRenderHint(QwtPlotItem::RenderAntialiased, false);
    if (filled)
        curve.setBrush(QBrush(Qt::white));
    curve.setColorScheme(probeScheme());
    curve.setStyle(QwtPlotCurve::CurveStyle(style));
    curve.setSamples(new LineData(values));

    Canvas canvas;
    canvas.paint(curve);
    for (const Probe &p : probes) {
        const QColor seen = canvas.at(canvas.x(p.bar), canvas.y(p.price));
        if (seen != p.color) {
            // Blending may be off by one per channel.
            const int d = qAbs(seen.red() - p.color.red()) + qAbs(seen.green() - p.color.green())
                + qAbs(seen.blue() - p.color.blue());
            QVERIFY2(d <= 3, qPrintable(QStringLiteral("at bar %1 price %2: %3, expected %4")
                                            .arg(p.bar).arg(p.price)
                                            .arg(seen.name(), p.color.name())));
        }
    }
}

// A paint of only the end of a Kagi series draws it with the pen a paint of the whole series
// has there.
void tst_seriespaint::kagiPenFollowsTheWholeSeries()
{
    // Up, then a fall undercutting the last rise (thin pen from sample 4), then a flat tail.
    QVector<double> values{1, 2, 3, 4, 2};
    for (int i = 0; i < 300; ++i)
        values << 2.5;

    PlotCurve curve;
    curve.setRenderHint(QwtPlotItem::RenderAntialiased, false);
    curve.setColorScheme(probeScheme());
    curve.setStyle(QwtPlotCurve::CurveStyle(PlotCurve::KagiLines));
    curve.setSamples(new LineData(values));

    Canvas canvas;
    canvas.xMap.setScaleInterval(200, 210);
    canvas.paint(curve);
    QCOMPARE(canvas.at(canvas.x(205.5), canvas.y(2.5)), brushColor(1));
}

void tst_seriespaint::unknownCurveStyleDrawsNothing()
{
    for (int style : {-1, 4, 100, 107}) {
        PlotCurve curve;
        curve.setColorScheme(probeScheme());
        curve.setStyle(QwtPlotCurve::CurveStyle(style));
        curve.setSamples(new LineData({1, 5, 2, 8}));
        Canvas canvas;
        canvas.paint(curve);
        QVERIFY2(isBackground(canvas.image), qPrintable(QString::number(style)));
    }
}

void tst_seriespaint::lineOverLongSeriesVisitsVisibleSamples()
{
    for (int style : {0, 101, 102, 103, 105}) {
        QVector<double> values(1000000);
        for (int i = 0; i < values.size(); ++i)
            values[i] = 2 + (i % 7);
        auto *data = new CountingLineData(values, 0);
        PlotCurve curve;
        curve.setColorScheme(probeScheme());
        curve.setStyle(QwtPlotCurve::CurveStyle(style));
        curve.setSamples(data);

        Canvas canvas;
        canvas.xMap.setScaleInterval(500000, 500010);
        canvas.paint(curve);
        QVERIFY2(data->reads < 200, qPrintable(QStringLiteral("style %1: %2 samples read").arg(style).arg(data->reads)));
        QVERIFY(!isBackground(canvas.image));
    }
}

void tst_seriespaint::emptyWindowDrawsNothing()
{
    auto *data = new LineData({1, 2, 3}, 0);
    data->setStartIndex(5);
    PlotCurve curve;
    curve.setSamples(data);
    curve.setPen(QPen(Qt::white, 3));
    Canvas canvas;
    canvas.paint(curve);
    QVERIFY(isBackground(canvas.image));
}

void tst_seriespaint::barStyles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QVector<Probe>>("probes");

    // Bar 1 rises (open 3, close 6, range 2..8), bar 3 falls (open 6, close 3), bar 5 is flat
    // at 4 (range 2..7), bar 7 falls with a close (5) above the close of bar 6 (4).
    // The symbol is 0.6 bars (18 pixels) wide.
    const double wick = 7.5;
    const double body = 4.5;
    const double left = -0.2; // inside the symbol's left half
    const double right = 0.2;

    QTest::newRow("candlestick") << 101
        << QVector<Probe>{{1, wick, penColor(3)}, {1, body, brushColor(0)},
                          {3, wick, penColor(4)}, {3, body, brushColor(1)},
                          {5, 6, penColor(5)}};
    QTest::newRow("candlestick trend") << 102
        << QVector<Probe>{{1, wick, penColor(3)}, {1, body, kBackground},
                          {3, wick, penColor(4)}, {3, body, brushColor(1)},
                          {7, 7.5, penColor(3)}, {7, 5.5, brushColor(0)}};
    QTest::newRow("hollow candlestick") << 103
        << QVector<Probe>{{1, wick, penColor(3)}, {1, body, kBackground},
                          {3, body, brushColor(1)}, {5, 6, penColor(5)}};
    // Open tick on the left, close tick on the right.
    QTest::newRow("ohlc") << 104
        << QVector<Probe>{{1, wick, penColor(6)}, {1 + left, 3, penColor(6)}, {1 + right, 6, penColor(6)},
                          {1 + right, 3, kBackground}, {5 + left, 4, penColor(7)}};
    QTest::newRow("open-close line") << 105
        << QVector<Probe>{{1, body, penColor(3)}, {1, wick, kBackground}};
    QTest::newRow("hlc") << 106
        << QVector<Probe>{{1, wick, penColor(6)}, {1 + right, 6, penColor(6)}, {1 + left, 3, kBackground},
                          {3, wick, penColor(7)}};
    QTest::newRow("hl") << 107
        << QVector<Probe>{{1, wick, penColor(6)}, {1 + right, 6, kBackground}, {3, wick, penColor(7)}};
    QTest::newRow("real body") << 108
        << QVector<Probe>{{1, body, brushColor(0)}, {1, wick, kBackground}, {3, body, brushColor(1)}};
    QTest::newRow("library candlestick") << 1
        << QVector<Probe>{{1, wick, penColor(3)}, {1, body, brushColor(0)}, {3, wick, penColor(3)}};
    QTest::newRow("no symbol") << -1 << QVector<Probe>{{1, wick, kBackground}, {1, body, kBackground}};
}

void tst_seriespaint::barStyles()
{
    QFETCH(int, style);
    QFETCH(QVector<Probe>, probes);

    auto *data = new CandlestickData;
    data->setSamples(bars({{5, 5.5, 4, 4.5}, {3, 8, 2, 6}, {5, 5.5, 4, 4.5}, {6, 8, 2, 3},
                           {5, 5.5, 4, 4.5}, {4, 7, 2, 4}, {5, 5.5, 4, 4}, {6, 8, 2, 5}}));
    PlotTradingCurve item;
    item.setRenderHint(QwtPlotItem::RenderAntialiased, false);
    item.setColorScheme(probeScheme());
    item.setSymbolStyle(QwtPlotTradingCurve::SymbolStyle(style));
    item.setSamples(data);

    Canvas canvas;
    canvas.paint(item);
    for (const Probe &p : probes) {
        QVERIFY2(canvas.at(canvas.x(p.bar), canvas.y(p.price)) == p.color,
                 qPrintable(QStringLiteral("at bar %1 price %2: %3, expected %4")
                                .arg(p.bar).arg(p.price)
                                .arg(canvas.at(canvas.x(p.bar), canvas.y(p.price)).name(), p.color.name())));
    }
}

// A bar with a price that is not a number becomes the all-zero sample, which lies outside
// the view unless bar 0 and price 0 are both visible.
void tst_seriespaint::zeroSampleIsClipped()
{
    auto *data = new CandlestickData;
    data->setSamples(bars({{5, 6, 4, 5.5}, {3, std::numeric_limits<double>::quiet_NaN(), 2, 6}}));
    PlotTradingCurve item;
    item.setColorScheme(probeScheme());
    item.setSymbolStyle(QwtPlotTradingCurve::SymbolStyle(PlotTradingCurve::Candlestick));
    item.setSamples(data);

    Canvas canvas;
    canvas.xMap.setScaleInterval(0.5, 10.5);
    canvas.paint(item);
    QVERIFY(isBackground(canvas.image));
}

void tst_seriespaint::barsOverLongSeriesVisitVisibleBars()
{
    TACandles c;
    c.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        c.append({4, 6, 3, 5, 0, 0, 1e12 + i * 60000.0});
    auto *data = new CountingBarData;
    data->setSamples(c);
    PlotTradingCurve item;
    item.setColorScheme(probeScheme());
    item.setSymbolStyle(QwtPlotTradingCurve::SymbolStyle(PlotTradingCurve::Candlestick));
    item.setSamples(data);

    Canvas canvas;
    canvas.xMap.setScaleInterval(700000, 700010);
    canvas.paint(item);
    QVERIFY2(data->reads < 50, qPrintable(QString::number(data->reads)));
    QCOMPARE(canvas.at(canvas.x(700005), canvas.y(4.5)), brushColor(0));
}

void tst_seriespaint::pixelConversions_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");      // clampedRound
    QTest::addColumn<double>("bounded");   // boundedPixel
    QTest::addColumn<int>("pixel");        // roundedPixel

    const double inf = std::numeric_limits<double>::infinity();
    const int lowest = std::numeric_limits<int>::min();
    const int highest = std::numeric_limits<int>::max();
    QTest::newRow("half rounds up") << 2.5 << 3 << 2.5 << 3;
    QTest::newRow("negative half rounds up") << -2.5 << -2 << -2.5 << -2;
    QTest::newRow("1e10") << 1e10 << highest << kPixelLimit << int(kPixelLimit);
    QTest::newRow("-1e10") << -1e10 << lowest << -kPixelLimit << -int(kPixelLimit);
    QTest::newRow("1e12") << 1e12 << highest << kPixelLimit << int(kPixelLimit);
    QTest::newRow("1e300") << 1e300 << highest << kPixelLimit << int(kPixelLimit);
    QTest::newRow("-1e300") << -1e300 << lowest << -kPixelLimit << -int(kPixelLimit);
    QTest::newRow("infinity") << inf << highest << kPixelLimit << int(kPixelLimit);
    QTest::newRow("-infinity") << -inf << lowest << -kPixelLimit << -int(kPixelLimit);
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << 0.0 << 0;
    QTest::newRow("largest 64-bit") << 9223372036854775807.0 << highest << kPixelLimit << int(kPixelLimit);
    QTest::newRow("smallest 64-bit") << -9223372036854775808.0 << lowest << -kPixelLimit << -int(kPixelLimit);
    QTest::newRow("int's largest") << 2147483647.0 << highest << kPixelLimit << int(kPixelLimit);
    QTest::newRow("just above int") << 2147483647.5 << highest << kPixelLimit << int(kPixelLimit);
}

void tst_seriespaint::pixelConversions()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QFETCH(double, bounded);
    QFETCH(int, pixel);
    QCOMPARE(clampedRound(value), rounded);
    QCOMPARE(boundedPixel(value), bounded);
    QCOMPARE(roundedPixel(value), pixel);
}

void tst_seriespaint::farAwayPricesOfABar_data()
{
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("low");
    QTest::addColumn<bool>("drawn"); // the wick runs off the canvas, the body is in view

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("high 1e10") << 1e10 << 2.0 << true;
    QTest::newRow("high 1e12") << 1e12 << 2.0 << true;
    QTest::newRow("high 1e300") << 1e300 << 2.0 << true;
    QTest::newRow("high infinite") << inf << 2.0 << true;
    QTest::newRow("high largest 64-bit") << 9223372036854775807.0 << 2.0 << true;
    QTest::newRow("low -1e12") << 8.0 << -1e12 << true;
    QTest::newRow("low -1e300") << 8.0 << -1e300 << true;
    QTest::newRow("low -infinite") << 8.0 << -inf << true;
    QTest::newRow("low smallest 64-bit") << 8.0 << -9223372036854775808.0 << true;
    // A price that is no number makes the bar the all-zero sample, out of this view.
    QTest::newRow("high NaN") << std::numeric_limits<double>::quiet_NaN() << 2.0 << false;
}

// Aligned (not antialiased) painting rounds every pixel position to an integer. A price far
// off the canvas draws as one just beyond its edge would.
void tst_seriespaint::farAwayPricesOfABar()
{
    QFETCH(double, high);
    QFETCH(double, low);
    QFETCH(bool, drawn);

    const auto paint = [](int style, double h, double l) {
        auto *data = new CandlestickData;
        data->setSamples(bars({{5, 5.5, 4, 4.5}, {3, h, l, 6}}));
        PlotTradingCurve item;
        item.setRenderHint(QwtPlotItem::RenderAntialiased, false);
        item.setColorScheme(probeScheme());
        item.setSymbolStyle(QwtPlotTradingCurve::SymbolStyle(style));
        item.setSamples(data);
        Canvas canvas;
        canvas.xMap.setScaleInterval(0.5, 10.5);
        canvas.paint(item);
        return canvas.image;
    };
    for (const int style : {int(PlotTradingCurve::Candlestick), int(QwtPlotTradingCurve::Bar)}) {
        const QImage image = paint(style, high, low);
        if (!drawn) {
            QVERIFY(isBackground(image));
            continue;
        }
        const QImage reference = paint(style, high > 10.0 ? 11.0 : high, low < 0.0 ? -1.0 : low);
        QVERIFY(!isBackground(reference));
        QVERIFY2(image == reference, qPrintable(QStringLiteral("style %1").arg(style)));
    }
}

void tst_seriespaint::farAwayLevels_data()
{
    QTest::addColumn<QString>("levels");
    QTest::addColumn<bool>("middleLine"); // the level 5 is among them

    QTest::newRow("1e10") << "1e10" << false;
    QTest::newRow("-1e10 and 5") << "-1e10,5" << true;
    QTest::newRow("1e12 and 5") << "1e12|5" << true;
    QTest::newRow("1e300") << "1e300" << false;
    QTest::newRow("-1e300") << "-1e300" << false;
    QTest::newRow("infinities and NaN are no levels") << "inf,-inf,nan,5" << true;
    QTest::newRow("64-bit extremes") << "9223372036854775807,-9223372036854775808" << false;
}

void tst_seriespaint::farAwayLevels()
{
    QFETCH(QString, levels);
    QFETCH(bool, middleLine);

    PlotLevelsItem item;
    item.setPen(penColor(1), 1.0, Qt::SolidLine);
    item.setLevels(levels);
    for (const bool antialiased : {false, true}) {
        Canvas canvas;
        QPainter painter(&canvas.image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        item.draw(&painter, canvas.xMap, canvas.yMap, QRectF(0, 0, kWidth, kHeight));
        painter.end();
        // Only the level in view shows: nothing is drawn at the canvas's edges.
        QCOMPARE(canvas.at(kWidth / 2, canvas.y(5)) != kBackground, middleLine);
        for (int x : {0, kWidth / 2, kWidth - 1}) {
            QCOMPARE(canvas.image.pixelColor(x, 0), kBackground);
            QCOMPARE(canvas.image.pixelColor(x, kHeight - 1), kBackground);
        }
    }
}

// A pane squeezed below its value range, or painted into a larger picture: levels the value
// axis does not reach (an RSI's 30 and 70 over 40 to 60) are not drawn across what lies
// above or below the canvas.
void tst_seriespaint::levelsStayInsideTheirPane()
{
    PlotLevelsItem item;
    item.setPen(penColor(1), 1.0, Qt::SolidLine);
    item.setLevels(QStringLiteral("30,50,70"));
    Canvas canvas;
    const QRectF pane(0, kHeight / 3, kWidth, kHeight / 3);
    canvas.yMap.setPaintInterval(pane.bottom(), pane.top());
    canvas.yMap.setScaleInterval(40, 60);
    QPainter painter(&canvas.image);
    item.draw(&painter, canvas.xMap, canvas.yMap, pane);
    painter.end();
    QVERIFY(canvas.at(kWidth / 2, canvas.y(50)) != kBackground);
    for (int y = 0; y < kHeight; ++y) {
        if (y >= pane.top() - 1 && y <= pane.bottom() + 1)
            continue;
        for (int x : {0, kWidth / 2, kWidth - 1})
            QVERIFY2(canvas.image.pixelColor(x, y) == kBackground, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    }
}

void tst_seriespaint::repaintStripsOfFarAwayValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("inView");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("in view") << 5.0 << true;
    QTest::newRow("1e10") << 1e10 << false;
    QTest::newRow("-1e10") << -1e10 << false;
    QTest::newRow("1e12") << 1e12 << false;
    QTest::newRow("1e300") << 1e300 << false;
    QTest::newRow("-1e300") << -1e300 << false;
    QTest::newRow("infinity") << inf << false;
    QTest::newRow("-infinity") << -inf << false;
    QTest::newRow("largest 64-bit") << 9223372036854775807.0 << false;
    QTest::newRow("smallest 64-bit") << -9223372036854775808.0 << false;
}

// The strips a live tick repaints, for a price or a bar far off the canvas: none, and no
// undefined conversion on the way.
void tst_seriespaint::repaintStripsOfFarAwayValues()
{
    QFETCH(double, value);
    QFETCH(bool, inView);

    QwtPlot pane;
    pane.enableAxis(QwtPlot::yRight);
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    pane.setAxisScale(QwtPlot::xBottom, 0, 10);
    pane.resize(kWidth, kHeight);
    pane.updateLayout();
    QCOMPARE(!partialrepaint::valueRow(&pane, value, 2).isEmpty(), inView);
    QCOMPARE(!partialrepaint::barColumns(&pane, value, value).isEmpty(), inView);
    // A bar that is no number has no place; whatever strip it gets stays on the canvas.
    const QRect nan = partialrepaint::barColumns(&pane, std::numeric_limits<double>::quiet_NaN(), value);
    QVERIFY(pane.canvas()->contentsRect().contains(nan) || nan.isEmpty());
}

// Live ticks ask for strips of the canvas one after another and the canvas paints later, once:
// every strip asked for is in the picture then, as a full replot would draw it.
void tst_seriespaint::stripsAskedForBeforeAPaintAreAllDrawn()
{
    QwtPlot pane;
    auto *curve = new PlotCurve(QStringLiteral("line"));
    curve->setPen(QPen(Qt::yellow, 2));
    QVector<double> values{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    curve->setData(new LineData(values));
    QVERIFY(showDrawn(&pane, curve, 10, kWidth));

    // Two changes far apart, each with its strip, and one strip asked for twice.
    values[2] = 8;
    values[8] = 2;
    static_cast<LineData *>(curve->data())->setValues(values);
    for (int bar : {2, 8, 2})
        QVERIFY(partialrepaint::repaintCanvas(&pane, partialrepaint::barColumns(&pane, bar - 1, bar + 1)));
    const QImage strips = pane.canvas()->grab().toImage();
    pane.replot();
    QCOMPARE(strips, pane.canvas()->grab().toImage());
}

void tst_seriespaint::liveTickStripsMatchAFullReplot_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QBrush>("brush");

    const QPen solid(QBrush(Qt::yellow), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QPen dashed = solid;
    dashed.setStyle(Qt::DashLine);
    QPen dashDot = solid;
    dashDot.setStyle(Qt::DashDotLine);
    QPen onePixelDashed(Qt::cyan, 1.0, Qt::DashLine);
    QPen cosmeticDashed(Qt::cyan, 0.0, Qt::DotLine);
    QTest::newRow("solid") << solid << QBrush();
    // Dashes run on along the whole line: the last bar's strip shows them where a full replot
    // has them.
    QTest::newRow("dashed") << dashed << QBrush();
    QTest::newRow("dash-dot") << dashDot << QBrush();
    QTest::newRow("one pixel dashed") << onePixelDashed << QBrush();
    QTest::newRow("cosmetic dotted") << cosmeticDashed << QBrush();
    // A filled curve is one area down to its baseline.
    QTest::newRow("filled") << solid << QBrush(Qt::darkGreen);
    QTest::newRow("dashed and filled") << dashed << QBrush(QColor(0, 128, 255, 128));
}

// A live tick changes the last bar of a long zig-zag line (many segments of different lengths,
// so that a dash pattern's phase there depends on every segment before it) and asks for the
// last bars' strip, twice before the canvas paints: the canvas then shows what a full replot
// draws, pixel for pixel, whatever the curve's pen and brush.
void tst_seriespaint::liveTickStripsMatchAFullReplot()
{
    QFETCH(QPen, pen);
    QFETCH(QBrush, brush);

    QwtPlot pane;
    auto *curve = new PlotCurve(QStringLiteral("line"));
    curve->setPen(pen);
    curve->setBrush(brush);
    curve->setBaseline(1.0);
    QVector<double> values;
    for (int i = 0; i <= 60; ++i)
        values.append(5.0 + 3.0 * std::sin(i * 0.7) + (i % 3) * 0.4);
    curve->setData(new LineData(values));
    QVERIFY(showDrawn(&pane, curve, 64, kWidth * 2));

    for (double last : {9.0, 2.5}) {
        values.last() = last;
        static_cast<LineData *>(curve->data())->setValues(values);
        QVERIFY(partialrepaint::repaintCanvas(&pane, partialrepaint::barColumns(&pane, 59, 60)));
    }
    const QImage strips = pane.canvas()->grab().toImage();
    pane.replot();
    const QImage replotted = pane.canvas()->grab().toImage();
    QCOMPARE(strips.size(), replotted.size());
    int differing = 0;
    for (int y = 0; y < strips.height(); ++y) {
        for (int x = 0; x < strips.width(); ++x)
            differing += strips.pixel(x, y) != replotted.pixel(x, y) ? 1 : 0;
    }
    QCOMPARE(differing, 0);
}

QTEST_MAIN(tst_seriespaint)
#include "tst_seriespaint.moc"
