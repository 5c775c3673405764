// The factory and the chart selection: classes chosen by type number, tool requests with
// their point order and options, damaged records skipped, picks stored as the request's
// points, and which toolbar options each drawing type offers.

#include <QPen>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <qwt_plot_picker.h>

#include <limits>
#include <memory>

#include "drawings/abstractdrawing.h"
#include "drawings/chartselection.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/polyline.h"
#include "drawings/trend.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/timescaledraw.h"

using namespace drawingtest;

namespace {

// Each test makes its own, which keeps item counts and factory results independent. The chart is
// owned here and goes when the struct leaves scope.
struct Pane
{
    std::unique_ptr<QTAChartPlot> plot = std::make_unique<QTAChartPlot>();
    Pane()
    {
        // The pane and its time axis read the same bars, as a chart's series hands them to both.
        const auto bars = hourlyBars(50);
        plot->setCandles(bars);
        plot->timeScaleDraw()->setCandles(bars);
        installDrawingTools(plot.get());
    }
    DrawingFactory *factory() const { return qobject_cast<DrawingFactory *>(plot->drawingFactory()); }
};

// A picker whose signals the test fires itself.
class Picker : public QwtPlotPicker
{
public:
    // The canvas is how a QwtPlotPicker finds its plot, which rectanglePickIsAnnounced() relies on
    // when it asks the selection for the pane.
    explicit Picker(QWidget *canvas)
        : QwtPlotPicker(canvas)
    {
    }
    // The argument type selects the overload of the picker's signal, here the rectangle one. No
    // mouse events or picker state machine are involved, so the selection gets exactly these
    // values.
    void pick(const QRectF &rect) { emit selected(rect); }
    void pick(const QVector<QPointF> &points) { emit selected(points); }
};

} // namespace

class tst_drawingfactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typesWithoutAClass_data();
    void typesWithoutAClass();
    void recordChoosesTheClass();
    void damagedRecordIsSkipped();
    void toolRequests();
    void polylineRequestKeepsNumericOrder();
    void vLineMarkerByIndexOrTime();

    void rectanglePickIsAnnounced();
    void pointListAndStraySender();
    void toolOptions_data();
    void toolOptions();
};

// 6, 7 and 8 lie inside the range 0 to 39 but have no drawing class, while -1 and 40 lie just
// outside it.
void tst_drawingfactory::typesWithoutAClass_data()
{
    QTest::addColumn<int>("type");
    for (int type : {6, 7, 8, -1, 40})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void tst_drawingfactory::typesWithoutAClass()
{
    QFETCH(int, type);
    Pane pane;
    const int items = pane.plot->itemList().size();
    QCOMPARE(pane.factory()->createDrawing({{"drawingType", type}, {"rtti", 1100}}), nullptr);
    // Tool requests are tried only for numbers outside 0 to 39, because a number without a drawing
    // class can still make an item: tool 6 gives a marker in toolRequests().
    if (type < 0 || type > 39)
        QCOMPARE(pane.factory()->createLegacyItem({{"drawingTool", type}}), nullptr);
    // A refused request must not leave a half-made item on the plot either.
    QCOMPARE(pane.plot->itemList().size(), items);
}

void tst_drawingfactory::recordChoosesTheClass()
{
    Pane pane;
    // Records hold times, not bar indexes. With hourly bars, kFirstBar + 9 * kHour is bar 9, which
    // is the x expected from point2() below.
    const QVariantMap points{{"p1", QPointF(kFirstBar + 3 * kHour, 1.1)}, {"p2", QPointF(kFirstBar + 9 * kHour, 1.3)}};
    // The record names no drawingType and still gives a trend line.
    drawingobjects::AbstractDrawing *trend = pane.factory()->createDrawing({{"rtti", 1100}, {"points", points}});
    QVERIFY(dynamic_cast<drawingobjects::Trend *>(trend));
    QCOMPARE(trend->plot(), pane.plot.get());
    QCOMPARE(trend->yAxis(), int(QwtPlot::yRight));
    QCOMPARE(trend->point2(), QPointF(9, 1.3));
    // Options come from the record: 0 means no extension, unlike a new trend line.
    QCOMPARE(trend->drawingOptions(), 0);

    // A polyline's record holds its points as a list, where the trend line's uses a map with p1
    // and p2.
    const QVariantList list{QPointF(kFirstBar + kHour, 1.0), QPointF(kFirstBar + 2 * kHour, 2.0)};
    drawingobjects::AbstractDrawing *polyline =
        pane.factory()->createDrawing({{"rtti", 1100}, {"drawingType", 11}, {"points", list}});
    QVERIFY(dynamic_cast<drawingobjects::Polyline *>(polyline));
    QCOMPARE(polyline->anchorCount(), 2);
    // The times became bar indexes on loading, so writing the record out must turn them back into
    // the same times.
    QCOMPARE(polyline->toMap(1100).value("points").toList(), list);
}

void tst_drawingfactory::damagedRecordIsSkipped()
{
    Pane pane;
    const int items = pane.plot->itemList().size();
    // Has to come before the call that warns. QTest also fails the test if no matching warning
    // arrives, so this checks that the skip is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped"));
    // The only point has NaN as its time, and p2 is absent.
    const QVariantMap damaged{{"drawingType", 0},
                              {"points", QVariantMap{{"p1", QPointF(std::numeric_limits<double>::quiet_NaN(), 1)}}}};
    QCOMPARE(pane.factory()->createDrawing(damaged), nullptr);
    QCOMPARE(pane.plot->itemList().size(), items);
}

// Unlike saved records, these requests give x as a bar index.
void tst_drawingfactory::toolRequests()
{
    Pane pane;
    const QPen pen(Qt::red, 2);
    const QVariantMap points{{"p1", QPointF(10, 1.0)}, {"p2", QPointF(20, 2.0)}};
    QwtPlotItem *item = pane.factory()->createLegacyItem(
        {{"drawingTool", 0}, {"points", points}, {"pen", pen}, {"chartSymbol", "EUR/USD"}});
    auto *trend = dynamic_cast<drawingobjects::Trend *>(item);
    QVERIFY(trend);
    // The request names no options, so the new trend line gets the default extension to the right.
    QCOMPARE(trend->drawingOptions(), int(drawingobjects::AbstractDrawing::ExtendRight));
    // Anchors count from 0, so this is p2: index 20 becomes the time 20 hours after the first bar.
    QCOMPARE(trend->anchorTime(1), kFirstBar + 20 * kHour);
    QCOMPARE(trend->pen(), pen);
    QCOMPARE(trend->chartSymbol(), QStringLiteral("EUR/USD"));

    // Options of a request are taken as they are, 0x1 included.
    item = pane.factory()->createLegacyItem({{"drawingTool", 0}, {"points", points}, {"drawingOptions", 0x1}});
    QCOMPARE(static_cast<drawingobjects::AbstractDrawing *>(item)->drawingOptions(), 0x1);

    item = pane.factory()->createLegacyItem({{"drawingTool", 6}, {"points", points}, {"text", "note"},
                                             {"chartSymbol", "EUR/USD"}});
    // Tool 6 makes a marker, not a drawing. A failed comparison leaves the test here, so the casts
    // to PlotMarker below run only on a real marker.
    QCOMPARE(item->rtti(), int(PlotItemType::Marker));
    QCOMPARE(static_cast<PlotMarker *>(item)->chartSymbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(static_cast<PlotMarker *>(item)->label().text(), QStringLiteral("note"));
}

// Twelve points are enough to tell the two orders apart. The map sorts its keys as text, p1, p10,
// p11, p12, p2, so reading it straight through would put (10, 1.0) second, where (2, 0.2) belongs.
void tst_drawingfactory::polylineRequestKeepsNumericOrder()
{
    Pane pane;
    QVariantMap points;
    QVector<QPointF> expected;
    for (int i = 1; i <= 12; ++i) {
        points.insert(QStringLiteral("p%1").arg(i), QPointF(i, i * 0.1));
        expected << QPointF(i, i * 0.1);
    }
    auto *polyline =
        dynamic_cast<drawingobjects::Polyline *>(pane.factory()->createLegacyItem({{"drawingTool", 11}, {"points", points}}));
    QVERIFY(polyline);
    // Checked before the loop, so that sample() is asked only for points that exist.
    QCOMPARE(polyline->anchorCount(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(polyline->sample(i), expected.at(i));
}

void tst_drawingfactory::vLineMarkerByIndexOrTime()
{
    Pane pane;
    // A time of 0 means the index places the line, here at bar 7. The text is empty, yet the
    // marker must come out with a label of its own.
    PlotMarker *byIndex = pane.factory()->createVLineMarker(7, QPen(Qt::yellow), QString(), 0);
    QCOMPARE(byIndex->xValue(), 7.0);
    QVERIFY(!byIndex->label().text().isEmpty());
    // Text on a light line is black.
    QCOMPARE(byIndex->label().color(), QColor(Qt::black));
    // A time that is given wins over the index: 7 is passed again, but the line stands at bar 12,
    // twelve hours after the first.
    PlotMarker *byTime = pane.factory()->createVLineMarker(7, QPen(Qt::blue), "t", kFirstBar + 12 * kHour);
    QCOMPARE(byTime->xValue(), 12.0);
    // Blue is a dark line colour, so the text turns white.
    QCOMPARE(byTime->label().color(), QColor(Qt::white));
}

void tst_drawingfactory::rectanglePickIsAnnounced()
{
    QTAChartPlot pane;
    Picker picker(pane.canvas());
    ChartSelection selection;
    selection.connectPicker(&picker);
    // Attached before the pick, since a spy records only what is emitted after it is made.
    QSignalSpy made(&selection, &ChartSelection::selectionMade);
    picker.pick(QRectF(QPointF(10, 1.0), QPointF(20, 2.0)));
    QCOMPARE(made.count(), 1);
    QCOMPARE(selection.plot(), static_cast<QwtPlot *>(&pane));
    // The rectangle is stored as two opposite corners, p1 from its top left and p2 from its bottom
    // right in Qt's terms.
    QCOMPARE(selection.toVariantMap(), QVariantMap({{"p1", QPointF(10, 1.0)}, {"p2", QPointF(20, 2.0)}}));
}

void tst_drawingfactory::pointListAndStraySender()
{
    QTAChartPlot pane;
    Picker picker(pane.canvas());
    ChartSelection selection;
    selection.connectPicker(&picker);
    // Eleven points take the keys past one digit. Keys count from 1 and the loop from 0, so the
    // last point, (10, 10), is p11.
    QVector<QPointF> points;
    for (int i = 0; i < 11; ++i)
        points << QPointF(i, i);
    picker.pick(points);
    const QVariantMap map = selection.toVariantMap();
    QCOMPARE(map.size(), 11);
    QCOMPARE(map.value("p11").toPointF(), QPointF(10, 10));

    // Not from a picker: stored, but nobody is told.
    QSignalSpy made(&selection, &ChartSelection::selectionMade);
    // Called directly, so there is no sending picker to take a plot from.
    selection.saveSelection(QPointF(3, 4));
    QCOMPARE(made.count(), 0);
    // The single point replaces the eleven from the pick; none of the old keys may remain.
    QCOMPARE(selection.toVariantMap(), QVariantMap({{"p1", QPointF(3, 4)}}));
    // The pane known from the earlier pick must be forgotten too, or the new point would seem to
    // belong to it.
    QVERIFY(!selection.plot());
}

// Each row gives a type number and the four answers expected for it. Extending left and right are
// separate columns because some types offer just one: type 3 only right, type 30 only left.
void tst_drawingfactory::toolOptions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("levels");

    QTest::newRow("trend") << 0 << true << true << false << false;
    QTest::newRow("fib") << 3 << false << true << false << true;
    QTest::newRow("rectangle") << 4 << false << false << true << false;
    QTest::newRow("channel") << 9 << true << true << false << false;
    QTest::newRow("polyline") << 11 << false << false << false << false;
    QTest::newRow("fib circle") << 16 << false << false << false << true;
    QTest::newRow("gann") << 27 << false << true << false << false;
    QTest::newRow("cycle lines") << 30 << true << false << false << false;
    QTest::newRow("price dimension") << 36 << false << false << false << false;
    QTest::newRow("vzone") << 39 << false << false << true << false;
    // A number below the valid range must answer no to every option.
    QTest::newRow("negative") << -1 << false << false << false << false;
}

void tst_drawingfactory::toolOptions()
{
    using namespace drawingobjects;
    QFETCH(int, type);
    // QTEST compares the result with the named column of the current row.
    QTEST(supportsExtendLeft(type), "left");
    QTEST(supportsExtendRight(type), "right");
    QTEST(supportsFill(type), "fill");
    QTEST(supportsLevels(type), "levels");
    // Holds for each row above, the negative number included; type 8 is checked separately as the
    // positive case.
    QCOMPARE(isSymbolMarkerTool(type), false);
    QVERIFY(isSymbolMarkerTool(8));
}

QTEST_MAIN(tst_drawingfactory)
#include "tst_drawingfactory.moc"
