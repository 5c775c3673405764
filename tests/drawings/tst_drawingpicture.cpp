// A price pane with the drawings painted into a picture: a trend line extended both ways,
// a polyline, a filled shape and a text label, each found by its colour where it belongs and
// nowhere it does not. The picture is written as drawings.png (ORVANE_SCREENSHOT_DIR, else
// the working folder) for a look. And what a live tick repaints of a pane with drawings:
// the strip of the last bars shows them as a full replot does; many lines drawn at once show
// the pixels that drawing them one by one gives.

#include <QCoreApplication>
#include <QDir>
#include <QLineF>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <functional>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include "drawings/abstractdrawing.h"
#include "drawings/canvaslines.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "plot/partialrepaint.h"
#include "plot/qtachartplot.h"
#include "plot/timescaledraw.h"
#include "support/colorprobe.h"

using namespace drawingtest;

namespace {

const QColor kTrend(200, 0, 0);
const QColor kPolyline(0, 0, 210);
const QColor kShape(0, 170, 0);
const QColor kLabel(250, 220, 0);

// A background that differs from pixel to pixel, so that every blend shows.
QImage patterned(QImage::Format format)
{
    QImage image(240, 200, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256, 255 - (x + y) % 64));
    }
    return image;
}

// 100 hourly bars on a white 800x600 pane with the drawing tools, bars 0-100 and prices 0-10
// in view.
void setUpPane(QTAChartPlot *pane)
{
    installDrawingTools(pane);
    // The pane and its time axis read the same bars, as a chart's series hands them to both.
    const auto bars = hourlyBars(100, 0, 5.0);
    pane->setCandles(bars);
    pane->timeScaleDraw()->setCandles(bars);
    pane->enableAxis(QwtPlot::yLeft, false);
    pane->enableAxis(QwtPlot::yRight, true);
    pane->setAxisScale(QwtPlot::xBottom, 0, 100);
    pane->setAxisScale(QwtPlot::yRight, 0, 10);
    pane->setCanvasBackground(Qt::white);
    pane->resize(800, 600);
}

// Many drawings at the bottom of the pane, enough for it to keep their picture: lines across
// the canvas, translucent fills, repeated lines, a text label among them and a cycle drawing.
// False when one of them could not be made.
bool addManyDrawings(QTAChartPlot *pane, QVector<drawingobjects::AbstractDrawing *> *drawings)
{
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    for (int i = 0; i < 12; ++i) {
        const QColor color = QColor::fromHsv(i * 30, 200, 200);
        *drawings << factory->createHLine(QPointF(5 + i, 0.5 + 0.75 * i), QPen(color, 1 + i % 3));
        *drawings << factory->createTrend(QPointF(4 * i, 1.0), QPointF(4 * i + 20, 9.0 - 0.5 * i), QPen(color, 2));
        auto *fib = factory->createFib(QPointF(60 + i, 1.0 + 0.2 * i), QPointF(75 + 2 * i, 8.0), QPen(color, 1));
        fib->setBrush(QColor(color.red(), color.green(), color.blue(), 50));
        fib->setDrawingOptions(drawingobjects::AbstractDrawing::ExtendRight);
        *drawings << fib;
    }
    // A text label first: the user's texts lie among the drawings and are kept with them.
    pane->addDrawing(factory->createTextLabel(QPointF(620, 40), QStringLiteral("Range"), QFont(), QPen(Qt::black),
                                              QBrush(kLabel), true));
    for (drawingobjects::AbstractDrawing *drawing : qAsConst(*drawings))
        pane->addDrawing(drawing);
    QwtPlotItem *cycles = factory->createLegacyItem(
        {{"drawingTool", 30}, {"points", QVariantMap{{"p1", QPointF(10, 3.0)}, {"p2", QPointF(13, 4.0)}}},
         {"pen", QPen(Qt::darkGreen, 1)}});
    if (!cycles)
        return false;
    pane->addDrawing(cycles);
    return true;
}

// Pixels that differ between two pictures of the same size, within the rectangle.
int differingPixels(const QImage &a, const QImage &b, const QRect &rect)
{
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

} // namespace

class tst_drawingpicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawingsOnAPane();
    void liveTickStripShowsDrawingsAsAReplot_data();
    void liveTickStripShowsDrawingsAsAReplot();
    void manyLinesAsOneByOne_data();
    void manyLinesAsOneByOne();
    void manyDrawingsStripShowsAReplot_data();
    void manyDrawingsStripShowsAReplot();
    void stripAfterALayoutMoveShowsAReplot_data();
    void stripAfterALayoutMoveShowsAReplot();
};

void tst_drawingpicture::drawingsOnAPane()
{
    QTAChartPlot pane;
    setUpPane(&pane);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());

    // y = x / 10 between bars 30 and 40, extended across the whole canvas.
    drawingobjects::AbstractDrawing *trend =
        factory->createTrend(QPointF(30, 3.0), QPointF(40, 4.0), QPen(kTrend, 3));
    trend->setDrawingOptions(drawingobjects::AbstractDrawing::ExtendLeft |
                             drawingobjects::AbstractDrawing::ExtendRight);
    pane.addDrawing(trend);
    pane.addDrawing(factory->createPolyline({{50, 8.0}, {60, 6.0}, {70, 8.0}}, QPen(kPolyline, 3)));
    QPainterPath shapePath;
    shapePath.addRect(QRectF(10, 6.0, 10, 2.0));
    auto *shape = new PlotShapeItem(pane.candles(), shapePath, kFirstBar + 10 * kHour, kFirstBar + 20 * kHour);
    shape->setPen(QPen(Qt::NoPen));
    shape->setBrush(kShape);
    shape->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    shape->attach(&pane);
    pane.addDrawing(shape);
    pane.replot();
    const QPointF labelAt(pane.transform(QwtPlot::xBottom, 75), pane.transform(QwtPlot::yRight, 2.0));
    PlotTextLabel *label =
        factory->createTextLabel(labelAt, QStringLiteral("Breakout"), QFont(), QPen(Qt::black), QBrush(kLabel), true);
    pane.addDrawing(label);
    pane.replot();

    QImage image(pane.canvas()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pane.drawCanvas(&painter);
    painter.end();
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("drawings.png"))));

    const auto at = [&](double bar, double value) {
        return QPoint(qRound(pane.transform(QwtPlot::xBottom, bar)), qRound(pane.transform(QwtPlot::yRight, value)));
    };
    const auto near = [&](const QPoint &point) { return QRect(point - QPoint(2, 2), QSize(5, 5)); };

    // The trend line well beyond both anchors, and not above or below its course.
    QVERIFY(countPixels(image, kTrend, near(at(5, 0.5))) > 0);
    QVERIFY(countPixels(image, kTrend, near(at(90, 9.0))) > 0);
    QCOMPARE(countPixels(image, kTrend, near(at(90, 5.0))), 0);
    // The polyline on its segments, not across its open side.
    QVERIFY(countPixels(image, kPolyline, near(at(55, 7.0))) > 0);
    QVERIFY(countPixels(image, kPolyline, near(at(65, 7.0))) > 0);
    QCOMPARE(countPixels(image, kPolyline, near(at(60, 8.0))), 0);
    // The shape filled between bars 10 and 20.
    QCOMPARE(countPixels(image, kShape, near(at(15, 7.0))), 25);
    QCOMPARE(countPixels(image, kShape, near(at(25, 7.0))), 0);
    // The label's box with its top-left corner at its pixel position.
    const QRect box(labelAt.toPoint(), label->styledText().textSize(QFont()).toSize());
    QVERIFY(countPixels(image, kLabel, box) > box.width() * box.height() / 2);
    QCOMPARE(countPixels(image, kLabel, box.translated(-box.width() - 4, 0)), 0);
    QCOMPARE(countPixels(image, kLabel), countPixels(image, kLabel, box.adjusted(-1, -1, 1, 1)));
}

void tst_drawingpicture::liveTickStripShowsDrawingsAsAReplot_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("options");

    // Texts placed against the canvas' edges or an anchor left of the strip, lines that reach
    // the strip from far left, and lines repeated across it.
    QTest::newRow("horizontal line") << 2 << QVector<QPointF>{{20, 6.0}} << 0;
    QTest::newRow("horizontal ray") << 29 << QVector<QPointF>{{20, 6.0}} << 0;
    QTest::newRow("vertical line") << 1 << QVector<QPointF>{{91, 6.0}} << 0;
    QTest::newRow("cycle lines") << 30 << QVector<QPointF>{{10, 3.0}, {13, 4.0}} << 0;
    QTest::newRow("cycle lines wide apart") << 30 << QVector<QPointF>{{10, 3.0}, {37, 4.0}} << 0x8;
    QTest::newRow("fibonacci retracement") << 3 << QVector<QPointF>{{20, 2.0}, {40, 8.0}} << 0x2;
    // Its dashed line between the anchors crosses the strip: drawn on a strip-sized device,
    // the dashes would restart at the strip's edge.
    QTest::newRow("fibonacci across the strip") << 3 << QVector<QPointF>{{70, 2.0}, {97, 8.0}} << 0x2;
}

// A pane with one drawing of a solid pen and no fill, drawn once; a live tick then asks for
// the strip of the last bars, and the canvas shows, pixel for pixel, what a full replot draws.
void tst_drawingpicture::liveTickStripShowsDrawingsAsAReplot()
{
    QFETCH(int, tool);
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, options);

    QTAChartPlot pane;
    pane.setAutoReplot(false);
    setUpPane(&pane);
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    QVariantMap anchors;
    for (int i = 0; i < points.size(); ++i)
        anchors.insert(QStringLiteral("p%1").arg(i + 1), points.at(i));
    QwtPlotItem *item = factory->createLegacyItem({{"drawingTool", tool},
                                                   {"points", anchors},
                                                   {"pen", QPen(kTrend, 1)},
                                                   {"drawingOptions", options}});
    QVERIFY(item);
    pane.addDrawing(item);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.replot();
    pane.canvas()->grab();

    QVERIFY(partialrepaint::repaintCanvas(&pane, partialrepaint::barColumns(&pane, 88, 94)));
    const QImage strip = pane.canvas()->grab().toImage();
    pane.replot();
    const QImage replotted = pane.canvas()->grab().toImage();
    QCOMPARE(strip.size(), replotted.size());
    QCOMPARE(differingPixels(strip, replotted, replotted.rect()), 0);
    // The drawing shows in the strip at all, so the comparison says something.
    const auto drawn = [](QColor color) { return color != QColor(Qt::white); };
    QVERIFY(countPixels(replotted, partialrepaint::barColumns(&pane, 88, 94), drawn) > 0);
}

void tst_drawingpicture::manyDrawingsStripShowsAReplot_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("keptStands");

    // What happens between the last full paint and the live tick's strip. The drawings'
    // kept picture stands while they stay as they were, whatever comes over them.
    QTest::newRow("curve over them") << "curve" << true;
    QTest::newRow("drawing added over them, no replot") << "add" << true;
    QTest::newRow("drawing moved, no replot") << "move" << false;
    QTest::newRow("drawing hidden, no replot") << "hide" << false;
    QTest::newRow("drawing removed, no replot") << "remove" << false;
    QTest::newRow("drawing raised, no replot") << "raise" << false;
}

// A pane with many drawings (lines across the strip, translucent fills, repeated lines) under
// a curve. A live tick's strip shows what a full replot shows there; a strip drawn from the
// drawings' kept picture must not show them as they were before a change nobody replotted.
void tst_drawingpicture::manyDrawingsStripShowsAReplot()
{
    QFETCH(QString, change);
    QFETCH(bool, keptStands);

    QTAChartPlot pane;
    pane.setAutoReplot(false);
    setUpPane(&pane);
    QVector<drawingobjects::AbstractDrawing *> drawings;
    QVERIFY(addManyDrawings(&pane, &drawings));
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    QwtPlotCurve curve;    curve.setPen(QPen(Qt::magenta, 2));
    curve.setRenderHint(QwtPlotItem::RenderAntialiased);
    curve.setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    QVector<QPointF> points;
    for (int bar = 80; bar <= 96; ++bar)
        points << QPointF(bar, 5.0 + (bar % 3) * 0.4);
    curve.setSamples(points);
    curve.attach(&pane);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // Two full paints: the second copies into the picture the first kept.
    for (int paint = 0; paint < 2; ++paint) {
        pane.replot();
        pane.canvas()->grab();
    }
    QVERIFY(partialrepaint::keptItemCount(&pane) > 36);

    drawingobjects::AbstractDrawing *across = drawings.at(3); // a horizontal line at 2.75
    if (change == QLatin1String("curve")) {
        points[11] = QPointF(91, 8.5);
        curve.setSamples(points);
    } else if (change == QLatin1String("move")) {
        across->moveBy(QPointF(0, 3.0), *pane.candles());
    } else if (change == QLatin1String("hide")) {
        across->setVisible(false);
    } else if (change == QLatin1String("remove")) {
        across->detach();
        delete across;
    } else if (change == QLatin1String("add")) {
        pane.addDrawing(factory->createHLine(QPointF(50, 4.4), QPen(Qt::red, 3)));
    } else if (change == QLatin1String("raise")) {
        across->setZ(30);
    }
    QCOMPARE(partialrepaint::keptItemCount(&pane) > 0, keptStands);

    const QRect strip = partialrepaint::barColumns(&pane, 88, 94);
    QVERIFY(partialrepaint::repaintCanvas(&pane, strip));
    const QImage stripped = pane.canvas()->grab().toImage();
    pane.replot();
    const QImage replotted = pane.canvas()->grab().toImage();
    QCOMPARE(stripped.size(), replotted.size());
    // From the kept picture, pixel for pixel: the whole canvas where only the curve changed,
    // else the strip, the rest being the last full paint's by design. Drawn item by item, the
    // strip: the curve's smoothed edges, stroked over the strip's points only, blend within a
    // few steps of the full paint's, where a drawing as it was before the change is off by
    // far more.
    const QRect compared = change == QLatin1String("curve") ? replotted.rect() : strip;
    const int tolerance = keptStands ? 0 : 8;
    int differing = 0;
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        for (int x = compared.left(); x <= compared.right(); ++x) {
            const QRgb a = stripped.pixel(x, y);
            const QRgb b = replotted.pixel(x, y);
            const int step = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
            differing += step > tolerance ? 1 : 0;
        }
    }
    QCOMPARE(differing, 0);
}

void tst_drawingpicture::manyLinesAsOneByOne_data()
{
    QTest::addColumn<bool>("antialiased");
    QTest::addColumn<double>("gap");
    QTest::addColumn<QLineF>("first");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("format");

    const QLineF upright(3.3, 190.0, 3.3, 0.0);
    const QColor blue(30, 120, 220);
    const int premultiplied = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("upright, antialiased") << true << 4.8 << upright << QPointF() << QRect() << blue << premultiplied;
    QTest::newRow("upright, aliased") << false << 4.8 << upright << QPointF() << QRect() << blue << premultiplied;
    QTest::newRow("ends between rows") << true << 3.7 << QLineF(0.6, 180.6, 0.6, 7.3) << QPointF() << QRect() << blue
                                       << premultiplied;
    QTest::newRow("drawn downwards") << true << 5.25 << QLineF(1.1, 2.5, 1.1, 199.5) << QPointF() << QRect() << blue
                                     << premultiplied;
    QTest::newRow("translated painter") << true << 4.8 << upright << QPointF(5, -7) << QRect() << blue
                                        << premultiplied;
    QTest::newRow("clipped painter") << true << 4.8 << upright << QPointF() << QRect(50, 20, 61, 100) << blue
                                     << premultiplied;
    QTest::newRow("translucent pen") << true << 3.0 << upright << QPointF() << QRect() << QColor(200, 40, 40, 120)
                                     << premultiplied;
    QTest::newRow("rgb32 device") << true << 4.8 << upright << QPointF() << QRect() << blue << int(QImage::Format_RGB32);
    QTest::newRow("argb32 device") << true << 4.8 << upright << QPointF() << QRect() << blue << int(QImage::Format_ARGB32);
    QTest::newRow("fractional offset") << true << 4.8 << upright << QPointF(0.5, 0.25) << QRect() << blue
                                       << premultiplied;
    QTest::newRow("a few lines far apart") << true << 70.0 << upright << QPointF() << QRect() << blue
                                           << premultiplied;
    QTest::newRow("lines closer than two pixels") << true << 1.6 << upright << QPointF() << QRect() << blue
                                                  << premultiplied;
    QTest::newRow("slanted") << true << 4.8 << QLineF(3.3, 190.0, 4.3, 0.0) << QPointF() << QRect() << blue
                             << premultiplied;
}

// Forty-odd lines drawn in one call give, pixel for pixel, what QPainter draws line by line,
// whatever the painter's hints, offset and clip, the pen's colour and the device's format.
void tst_drawingpicture::manyLinesAsOneByOne()
{
    QFETCH(bool, antialiased);
    QFETCH(double, gap);
    QFETCH(QLineF, first);
    QFETCH(QPointF, offset);
    QFETCH(QRect, clip);
    QFETCH(QColor, color);
    QFETCH(int, format);

    QVector<QLineF> lines;
    for (double dx = 0; first.x1() + dx < 235; dx += gap)
        lines << first.translated(dx, 0);
    const auto paint = [&](const std::function<void(QPainter *)> &draw) {
        QImage image = patterned(QImage::Format(format));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.translate(offset);
        if (!clip.isNull())
            painter.setClipRect(clip);
        painter.setPen(QPen(color, 1));
        draw(&painter);
        return image;
    };
    const QImage together = paint([&](QPainter *painter) { drawingobjects::drawCanvasLines(painter, lines); });
    const QImage oneByOne = paint([&](QPainter *painter) {
        for (const QLineF &line : lines)
            painter->drawLine(line);
    });
    QCOMPARE(together.format(), oneByOne.format());
    int differing = 0;
    for (int y = 0; y < together.height(); ++y) {
        for (int x = 0; x < together.width(); ++x)
            differing += together.pixel(x, y) != oneByOne.pixel(x, y) ? 1 : 0;
    }
    QCOMPARE(differing, 0);
    QVERIFY(together != patterned(QImage::Format(format)));
}

void tst_drawingpicture::stripAfterALayoutMoveShowsAReplot_data()
{
    QTest::addColumn<QString>("layoutChange");
    QTest::addColumn<bool>("manyDrawings");

    // A layout pass after the last full paint moves an axis' ends while the canvas keeps its
    // size: a longer label at the end of the time axis, or wider price labels.
    QTest::newRow("time axis end, many drawings") << "time axis end" << true;
    QTest::newRow("time axis end, bare pane") << "time axis end" << false;
    QTest::newRow("price labels, many drawings") << "price labels" << true;
}

// A live tick after such a layout pass shows what a full replot shows, on the whole canvas:
// a strip drawn with the new scales into a store drawn with the old ones would leave the bars
// where the time axis no longer puts them.
void tst_drawingpicture::stripAfterALayoutMoveShowsAReplot()
{
    QFETCH(QString, layoutChange);
    QFETCH(bool, manyDrawings);

    QTAChartPlot pane;
    pane.setAutoReplot(false);
    setUpPane(&pane);
    QVector<drawingobjects::AbstractDrawing *> drawings;
    if (manyDrawings)
        QVERIFY(addManyDrawings(&pane, &drawings));
    QwtPlotCurve curve;
    curve.setPen(QPen(Qt::magenta, 2));
    curve.setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    QVector<QPointF> points;
    for (int bar = 0; bar <= 96; ++bar)
        points << QPointF(bar, 5.0 + (bar % 3) * 0.4);
    curve.setSamples(points);
    curve.attach(&pane);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    for (int paint = 0; paint < 2; ++paint) {
        pane.replot();
        pane.canvas()->grab();
    }
    const QSize canvasSize = pane.canvas()->size();
    const int movedAxis = layoutChange == QLatin1String("time axis end") ? QwtPlot::xBottom : QwtPlot::yRight;
    const QwtScaleMap before = pane.canvasMap(movedAxis);

    // What a label of another length does to an axis' ends, taken in a layout pass with no
    // replot after it.
    if (layoutChange == QLatin1String("time axis end"))
        pane.axisWidget(QwtPlot::xBottom)->setMinBorderDist(0, 200);
    else
        pane.axisWidget(QwtPlot::yRight)->setMinBorderDist(30, 30);
    pane.updateAxes();
    pane.updateLayout();
    QCoreApplication::processEvents();
    QCOMPARE(pane.canvas()->size(), canvasSize);
    const QwtScaleMap after = pane.canvasMap(movedAxis);
    QVERIFY(after.p2() != before.p2());

    // Live ticks on the last bar, as a candle pane asks for them: a refused strip replots.
    for (int tick = 0; tick < 5; ++tick) {
        points.last().setY(5.0 + 0.3 * tick);
        curve.setSamples(points);
        if (!partialrepaint::repaintCanvas(&pane, partialrepaint::barColumns(&pane, 95, 96)))
            pane.replot();
    }
    const QImage ticked = pane.canvas()->grab().toImage();
    pane.replot();
    const QImage replotted = pane.canvas()->grab().toImage();
    QCOMPARE(ticked.size(), replotted.size());
    QCOMPARE(differingPixels(ticked, replotted, replotted.rect()), 0);
}

QTEST_MAIN(tst_drawingpicture)
#include "tst_drawingpicture.moc"
