// The base of the chart overlays: the chart's symbol, the reset on a symbol or interval
// change, the two kinds of item it makes and the rounding of dragged prices.

#include <QtTest>

#include <cmath>
#include <limits>

#include "chart/qtachartchart.h"
#include "drawings/trend.h"
#include "overlayrig.h"
#include "plot/candleplot.h"
#include "plot/plotitemtypes.h"
#include "studies/overlays/indicatorplot2.h"

using overlaytest::OverlayRig;
using streamtest::kBase;
using streamtest::kM5;

namespace {

// The least an overlay has to be: a key and a calculate that counts its runs and draws one
// line and one trend line.
class CountingOverlay : public IndicatorPlot2
{
public:
    // The key is set in this body, when the object is already a CountingOverlay, so virtual calls
    // made from initOverlay() reach the overrides here.
    explicit CountingOverlay(QTAChartChart *chart)
        : IndicatorPlot2(chart)
    {
        initOverlay(QStringLiteral("Counting"));
    }
    QString indicatorName() const override { return QStringLiteral("Counting"); }
    void calculate() override
    {
        // Counted before the early return, so runs that draw nothing are included.
        ++runs;
        // Items stay between runs, and without this check each further run would add another pair.
        // Once a reset has emptied the list, the next run draws again.
        if (!indicatorPlotItems().isEmpty())
            return;
        addLineMarker(101.0, QStringLiteral("line"), QPen(Qt::yellow), QFont());
        // The x values are times in milliseconds, not bar numbers; the trend line turns them into
        // bar positions.
        addTrendLine(QPointF(kBase, 100.0), QPointF(kBase + 10 * kM5, 110.0), QPen(Qt::green));
    }
    int runs = 0;
};

} // namespace

// QtTest pairs roundedPrice() with roundedPrice_data() by name and runs it once for each row of
// the table.
class tst_overlaybase : public QObject
{
    Q_OBJECT

private slots:
    void overlayIsBuiltInAndFollowsTheChart();
    void itemsCannotBePickedUp();
    void labelLook();
    void disabledOverlayDoesNotCalculate();
    void symbolOrIntervalChangeDropsItems();
    void minimumMoveFollowsTheAttributes();
    void roundedPrice_data();
    void roundedPrice();
};

void tst_overlaybase::overlayIsBuiltInAndFollowsTheChart()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    auto *overlay = new CountingOverlay(r.chart.get());
    // The chart is the parent and deletes the overlay, so the test does not.
    QCOMPARE(overlay->parent(), r.chart.get());
    QCOMPARE(overlay->symbol(), streamtest::kSymbol);
    QCOMPARE(overlay->indicatorType(), QStringLiteral("b"));
    QVERIFY(overlay->testFlag(IndicatorPlot::Overlay));
    QVERIFY(overlay->parameters().isEmpty());

    r.chart->addOverlayIndicator(overlay);
    streamtest::spin();
    QVERIFY(overlay->runs > 0);
    // Both items are on the price pane, none on the overlay's hidden widget.
    QCOMPARE(OverlayRig::shown(overlay, r.chart->pricePlot()).size(), 2);
}

void tst_overlaybase::itemsCannotBePickedUp()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    auto *overlay = new CountingOverlay(r.chart.get());
    // Called directly, without adding the overlay to the chart: the items are listed in the order
    // they were made, the line at 0 and the trend line at 1.
    overlay->calculate();

    const auto items = overlay->indicatorPlotItems();
    QCOMPARE(items.size(), 2);
    auto marker = items.at(0).dynamicCast<TradePlotMarker>();
    QVERIFY(marker);
    QCOMPARE(marker->lineStyle(), QwtPlotMarker::HLine);
    QCOMPARE(marker->yAxis(), int(QwtPlot::yRight));
    // A horizontal line is placed by its y value alone; x stays at 0.
    QCOMPARE(marker->yValue(), 101.0);
    QCOMPARE(marker->xValue(), 0.0);
    QCOMPARE(marker->labelAlignment(), Qt::AlignLeft | Qt::AlignBottom);
    QCOMPARE(marker->flags(), 0);
    QVERIFY(!marker->contextMenuHandler());
    QVERIFY(!marker->dragFinishedHandler());

    auto trend = items.at(1).dynamicCast<drawingobjects::Trend>();
    QVERIFY(trend);
    // The trend line is tested just for these two flags, while the marker above must have none at
    // all.
    QCOMPARE(trend->flags() & (PaneItem::Movable | PaneItem::Selectable), 0);
    QCOMPARE(trend->drawingOptions(), 0); // no extension to either side
    QCOMPARE(trend->yAxis(), int(QwtPlot::yRight));
    QCOMPARE(trend->pen().color(), QColor(Qt::green));
    const QVector<drawingobjects::DrawingHandle> handles = trend->handles();
    QCOMPARE(handles.at(0).time, double(kBase));
    // The first bar starts at kBase, so the ends at kBase and kBase + 10 * kM5 fall on bars 0 and
    // 10.
    QCOMPARE(handles.at(0).barIndex, 0.0);
    QCOMPARE(handles.at(1).barIndex, 10.0);
    QCOMPARE(handles.at(1).value, 110.0);
}

void tst_overlaybase::labelLook()
{
    QFont font;
    font.setPointSize(8);
    const QwtText yellow = IndicatorPlot2::labelText(QStringLiteral("T1"), QPen(QColor(255, 255, 0), 2), font);
    QCOMPARE(yellow.text(), QStringLiteral("T1"));
    QCOMPARE(yellow.font().pointSize(), 8);
    QCOMPARE(yellow.backgroundBrush(), QBrush(QColor(255, 255, 0)));
    // The border is twice as wide as the pen: 2 becomes 4.
    QCOMPARE(yellow.borderPen().widthF(), 4.0);
    QCOMPARE(yellow.borderPen().color(), QColor(255, 255, 0));
    QCOMPARE(yellow.borderPen().capStyle(), Qt::SquareCap);
    QCOMPARE(yellow.borderPen().joinStyle(), Qt::MiterJoin);
    // The text colour is chosen for contrast with the background: black on bright yellow, white on
    // red. The grey of 186 below still belongs to the white side.
    QCOMPARE(yellow.color(), QColor(Qt::black));
    QCOMPARE(IndicatorPlot2::labelText(QString(), QPen(QColor(186, 186, 186)), font).color(), QColor(Qt::white));
    QCOMPARE(IndicatorPlot2::labelText(QString(), QPen(QColor(255, 0, 0)), font).color(), QColor(Qt::white));
}

void tst_overlaybase::disabledOverlayDoesNotCalculate()
{
    OverlayRig r;
    CountingOverlay overlay(r.chart.get());
    overlay.setEnabled(false);
    // The result is true whether or not the overlay is enabled, so the run count is what tells the
    // two cases apart.
    QVERIFY(overlay.updateAll());
    QCOMPARE(overlay.runs, 0);
    overlay.setEnabled(true);
    QVERIFY(overlay.updateAll());
    QCOMPARE(overlay.runs, 1);
}

void tst_overlaybase::symbolOrIntervalChangeDropsItems()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    auto *overlay = new CountingOverlay(r.chart.get());
    r.chart->addOverlayIndicator(overlay);
    streamtest::spin();
    QCOMPARE(OverlayRig::shown(overlay, r.chart->pricePlot()).size(), 2);

    // The items go at once, before any bars of the new interval arrive.
    r.chart->setInterval(QStringLiteral("m15"));
    // Checked before any answer is given, as bars of the old interval would place the items
    // wrongly on the new one.
    QVERIFY(overlay->indicatorPlotItems().isEmpty());
    // Asks the pane itself, since an emptied list would not prove that the marker has left the
    // plot.
    QVERIFY(r.chart->pricePlot()->itemList(PlotItemType::Marker).isEmpty());
    // The new bars are 3 * kM5 = 15 minutes apart. Their arrival makes the overlay calculate, and
    // the emptied list lets it draw its pair again.
    QVERIFY(r.answer(streamtest::makeBars(kBase, 40, 3 * kM5)));
    QCOMPARE(OverlayRig::shown(overlay, r.chart->pricePlot()).size(), 2);

    r.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), r.rig.feed.feed()));
    QCOMPARE(overlay->symbol(), QStringLiteral("ETH-USD"));
    QVERIFY(overlay->indicatorPlotItems().isEmpty());
}

void tst_overlaybase::minimumMoveFollowsTheAttributes()
{
    OverlayRig before;
    CountingOverlay fresh(before.chart.get());
    // Before anything is loaded the chart has no attributes of a symbol, and the step falls back
    // to 1.
    QCOMPARE(fresh.minimumMove(), 1.0);

    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 10)));
    CountingOverlay overlay(r.chart.get());
    QCOMPARE(overlay.minimumMove(), 0.0001);
}

void tst_overlaybase::roundedPrice_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("move");
    // Tells whether a price comes back at all; where it is false, the expected value is a filler
    // that is not compared.
    QTest::addColumn<bool>("sent");
    QTest::addColumn<double>("expected");

    // 1.23456789 / 0.0001 is 12345.6789, which rounds to 12346 steps and so to 1.2346; in the next
    // row 12345.4 steps go down to 12345.
    QTest::newRow("to the nearest step") << 1.23456789 << 0.0001 << true << 1.2346;
    QTest::newRow("down") << 1.23454 << 0.0001 << true << 1.2345;
    // Rounding half to even would give 2 here and -2 in the next row.
    QTest::newRow("half away from zero") << 2.5 << 1.0 << true << 3.0;
    QTest::newRow("negative half away from zero") << -2.5 << 1.0 << true << -3.0;
    // A step that is zero, negative, NaN or infinite cannot be rounded to, so in these four rows
    // the price passes unchanged.
    QTest::newRow("move 0 keeps the price") << 1.23456789 << 0.0 << true << 1.23456789;
    QTest::newRow("negative move keeps the price") << 1.23456789 << -0.01 << true << 1.23456789;
    QTest::newRow("NaN move keeps the price") << 1.5 << nan << true << 1.5;
    QTest::newRow("infinite move keeps the price") << 1.5 << inf << true << 1.5;
    QTest::newRow("NaN price is not sent") << nan << 0.0001 << false << 0.0;
    QTest::newRow("infinite price is not sent") << inf << 0.0001 << false << 0.0;
    // Both inputs are finite, but their quotient would be 1e608, beyond the double range of about
    // 1.8e308. Checking the inputs alone would let an infinite price through.
    QTest::newRow("overflowing quotient is not sent") << 1e308 << 1e-300 << false << 0.0;
}

void tst_overlaybase::roundedPrice()
{
    QFETCH(double, price);
    QFETCH(double, move);
    QFETCH(bool, sent);
    QFETCH(double, expected);
    const std::optional<double> rounded = IndicatorPlot2::roundedPrice(price, move);
    QCOMPARE(rounded.has_value(), sent);
    // An empty optional must not be dereferenced, so the value is compared just for the rows that
    // return one.
    if (sent)
        QCOMPARE(*rounded, expected);
}

QTEST_MAIN(tst_overlaybase)
#include "tst_overlaybase.moc"
