/*
 * Checks the items that decorate a chart pane: markers placed by bar index or by time, the
 * selection set, price lines, the pane title, weak item pointers, data tip rows and the flat
 * splitter. Each test builds its own plot and items, so no state passes from one test to the next.
 * Time tests start from hourlyBars, whose regular spacing makes every expected index plain
 * arithmetic, and repaint tests count replots through CountingPlot. Items created with new belong
 * to the plot once attached, and the plot deletes them with itself unless a test deletes them
 * first.
 */
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSplitter>
#include <QtTest/QTest>

#include <qwt_plot_canvas.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "plot/datatipitem.h"
#include "plot/flatsplitter.h"
#include "plot/horizontallinemarker.h"
#include "plot/panedrawingfactory.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotdisplayname.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/qwtplotitemweakpointer.h"
#include "plot/watermarkplotitem.h"

namespace {

// Times are milliseconds held in doubles, so one bar is 3,600,000 units wide.
constexpr double kHour = 3600000.0;
constexpr double kStart = 1514764800000.0; // 2018-01-01 00:00 UTC

// n hourly bars from start.
QSharedPointer<TACandles> hourlyBars(int n, double start = kStart)
{
    // All four prices of bar i are 1.0 + i. Passing a start before kStart gives bars that can be
    // merged in front of an existing series, as markerFollowsSeries does.
    auto candles = QSharedPointer<TACandles>::create();
    for (int i = 0; i < n; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.0 + i;
        bar.timestamp = start + i * kHour;
        candles->append(bar);
    }
    return candles;
}

// With auto replot on, an item change reaches the virtual replot, so the counter shows whether a
// setter caused a repaint. Attaching an item can also replot, hence the tests reset the counter
// after attach.
class CountingPlot : public QwtPlot
{
public:
    int replots = 0;
    void replot() override
    {
        ++replots;
        QwtPlot::replot();
    }
};

} // namespace

class tst_panefurniture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemTypes();
    void markerMapsTimes_data();
    void markerMapsTimes();
    void markerFollowsSeries();
    void markerWithoutSeries();
    void markerSelection_data();
    void markerSelection();
    void selectionSetForgetsMarkers();
    void markerMap();
    void hLineMarkerFromFactory();
    void horizontalLineMarker();
    void displayName();
    void weakPointer();
    void itemPointer();
    void dataTipItem();
    void flatSplitter();
};

void tst_panefurniture::itemTypes()
{
    QCOMPARE(PlotMarker().rtti(), 1101);
    QCOMPARE(TradePlotMarker(QSharedPointer<TACandles>()).rtti(), 1101);
    QCOMPARE(WatermarkPlotItem().rtti(), 1104);
    // This line keeps Qwt's generic type, so code that picks out markers by 1101 does not find it,
    // although its name suggests a marker.
    QCOMPARE(HorizontalLineMarker().rtti(), int(QwtPlotItem::Rtti_PlotItem));
    const int numbers[] = {PlotItemType::Levels, PlotItemType::Drawing, PlotItemType::Marker,
                           PlotItemType::Curve, PlotItemType::TradingCurve, PlotItemType::Watermark,
                           PlotItemType::TextLabel, PlotItemType::Shape};
    // The values are spelled out as literals, so renumbering or reordering the enum fails here
    // even if the code still agrees with itself.
    QCOMPARE(QVector<int>(std::begin(numbers), std::end(numbers)),
             QVector<int>({1000, 1100, 1101, 1102, 1103, 1104, 1105, 1106}));
}

void tst_panefurniture::markerMapsTimes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("argument");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("time");

    // Ten hourly bars: bar i opens at kStart + i hours.
    QTest::newRow("x rounds down") << "setXValue" << 3.4 << 3.4 << kStart + 3 * kHour;
    // x keeps its fraction while the time snaps to the nearest bar: 3.6 stays 3.6, but the time is
    // that of bar 4.
    QTest::newRow("x rounds up") << "setValue" << 3.6 << 3.6 << kStart + 4 * kHour;
    // The last bar has index 9. Beyond either end the one-hour spacing is carried on, so index 12
    // means kStart + 12 hours and index -2 means kStart - 2 hours.
    QTest::newRow("x beyond the last bar") << "setXValue" << 12.0 << 12.0 << kStart + 12 * kHour;
    QTest::newRow("x before the first bar") << "setValue" << -2.0 << -2.0 << kStart - 2 * kHour;
    QTest::newRow("time of a bar") << "setTime" << kStart + 5 * kHour << 5.0 << kStart + 5 * kHour;
    // Here the time is kept exactly and x is rounded up to a whole bar: 5.5 hours gives x 6, while
    // time() still returns 5.5 hours.
    QTest::newRow("time inside a bar gives the later bar")
        << "setTime" << kStart + 5.5 * kHour << 6.0 << kStart + 5.5 * kHour;
    QTest::newRow("time after the series") << "setTime" << kStart + 14 * kHour << 14.0 << kStart + 14 * kHour;
    QTest::newRow("time before the series") << "setTime" << kStart - 3 * kHour << -3.0 << kStart - 3 * kHour;
}

void tst_panefurniture::markerMapsTimes()
{
    QFETCH(QString, call);
    QFETCH(double, argument);
    QFETCH(double, x);
    QFETCH(double, time);

    PlotMarker marker(hourlyBars(10));
    // y is set first because setXValue and setTime take no y; the later check proves that they
    // leave it alone.
    marker.setYValue(1.5);
    if (call == QLatin1String("setXValue"))
        marker.setXValue(argument);
    else if (call == QLatin1String("setValue"))
        marker.setValue(argument, 1.5);
    else
        marker.setTime(argument);
    QCOMPARE(marker.xValue(), x);
    QCOMPARE(marker.yValue(), 1.5);
    QCOMPARE(marker.time(), time);
}

void tst_panefurniture::markerFollowsSeries()
{
    QTAChartPlot pane;
    auto candles = hourlyBars(10);
    pane.setCandles(candles);
    auto *marker = new PlotMarker(candles);
    marker->setTime(kStart + 5 * kHour);
    marker->attach(&pane);
    auto *unbound = new PlotMarker; // a price line: no series, no time
    unbound->setXValue(2.0);
    unbound->attach(&pane);
    QCOMPARE(marker->xValue(), 5.0);

    // Three older bars arrive in front: the marker stays on its bar.
    candles->merge(*hourlyBars(3, kStart - 3 * kHour));
    // The older bars do not overlap the ten present, so 10 + 3 = 13 and each old index grows by 3.
    QCOMPARE(candles->size(), 13);
    // The merge changed the series in place. The marker's position is checked after this call,
    // where index 5 becomes 8 and the marker without a series stays at 2.
    pane.invalidateIndexCache();
    QCOMPARE(marker->xValue(), 8.0);
    QCOMPARE(unbound->xValue(), 2.0);

    // The chart reloads into a new series object that starts later.
    auto reloaded = hourlyBars(10, kStart + 2 * kHour);
    pane.setCandles(reloaded);
    pane.invalidateIndexCache();
    // The marker must switch to the new series object too, not just move. Its time is 5 hours
    // after kStart and the new series starts at 2 hours, so x is 5 - 2 = 3.
    QCOMPARE(marker->candles(), reloaded);
    QCOMPARE(marker->xValue(), 3.0);

    // A series that can no longer place the time leaves the marker where it is.
    reloaded->clear();
    marker->updatePosition();
    QCOMPARE(marker->xValue(), 3.0);
    QCOMPARE(marker->time(), kStart + 5 * kHour);

    // Items added as drawings are placed from their time at once.
    auto *added = new PlotMarker(candles);
    added->setTime(kStart);
    // candles now begins three hours before kStart, so the bar at kStart has index 3.
    QCOMPARE(added->xValue(), 3.0);
    // Two more bars, at -5 and -4 hours, push kStart from index 3 to 5. There is no
    // invalidateIndexCache before the final check.
    candles->merge(*hourlyBars(2, kStart - 5 * kHour));
    added->attach(&pane);
    pane.setCandles(candles);
    pane.addDrawing(added);
    QCOMPARE(added->xValue(), 5.0);
}

void tst_panefurniture::markerWithoutSeries()
{
    PlotMarker marker;
    marker.setValue(QPointF(4.0, 2.0));
    marker.setXValue(6.0);
    // Without a series there are no bar times to look up, so setting x leaves the time at 0. In
    // the other direction setTime stores the time but cannot move x.
    QCOMPARE(marker.time(), 0.0);
    marker.setTime(kStart);
    QCOMPARE(marker.xValue(), 6.0);
    QCOMPARE(marker.time(), kStart);

    // A bound marker without a time keeps x on updatePosition.
    PlotMarker bound(hourlyBars(10));
    bound.setTime(0.0);
    // QwtPlotMarker::setXValue is not virtual, so the call through the base reference moves x
    // without giving the marker a bar time. Calling it on bound directly would set a time and
    // defeat the case.
    QwtPlotMarker &base = bound;
    base.setXValue(7.0);
    bound.updatePosition();
    QCOMPARE(bound.xValue(), 7.0);
}

void tst_panefurniture::markerSelection_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("selected");

    QTest::newRow("selectable") << int(PlotMarker::Selectable) << true << true;
    QTest::newRow("selectable and movable") << int(PlotMarker::Selectable | PlotMarker::Movable) << true << true;
    QTest::newRow("not selectable") << int(PlotMarker::Movable) << true << false;
    QTest::newRow("hidden") << int(PlotMarker::Selectable) << false << false;
}

void tst_panefurniture::markerSelection()
{
    QFETCH(int, flags);
    QFETCH(bool, visible);
    QFETCH(bool, selected);

    QTAChartPlot pane;
    PanePlotItemEditor *editor = pane.plotItemEditor();
    QSignalSpy changed(editor, &PanePlotItemEditor::selectionChanged);
    auto *marker = new PlotMarker;
    // The flags travel as an int because a row may combine several bits; one call turns them all
    // on.
    marker->setFlag(flags, true);
    marker->setVisible(visible);
    marker->attach(&pane);

    marker->setSelected(true);
    QCOMPARE(marker->isSelected(), selected);
    QCOMPARE(editor->isSelected(marker), selected);
    QCOMPARE(changed.count(), selected ? 1 : 0);
    // Selecting an item that is already selected must not announce a change again.
    marker->setSelected(true);
    QCOMPARE(changed.count(), selected ? 1 : 0);

    // Hiding deselects.
    marker->setVisible(false);
    QVERIFY(!marker->isSelected());
    QVERIFY(!editor->hasSelection());
    // The selected rows see one signal for selecting and one for hiding. In the other rows nothing
    // was ever selected, so hiding stays silent.
    QCOMPARE(changed.count(), selected ? 2 : 0);
}

void tst_panefurniture::selectionSetForgetsMarkers()
{
    QTAChartPlot pane;
    PanePlotItemEditor *editor = pane.plotItemEditor();
    QSignalSpy changed(editor, &PanePlotItemEditor::selectionChanged);
    QList<PlotMarker *> markers;
    for (int i = 0; i < 3; ++i) {
        auto *marker = new PlotMarker;
        marker->setFlag(PlotMarker::Selectable, true);
        marker->attach(&pane);
        markers << marker;
    }

    // A batch announces its changes once.
    editor->beginBatch();
    for (PlotMarker *marker : qAsConst(markers))
        marker->setSelected(true);
    QCOMPARE(changed.count(), 0);
    editor->endBatch();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(editor->selectedItems().size(), 3);

    // A deleted marker leaves the selection set.
    delete markers.takeFirst();
    QCOMPARE(editor->selectedItems().size(), 2);
    // The entry must be gone, not merely set to null; the size check alone would not tell which
    // two entries remain.
    QVERIFY(!editor->selectedItems().contains(nullptr));

    // So does one removed from the pane (detached first, then deleted).
    PlotMarker *listed = markers.takeFirst();
    pane.addDrawing(listed);
    pane.removeDrawing(listed, true);
    QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>({markers.first()}));

    // Painting the selection over a pane with selected markers.
    pane.resize(300, 200);
    QImage image(300, 200, QImage::Format_ARGB32);
    // The last marker is still selected here. No pixels are compared: the step only requires that
    // rendering completes.
    pane.render(&image);
}

void tst_panefurniture::markerMap()
{
    PlotMarker marker;
    marker.setChartSymbol(QStringLiteral("BTC/USD"));
    const QVariantMap map = marker.toMap();
    // The whole map is compared, so any additional key that toMap writes fails this test.
    QCOMPARE(map, QVariantMap({{QStringLiteral("chartSymbol"), QStringLiteral("BTC/USD")}}));

    PlotMarker restored;
    restored.setChartSymbol(QStringLiteral("old"));
    restored.fromMap(map);
    QCOMPARE(restored.chartSymbol(), QStringLiteral("BTC/USD"));
    // A missing key clears the symbol instead of keeping the previous one.
    restored.fromMap(QVariantMap());
    QCOMPARE(restored.chartSymbol(), QString());
}

void tst_panefurniture::hLineMarkerFromFactory()
{
    QTAChartPlot pane;
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    // The right axis has to carry its 0 to 10 scale before the marker is made, because the
    // expected label text comes from that axis.
    pane.updateAxes();
    // An empty name makes the label show the formatted value, whereas a name such as "Stop"
    // replaces it. The translucent pen checks that the label background drops the alpha.
    PlotMarker *marker = pane.drawingFactory()->createHLineMarker(1.5, QPen(QColor(200, 0, 0, 80)), QString());

    QCOMPARE(marker->plot(), &pane);
    QCOMPARE(marker->rtti(), 1101);
    QCOMPARE(marker->drawingTool(), 2);
    QCOMPARE(marker->flags(), PlotMarker::Movable | PlotMarker::Selectable);
    QCOMPARE(marker->lineStyle(), QwtPlotMarker::HLine);
    QCOMPARE(marker->yAxis(), int(QwtPlot::yRight));
    QCOMPARE(marker->yValue(), 1.5);
    QCOMPARE(marker->labelAlignment(), Qt::AlignLeft | Qt::AlignBottom);
    const QwtText label = marker->label();
    QCOMPARE(label.text(), pane.axisScaleDraw(QwtPlot::yRight)->label(1.5).text());
    QCOMPARE(label.font().pointSize(), 8);
    QCOMPARE(label.backgroundBrush().color(), QColor(200, 0, 0)); // opaque
    QCOMPARE(label.borderPen().width(), 4);
    QCOMPARE(label.color(), QColor(Qt::white));

    PlotMarker *named = pane.drawingFactory()->createHLineMarker(2.0, QPen(QColor("#e7e7e7")), QStringLiteral("Stop"));
    QCOMPARE(named->label().text(), QStringLiteral("Stop"));
    // The label text contrasts with the pen colour: white on the dark red above, black on this
    // light grey.
    QCOMPARE(named->label().color(), QColor(Qt::black));
}

void tst_panefurniture::horizontalLineMarker()
{
    CountingPlot plot;
    plot.setAutoReplot(true);
    auto *line = new HorizontalLineMarker;
    line->attach(&plot);
    plot.replots = 0;
    line->setValue(0.0); // unchanged: no repaint
    QCOMPARE(plot.replots, 0);
    line->setValue(4.0);
    QCOMPARE(plot.replots, 1);

    // One line across the canvas at the value.
    line->setPen(QPen(Qt::red, 1));
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QwtScaleMap xMap, yMap;
    xMap.setPaintInterval(0, 100);
    yMap.setScaleInterval(0, 10);
    // The y map is inverted because pixels grow downwards: 0 lies at 50 and 10 at 0, five pixels
    // per unit. Value 4 therefore falls on 50 - 4 * 5 = 30, and row 25 would be value 5.
    yMap.setPaintInterval(50, 0);
    QPainter painter(&image);
    line->draw(&painter, xMap, yMap, QRectF(0, 0, 100, 50));
    // Painting must end before the pixels are read back.
    painter.end();
    QCOMPARE(QColor(image.pixel(50, 30)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(50, 25)), QColor(Qt::white));
}

void tst_panefurniture::displayName()
{
    QTAChartPlot pane;
    PlotDisplayName *title = pane.displayNameItem();
    QCOMPARE(title->z(), 91.0);
    QVERIFY(title->testRenderHint(QwtPlotItem::RenderAntialiased));

    pane.setDisplayName(QStringLiteral("Moving averages"), true);
    QCOMPARE(title->text().text(), QStringLiteral("Moving averages"));
    // The capitals come from the font alone; the stored text keeps its mixed case.
    QCOMPARE(title->text().font().capitalization(), QFont::AllUppercase);
    QCOMPARE(title->text().font().pointSize(), 12);

    title->setVisible(true);
    // For the title, visibility and attachment go together: showing it puts it on the pane and
    // hiding it takes it off.
    QCOMPARE(title->plot(), &pane);
    title->setVisible(false);
    QVERIFY(!title->plot());

    CountingPlot counter;
    counter.setAutoReplot(true);
    // The item lives on the stack and is declared after the plot, so it is destroyed first. In the
    // reverse order the plot would try to delete a stack object.
    PlotDisplayName item(&counter);
    item.attach(&counter);
    counter.replots = 0;
    item.setBrush(QColor("#e7e7e7"));
    QCOMPARE(item.textColor(), QColor(Qt::black));
    QCOMPARE(item.text().borderPen().width(), 10);
    QCOMPARE(item.text().backgroundBrush(), QBrush(QColor("#e7e7e7")));
    // How many repaints the first brush causes is left open; the count is only remembered so that
    // the repeated call can be shown to add none.
    const int replots = counter.replots;
    QVERIFY(replots > 0);
    item.setBrush(QColor("#e7e7e7")); // the same brush changes nothing
    QCOMPARE(counter.replots, replots);
    item.setBrush(QColor("#535353"));
    QCOMPARE(item.textColor(), QColor(Qt::white));
    item.detach();
}

void tst_panefurniture::weakPointer()
{
    QwtPlot plot;
    auto *item = new PlotMarker;
    // The pointer is made before the item is on a plot, so it starts null. It also stays silent
    // when the item is later attached and deleted, as the last spy count shows.
    QwtPlotItemWeakPointer unattached(item);
    QSignalSpy unattachedSpy(&unattached, &QwtPlotItemWeakPointer::detached);
    QVERIFY(unattached.isNull());

    item->attach(&plot);
    QwtPlotItemWeakPointer watching(item);
    QSignalSpy detached(&watching, &QwtPlotItemWeakPointer::detached);
    QCOMPARE(watching.data(), item);
    // The item's destructor takes it off the plot, so the plot does not delete it a second time.
    delete item;
    QVERIFY(watching.isNull());
    QCOMPARE(detached.count(), 1);
    QCOMPARE(unattachedSpy.count(), 0);
    // metaObject names the nearest class with Q_OBJECT, so dropping the macro would report the
    // base class here.
    QCOMPARE(QString::fromLatin1(watching.metaObject()->className()), QStringLiteral("QwtPlotItemWeakPointer"));
}

void tst_panefurniture::itemPointer()
{
    QwtPlotItemPointer empty;
    QVERIFY(empty.isNull());

    // The plot is on the heap so that the test can choose the moment of its deletion.
    auto *plot = new QwtPlot;
    auto *item = new PlotMarker;
    QwtPlotItemPointer notOnPlot(plot, item);
    QVERIFY(notOnPlot.isNull());

    item->attach(plot);
    QwtPlotItemPointer pointer(plot, item);
    const QwtPlotItemPointer copy = pointer;
    QCOMPARE(copy.data(), item);
    item->detach();
    // Detaching is enough to make the pointer and its copy null, even though the item still
    // exists.
    QVERIFY(pointer.isNull());
    QVERIFY(copy.isNull());

    item->attach(plot);
    QwtPlotItemPointer again(plot, item);
    delete plot; // deletes the item
    QVERIFY(again.isNull());
}

void tst_panefurniture::dataTipItem()
{
    DataTipItem row;
    QCOMPARE(row.value(), 0.0);
    QVERIFY(!row.isValueSet());
    QVERIFY(!row.isColorSet());
    QVERIFY(!row.isNameSet());
    // Zero equals the default value, so isValueSet has to record that the setter was called rather
    // than compare with 0.
    row.setValue(0.0);
    row.setColor(Qt::red);
    row.setName(QStringLiteral("Close"));
    row.setDigits(5);
    QVERIFY(row.isValueSet());
    QVERIFY(row.isColorSet());
    QVERIFY(row.isNameSet());
    QCOMPARE(row.digits(), 5);
    QCOMPARE(row.color(), QColor(Qt::red));
}

void tst_panefurniture::flatSplitter()
{
    FlatSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    QPalette palette = splitter.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    splitter.setPalette(palette);
    splitter.resize(100, 200);
    // Handle 1 is the one between the two widgets; Qt keeps handle 0 hidden.
    QSplitterHandle *handle = splitter.handle(1);
    QCOMPARE(QString::fromLatin1(handle->metaObject()->className()), QStringLiteral("FlatSplitterHandle"));
    QCOMPARE(QString::fromLatin1(splitter.metaObject()->className()), QStringLiteral("FlatSplitter"));
    QCOMPARE(handle->orientation(), Qt::Vertical);
    const QImage image = handle->grab().toImage();
    QVERIFY(!image.isNull());
    // The centre of the handle shows the palette's window colour, where a style-drawn grip would
    // be likely to appear.
    QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(10, 20, 30));
}

// The tests create widgets, which need a full QApplication; a guiless main would not provide one.
QTEST_MAIN(tst_panefurniture)
#include "tst_panefurniture.moc"
