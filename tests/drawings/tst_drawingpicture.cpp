// A price pane with the drawings painted into a picture: a trend line extended both ways,
// a polyline, a filled shape and a text label, each found by its colour where it belongs and
// nowhere it does not. The picture is written as drawings.png (ORVANE_SCREENSHOT_DIR, else
// the working folder) for a look.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <qwt_plot_canvas.h>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"
#include "support/colorprobe.h"

using namespace drawingtest;

namespace {

const QColor kTrend(200, 0, 0);
const QColor kPolyline(0, 0, 210);
const QColor kShape(0, 170, 0);
const QColor kLabel(250, 220, 0);

} // namespace

class tst_drawingpicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawingsOnAPane();
};

void tst_drawingpicture::drawingsOnAPane()
{
    QTAChartPlot pane;
    installDrawingTools(&pane);
    pane.setCandles(hourlyBars(100, 0, 5.0));
    pane.enableAxis(QwtPlot::yLeft, false);
    pane.enableAxis(QwtPlot::yRight, true);
    pane.setAxisScale(QwtPlot::xBottom, 0, 100);
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    pane.setCanvasBackground(Qt::white);
    pane.resize(800, 600);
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

QTEST_MAIN(tst_drawingpicture)
#include "tst_drawingpicture.moc"
