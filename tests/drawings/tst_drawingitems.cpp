// The polyline, the shape item and the text label: points keeping the times of their bars,
// the polyline's editing and hit test, the shape's re-fit between its two times, and the
// label pinned to a canvas position.

#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "drawings/polyline.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"

using drawingobjects::Polyline;

using namespace drawingtest;

namespace {

// Paints the polyline as a pane would: bars 0-100 over 1000 pixels, values 0-10 over 500.
void paint(const Polyline &polyline, const QRectF &canvas = QRectF(0, 0, 1000, 500))
{
    QImage image(1000, 500, QImage::Format_ARGB32);
    QPainter painter(&image);
    polyline.draw(&painter, scaleMap(0, 100, 0, 1000), scaleMap(0, 10, 500, 0), canvas);
}

// Counts itemChanged() through the plot's repaint requests is not possible without a plot,
// so the label reports them itself.
class CountingLabel : public PlotTextLabel
{
public:
    int changes = 0;
    QRectF placed(const QRectF &canvas, const QSizeF &size) const { return textRect(canvas, size); }

protected:
    void itemChanged() override
    {
        ++changes;
        PlotTextLabel::itemChanged();
    }
};

} // namespace

class tst_drawingitems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void polylinePointsKeepBarTimes();
    void polylineEditing();
    void polylineHitFollowsWhatWasPainted();
    void polylineRecordIsAList();
    void shapeRefit_data();
    void shapeRefit();
    void shapeTimesFollowItsEdges();
    void textLabelPosition();
};

void tst_drawingitems::polylinePointsKeepBarTimes()
{
    const auto bars = hourlyBars(40);
    Polyline polyline;
    QCOMPARE(polyline.anchorCount(), 0);
    QVERIFY(polyline.handles().isEmpty());

    polyline.setPoints(QVector<QPointF>{{10.7, 1.0}, {20, 2.0}, {30, 1.5}}, *bars);
    QCOMPARE(polyline.anchorCount(), 3);
    QCOMPARE(polyline.pointTimes().at(0), kFirstBar + 10 * kHour);
    QCOMPARE(polyline.handles().at(0).time, kFirstBar + 10 * kHour);
    QCOMPARE(polyline.handles().at(2).barIndex, 30.0);

    // A point after the last bar keeps its extrapolated place through a sync.
    polyline.setPoints(QVariantList{QPointF(kFirstBar + 5 * kHour, 1.0), QPointF(kFirstBar + 45 * kHour, 2.0)},
                       *bars);
    QCOMPARE(polyline.sample(1).x(), 45.0);
    polyline.syncToSamples(*bars);
    QCOMPARE(polyline.sample(1).x(), 45.0);
    // Five bars prepended: both move five bars on.
    polyline.syncToSamples(*hourlyBars(45, -5));
    QCOMPARE(polyline.sample(0), QPointF(10, 1.0));
    QCOMPARE(polyline.sample(1), QPointF(50, 2.0));

    // The map form of the fixed-anchor drawings is not a polyline's.
    polyline.setPoints(QVariant(QVariantMap{{"p1", QPointF(kFirstBar, 9.0)}}), *bars);
    QCOMPARE(polyline.anchorCount(), 2);
}

void tst_drawingitems::polylineEditing()
{
    const auto bars = hourlyBars(40);
    Polyline polyline;
    polyline.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}, {30, 1.5}}, *bars);
    polyline.moveBy(QPointF(2.5, 0.5), *bars);
    QCOMPARE(polyline.sample(0), QPointF(12.5, 1.5));
    QCOMPARE(polyline.pointTimes().at(0), kFirstBar + 12 * kHour);

    polyline.moveHandle(1, 25.0, 3.0, *bars);
    QCOMPARE(polyline.sample(1), QPointF(25, 3.0));
    QCOMPARE(polyline.pointTimes().at(1), kFirstBar + 25 * kHour);
    const auto before = polyline.points();
    polyline.moveHandle(-1, 0, 0, *bars);
    polyline.moveHandle(3, 0, 0, *bars);
    QCOMPARE(polyline.points(), before);
}

void tst_drawingitems::polylineHitFollowsWhatWasPainted()
{
    const auto bars = hourlyBars(40);
    const QwtScaleMap xMap = scaleMap(0, 100, 0, 1000);
    const QwtScaleMap yMap = scaleMap(0, 10, 500, 0);
    Polyline polyline;
    // (100, 450) to (200, 400) to (1200, 400): the last segment leaves the canvas.
    polyline.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}, {120, 2.0}}, *bars);
    QVERIFY(!polyline.hitTest(QPointF(150, 425), xMap, yMap)); // never painted

    polyline.setPaintAttribute(QwtPlotCurve::ClipPolygons, true);
    paint(polyline);
    QVERIFY(polyline.hitTest(QPointF(150, 426), xMap, yMap));
    QVERIFY(polyline.hitTest(QPointF(800, 402), xMap, yMap));
    QVERIFY(!polyline.hitTest(QPointF(150, 440), xMap, yMap));
    // Beyond the canvas nothing was drawn, so nothing is hit.
    QVERIFY(!polyline.hitTest(QPointF(1100, 400), xMap, yMap));

    Polyline empty;
    paint(empty);
    QVERIFY(!empty.hitTest(QPointF(0, 0), xMap, yMap));
}

void tst_drawingitems::polylineRecordIsAList()
{
    const auto bars = hourlyBars(40);
    Polyline polyline;
    polyline.setPoints(QVector<QPointF>{{10, 1.0}, {20, 2.0}}, *bars);
    const QVariantMap record = polyline.toMap(5);
    QCOMPARE(record.value("key").toString(), QStringLiteral("polyline"));
    QCOMPARE(record.value("points").toList(),
             QVariantList({QPointF((kFirstBar + 10 * kHour) / 1000, 1.0), QPointF((kFirstBar + 20 * kHour) / 1000, 2.0)}));
    Polyline reloaded;
    QVERIFY(reloaded.fromMap(record, *bars));
    QCOMPARE(reloaded.points(), polyline.points());
    QCOMPARE(reloaded.sample(1), QPointF(20, 2.0));
}

void tst_drawingitems::shapeRefit_data()
{
    QTest::addColumn<double>("time1");
    QTest::addColumn<double>("time2");
    QTest::addColumn<QRectF>("bounds");

    // A path over bars 10-20, values 1-2, re-fitted in a series that starts five hours
    // earlier.
    QTest::newRow("same span") << kFirstBar + 10 * kHour << kFirstBar + 20 * kHour << QRectF(15, 1, 10, 1);
    QTest::newRow("stretched") << kFirstBar + 10 * kHour << kFirstBar + 30 * kHour << QRectF(15, 1, 20, 1);
    QTest::newRow("one bar") << kFirstBar + 10 * kHour << kFirstBar + 10 * kHour << QRectF(15, 1, 0, 1);
}

void tst_drawingitems::shapeRefit()
{
    QFETCH(double, time1);
    QFETCH(double, time2);
    QPainterPath path;
    path.moveTo(10, 1.0);
    path.lineTo(20, 2.0);
    path.lineTo(15, 1.5);
    PlotShapeItem shape(hourlyBars(40), path, time1, time2);
    QCOMPARE(shape.rtti(), 1106);
    QCOMPARE(shape.z(), 1.0);
    shape.syncToSamples(hourlyBars(45, -5));
    QTEST(shape.shape().controlPointRect(), "bounds");
    QCOMPARE(shape.barIndex1(), 15.0);
}

void tst_drawingitems::shapeTimesFollowItsEdges()
{
    const auto bars = hourlyBars(40);
    PlotShapeItem shape(bars, QPainterPath(), 0, 0);
    QPainterPath moved;
    moved.moveTo(4.5, 1.0);
    moved.lineTo(12.4, 2.0);
    shape.setShapeAndTimes(moved);
    QCOMPARE(shape.time1(), kFirstBar + 5 * kHour); // halves round up
    QCOMPARE(shape.time2(), kFirstBar + 12 * kHour);
    QCOMPARE(shape.shape(), moved);

    // A path narrower than half a bar has nothing to stretch: it stays as it is.
    QPainterPath thin;
    thin.moveTo(3.0, 1.0);
    thin.lineTo(3.2, 2.0);
    PlotShapeItem narrow(bars, thin, kFirstBar + 3 * kHour, kFirstBar + 6 * kHour);
    narrow.syncToSamples(bars);
    QCOMPARE(narrow.shape(), thin);
}

void tst_drawingitems::textLabelPosition()
{
    CountingLabel label;
    QCOMPARE(label.rtti(), 1105);
    const QRectF canvas(0, 0, 400, 300);
    const QSizeF size(40, 10);
    // By its render flags (centred) at (0, 0), pinned to the position otherwise.
    QCOMPARE(label.placed(canvas, size), QRectF(180, 145, 40, 10));
    label.setPosition(25, 30);
    QCOMPARE(label.placed(canvas, size), QRectF(25, 30, 40, 10));
    const int changes = label.changes;
    label.setPosition(QPointF(25, 30));
    QCOMPARE(label.changes, changes);
    label.setPosition(QPointF(26, 30));
    QCOMPARE(label.changes, changes + 1);

    label.setText(QStringLiteral("note"));
    label.setPen(QPen(Qt::red));
    label.setBrush(QBrush(Qt::yellow));
    QCOMPARE(label.text(), QStringLiteral("note"));
    QCOMPARE(label.styledText().color(), QColor(Qt::red));
    QCOMPARE(label.brush(), QBrush(Qt::yellow));
}

QTEST_MAIN(tst_drawingitems)
#include "tst_drawingitems.moc"
