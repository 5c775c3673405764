/*
 * Checks a QTAChartPlot pane from outside: its defaults, the order of its meta-object, chart
 * actions, properties, input handling, drawings list and axis labels. No plot is shared between
 * test functions, and the table-driven ones fetch their rows from the _data function of the same
 * name. Small subclasses count or record the virtual calls a pane makes, so a test can see that a
 * hook ran and how often. User input is imitated by sending events straight to the canvas or axis
 * widget, and helper activity by emitting the helper's signal by hand. Tests that convert between
 * pixels and scale values call showPane() first, because the conversion needs a laid-out canvas
 * and a known scale.
 */
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/crosshairplotpicker.h"
#include "plot/measureplotpicker.h"
#include "plot/panedrawingeditor.h"
#include "plot/panedrawingfactory.h"
#include "plot/paneitem.h"
#include "plot/paneitemhoverer.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotdisplayname.h"
#include "plot/plotdraftingscale.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmagnifier.h"
#include "plot/plotmarker.h"
#include "plot/plotpanner.h"
#include "plot/plotpicker.h"
#include "plot/qtachartplot.h"
#include "plot/scaledraw.h"
#include "plot/timescaledraw.h"
#include "plot/watermarkplotitem.h"

namespace {

// A plot that counts its redraws.
class CountingPlot : public QwtPlot
{
public:
    // replot() is virtual in QwtPlot, so redraws that the plot starts itself while auto-replot is
    // on are counted along with direct calls.
    int replots = 0;
    void replot() override
    {
        ++replots;
        QwtPlot::replot();
    }
};

// A pane whose subclass hooks are observable.
class TestPane : public QTAChartPlot
{
public:
    // Counts calls only: the override below does not call the base, so the scale stays where it
    // was. The "end" row of paging_data() relies on this.
    int scrolls = 0;
    // The pane makes this call through the event loop after a paging key, so paging() reads 0
    // right after the key and 1 a little later.
    int fits = 0;
    void scrollToEnd() override { ++scrolls; }
    void updateYAxisScaleToVisibleSamples() override { ++fits; }
};

// Stands in for an item of the drawing tools, which live above this library: it answers
// the pane's virtuals as a drawing does and counts the calls. It covers bars 10 to 30 and
// values 2 to 4.
class DrawingLikeItem : public QwtPlotItem, public PaneItem
{
public:
    // With claimsSymbol false the item still carries a symbol but denies belonging to it, which is
    // how removeDrawingsOfSymbol() gets an item that has to survive the removal.
    explicit DrawingLikeItem(const QString &symbol = QString(), bool claimsSymbol = true)
        : symbol(symbol)
        , claimsSymbol(claimsSymbol)
    {
    }
    // This is what itemList(PlotItemType::Drawing) selects by, so these items can be listed apart
    // from PlotMarker items.
    int rtti() const override { return PlotItemType::Drawing; }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    // QRectF takes position and size, not two corners: x runs from 10 to 10 + 20 = 30 and y from 2
    // to 2 + 2 = 4, in scale values.
    QRectF boundingRect() const override { return QRectF(10, 2, 20, 2); }

    int flags() const override { return itemFlags; }
    bool isSelected() const override { return selected; }
    // The change is reported to the editor of the pane the item is attached to, since the editor
    // keeps its own selection. Without a plot the cast yields null and just the flag changes. The
    // call is reported even when the flag already had that value.
    void setSelected(bool on) override
    {
        selected = on;
        if (auto *pane = qobject_cast<QTAChartPlot *>(plot()))
            pane->plotItemEditor()->itemSelectionChanged(this, on);
    }
    // pos is in canvas pixels, so the rectangle is mapped from scale values to pixels before the
    // comparison. normalized() keeps contains() independent of the direction in which an axis
    // runs.
    bool hitTest(const QPointF &pos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override
    {
        ++hitTests;
        return QwtScaleMap::transform(xMap, yMap, boundingRect()).normalized().contains(pos);
    }
    // paintedHovered latches: once a call comes in hovered form it stays true, so a single check
    // at the end covers all paints before it.
    void drawSelection(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &,
                       bool hovered) const override
    {
        ++selectionPaints;
        paintedHovered = paintedHovered || hovered;
    }
    // Keeps the shared pointer itself, so a test can compare which series was handed over and not
    // just that a call came.
    void syncToSamples(const QSharedPointer<TACandles> &candles) override
    {
        ++syncs;
        syncedTo = candles;
    }
    bool belongsToSymbol(const QString &s) const override { return claimsSymbol && s == symbol; }

    QString symbol;
    bool claimsSymbol;
    // Movable by default, which the pane requires before it hit-tests an item;
    // paneCallsItemVirtuals() takes the flag away from one item to show this.
    int itemFlags = PaneItem::Movable | PaneItem::Selectable;
    bool selected = false;
    // Mutable because the virtuals that count into these fields are const.
    mutable int hitTests = 0;
    mutable int selectionPaints = 0;
    mutable bool paintedHovered = false;
    int syncs = 0;
    QSharedPointer<TACandles> syncedTo;
};

// A hover highlighter that records what the pane passes on.
class RecordingHoverer : public PaneItemHoverer
{
public:
    using PaneItemHoverer::PaneItemHoverer;
    // Calls are kept in the order they arrive, with true for attaching and false for detaching.
    // The base is not called.
    void onItemAttached(QwtPlotItem *item, bool on) override { attached.append(qMakePair(item, on)); }
    // The pointers can outlive their items, as with a marker deleted after it was detached.
    // Compare them, but do not dereference them.
    QList<QPair<QwtPlotItem *, bool>> attached;
};

// Reads the button from the picker's pattern table, because a chart action moves measuring between
// the left and the middle button there. MouseSelect1 is the index of the entry that the action
// changes.
Qt::MouseButton measureButton(QTAChartPlot &pane)
{
    const QVector<QwtEventPattern::MousePattern> patterns = pane.measurePicker()->mousePattern();
    return patterns.at(QwtEventPattern::MouseSelect1).button;
}

// A pane with both working axes shown and a known scale, laid out on screen.
void showPane(QTAChartPlot &pane)
{
    // A failed QVERIFY in this helper returns from the helper alone: the test is marked as failed,
    // but the calling function carries on.
    pane.setAutoReplot(true); // as the price and study panes have it
    // QwtPlot shows the left axis by default. The value axis in these tests is the right one, so
    // the two are swapped.
    pane.enableAxis(QwtPlot::yLeft, false);
    pane.enableAxis(QwtPlot::yRight, true);
    pane.setAxisScale(QwtPlot::xBottom, 0, 100);
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    pane.resize(800, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // Showing the window changes the canvas size. replot() updates the axes for that size, so
    // transform() and invTransform() agree with what is on screen from here on.
    pane.replot();
}

// Reads the computed division, not the requested scale. After setAxisScale() without auto-replot,
// updateAxes() has to run before the new bounds appear here.
QPair<double, double> bounds(const QTAChartPlot &pane, int axis)
{
    const QwtScaleDiv &div = pane.axisScaleDiv(axis);
    return qMakePair(div.lowerBound(), div.upperBound());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with the one that
// has its name plus _data, so the two names must change together.
class tst_qtachartplot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsInDrawingToolMode();
    void metaObjectOrder_data();
    void metaObjectOrder();
    void enableChartAction_data();
    void enableChartAction();
    void rubberBand_data();
    void rubberBand();
    void writersNotifyOnlyOnChange_data();
    void writersNotifyOnlyOnChange();
    void chartShiftAmount();
    void axisScaleType();
    void autoReplotGuard_data();
    void autoReplotGuard();
    void showPropertiesAttachItems();
    void cursorReports();
    void wheelOverValueAxis();
    void doubleClickOnValueAxis();
    void valueAxisWidthChange();
    void paging_data();
    void paging();
    void contextMenuOnMarker_data();
    void contextMenuOnMarker();
    void drawingsList();
    void removeDrawingsOfSymbol();
    void paneCallsItemVirtuals();
    void handedInToolsTakeOver();
    void detachedDrawingLeavesList();
    void measuringSuspendsOtherTools();
    void axisMaxMajor();
    void timeLabelsKeepTheirSpacing_data();
    void timeLabelsKeepTheirSpacing();
};

// Checks the properties first, then the helpers and items behind them. Other tests build on these
// defaults: writersNotifyOnlyOnChange() needs values that differ from them, and chartShiftAmount()
// expects the 50.
void tst_qtachartplot::startsInDrawingToolMode()
{
    QTAChartPlot pane;
    QCOMPARE(pane.chartAction(), Orvane::DrawingTool);
    QVERIFY(pane.showGrid());
    QVERIFY(!pane.showSessionBreaks());
    QVERIFY(!pane.showLegend());
    QVERIFY(!pane.showWatermark());
    QVERIFY(pane.ensureLastVisible());
    QVERIFY(pane.autoScale());
    QVERIFY(pane.useMargins());
    QVERIFY(!pane.chartShiftEnabled());
    QCOMPARE(pane.chartShiftAmount(), 50);
    QCOMPARE(pane.defaultChartShift(), 3.0);
    QCOMPARE(pane.chartType(), -1);
    QCOMPARE(pane.displayDigits(), 0);
    QCOMPARE(pane.axisScaleType(), Orvane::Linear);
    QCOMPARE(pane.colorScheme().scheme(), -1);

    // An item whose property is off exists but is not attached, so its plot() is null. The
    // watermark differs: a new pane has no such item at all, and showPropertiesAttachItems() finds
    // one after a text is set.
    QCOMPARE(pane.grid()->plot(), &pane);
    QVERIFY(!pane.sessionBreakGrid()->plot());
    QVERIFY(!pane.legendItem()->plot());
    QVERIFY(!pane.displayNameItem()->plot());
    QVERIFY(!pane.watermarkItem());
    QVERIFY(!pane.draftingScale()->isVisible());
    QVERIFY(pane.magnifier()->isEnabled());
    QVERIFY(!pane.panner()->isEnabled());
    QVERIFY(!pane.zoomer()->isEnabled());
    QVERIFY(!pane.panner()->isAxisEnabled(QwtPlot::yRight)); // auto-scaling owns the value axis
    QVERIFY(pane.picker()->isEnabled());
    QCOMPARE(measureButton(pane), Qt::MiddleButton);
    QVERIFY(!pane.plotItemEditor()->isEnabled());
    QVERIFY(!pane.drawingEditor()->isEnabled());
    // Hover detection is on while the item editor is off. The rows of enableChartAction() never
    // expect this pair, since there the two go on and off together.
    QVERIFY(pane.anchorHighlighter()->isEnabled());
    QCOMPARE(qobject_cast<QFrame *>(pane.canvas())->frameStyle(), int(QFrame::NoFrame));
    QVERIFY(dynamic_cast<TimeScaleDraw *>(pane.axisScaleDraw(QwtPlot::xBottom)));
    QVERIFY(pane.valueScaleDraw());

    // Choosing the starting mode again changes nothing: hover detection stays on.
    pane.enableChartAction(Orvane::DrawingTool);
    // Had the repeated call run the switching again, hover detection could have followed the item
    // editor, which is off. So choosing the current action has to be a no-op.
    QVERIFY(pane.anchorHighlighter()->isEnabled());
}

// Indices count from the first method QTAChartPlot adds itself. Adding, removing or moving a
// signal or slot shifts those after it, so this table has to change along with the class.
// Signatures are in moc's normalized form, without spaces, const or reference signs. A function
// with a default argument takes one entry for each way to call it.
void tst_qtachartplot::metaObjectOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("signature");

    QTest::newRow("0") << 0 << "yAxisWidgetWidthChanged()";
    QTest::newRow("1") << 1 << "showGridChanged(bool)";
    QTest::newRow("8") << 8 << "axisScaleTypeChanged(Orvane::AxisScaleType)";
    QTest::newRow("14") << 14 << "chartShiftAmountChanged(int)";
    QTest::newRow("15") << 15 << "selection(QPointF)";
    QTest::newRow("17") << 17 << "selection(QVector<QPointF>)";
    QTest::newRow("18") << 18 << "cursorLocationChanged(double,double)";
    QTest::newRow("19") << 19 << "removingOverlayIndicator(IndicatorPlot*)";
    QTest::newRow("20") << 20 << "plotItemAdded(QwtPlotItem*)";
    QTest::newRow("21") << 21 << "disableAutoScale(int)";
    QTest::newRow("25") << 25 << "onDisplayDigitsChanged(int)";
    QTest::newRow("26") << 26 << "setAxisScaleType(Orvane::AxisScaleType)";
    QTest::newRow("31") << 31 << "enableChartAction(Orvane::ChartAction)";
    QTest::newRow("34") << 34 << "setIntervalType(cxdata::marketdata::DataIntervalType)";
    QTest::newRow("35") << 35 << "setWatermark(QString,bool)";
    QTest::newRow("36") << 36 << "setWatermark(QString)";
    QTest::newRow("38") << 38 << "updateAxisMaxMajor(int)";
    QTest::newRow("48") << 48 << "setChartShiftAmount(int)";
    QTest::newRow("50") << 50 << "removeAllDrawingToolsForSymbol(QString)";
    QTest::newRow("58") << 58 << "addPlotItem(QSharedPointer<QwtPlotItem>)";
    QTest::newRow("63") << 63 << "scrollToEnd()";
    QTest::newRow("69") << 69 << "onAutoScaleChanged(bool)";
    QTest::newRow("70") << 70 << "onItemAttached(QwtPlotItem*,bool)";
}

// The rows are samples, and the total count closes the gaps between them: a method added after the
// last sampled one would shift no row but would still change the count.
void tst_qtachartplot::metaObjectOrder()
{
    QFETCH(int, index);
    QFETCH(QString, signature);
    const QMetaObject &mo = QTAChartPlot::staticMetaObject;
    QCOMPARE(QString::fromLatin1(mo.className()), QStringLiteral("QTAChartPlot"));
    QCOMPARE(mo.superClass(), &QwtPlot::staticMetaObject);
    // 71 methods means indices 0 to 70, so the row for onItemAttached() is the last entry.
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 71);
    // methodOffset() skips what is inherited from QwtPlot and its bases. Without it the index
    // would point into their methods.
    QCOMPARE(QString::fromLatin1(mo.method(mo.methodOffset() + index).methodSignature()), signature);

    static const char *const properties[] = {
        "showGrid", "showSessionBreaks", "showLegend", "showWatermark", "ensureLastVisible",
        "autoScale", "chartType", "axisScaleType", "displayDigits", "useMargins", "marginTop",
        "marginBottom", "chartShiftEnabled", "chartShiftAmount"};
    // The count is compared before the names, so the loop neither reads past the end nor leaves
    // out a property at the end.
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 14);
    // QCOMPARE on two C strings compares their text, not their addresses.
    for (int i = 0; i < 14; ++i)
        QCOMPARE(mo.property(mo.propertyOffset() + i).name(), properties[i]);
}

// Each row gives an action number and the state the helpers must have afterwards. Measure is the
// one row that turns the drawing picker off and puts measuring on the left button. Pen is the one
// that turns the drawing editor on and sets hit mode 1.
void tst_qtachartplot::enableChartAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("editorOn");
    QTest::addColumn<bool>("drawingEditorOn");
    QTest::addColumn<bool>("pickerOn");
    QTest::addColumn<int>("measureButton");
    QTest::addColumn<bool>("pannerOn");
    QTest::addColumn<bool>("zoomerOn");
    QTest::addColumn<int>("hitMode");

    const int left = Qt::LeftButton;
    const int middle = Qt::MiddleButton;
    QTest::newRow("selection") << 0 << true << false << true << middle << false << false << 0;
    QTest::newRow("move") << 1 << true << false << true << middle << false << false << 0;
    QTest::newRow("eraser") << 2 << true << false << true << middle << false << false << 0;
    QTest::newRow("zoom") << 3 << false << false << true << middle << false << true << 0;
    QTest::newRow("measure") << 4 << false << false << false << left << false << false << 0;
    QTest::newRow("hand") << 5 << false << false << true << middle << true << false << 0;
    QTest::newRow("pen") << 6 << true << true << true << middle << false << false << 1;
    // Actions 7 and 42 are still stored as the current action, but neither turns on an editor, the
    // panner or the zoomer. What remains is the drawing picker, with measuring on the middle
    // button.
    QTest::newRow("unused 7") << 7 << false << false << true << middle << false << false << 0;
    QTest::newRow("out of range") << 42 << false << false << true << middle << false << false << 0;
}

void tst_qtachartplot::enableChartAction()
{
    QFETCH(int, action);
    QFETCH(bool, editorOn);
    QFETCH(bool, drawingEditorOn);
    QFETCH(bool, pickerOn);
    QFETCH(int, measureButton);
    QFETCH(bool, pannerOn);
    QFETCH(bool, zoomerOn);
    QFETCH(int, hitMode);

    QTAChartPlot pane;
    // Come from a mode that switches everything on that the row expects off.
    pane.enableChartAction(action == Orvane::Pen ? Orvane::Measure : Orvane::Pen);
    // Going through Pen first means that a row expecting the editors off has to see them switched
    // off, not just left alone. The Pen row comes from Measure, where the picker is off and
    // measuring is on the left button, so it has to see both set back.
    pane.enableChartAction(Orvane::ChartAction(action));

    QCOMPARE(int(pane.chartAction()), action);
    QCOMPARE(pane.plotItemEditor()->isEnabled(), editorOn);
    // The mode is compared only where the editor is on; its value in the other modes is left open.
    if (editorOn)
        QCOMPARE(int(pane.plotItemEditor()->mode()), action);
    QCOMPARE(pane.drawingEditor()->isEnabled(), drawingEditorOn);
    QCOMPARE(pane.picker()->isEnabled(), pickerOn);
    // The leading :: is needed because the local variable measureButton hides the helper function
    // of the same name.
    QCOMPARE(int(::measureButton(pane)), measureButton);
    QCOMPARE(pane.panner()->isEnabled(), pannerOn);
    QCOMPARE(pane.zoomer()->isEnabled(), zoomerOn);
    QCOMPARE(pane.anchorHighlighter()->isEnabled(), editorOn);
    QCOMPARE(pane.anchorHighlighter()->hitMode(), hitMode);
}

// Each pair is a rubber band code and the picker mode it selects. The numbers follow no fixed
// offset: code 3 gives mode 1 and code 101 gives mode 6. Code 104 has no row, because its result
// of 10 could not be told from that of an ignored code.
void tst_qtachartplot::rubberBand_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("pickerMode");

    // Starting from mode 10 (code 104); codes without a mode leave it.
    const int pairs[][2] = {{0, 0},     {1, 7},     {2, 8},     {3, 1},     {4, 2},    {5, 3},
                            {6, 4},     {101, 6},   {102, 9},   {103, 5},   {105, 11}, {106, 12},
                            {107, 13},  {108, 14},  {109, 15},  {111, 16},  {112, 17}, {114, 18},
                            {7, 10},    {100, 10},  {110, 10},  {113, 10},  {-1, 10},  {115, 10}};
    for (const auto &pair : pairs)
        QTest::addRow("code %d", pair[0]) << pair[0] << pair[1];
}

void tst_qtachartplot::rubberBand()
{
    QFETCH(int, code);
    QFETCH(int, pickerMode);
    QTAChartPlot pane;
    pane.setRubberBand(104);
    // Confirms the starting mode, since the rows for unknown codes prove something only if 10 was
    // really set before.
    QCOMPARE(pane.picker()->pickerMode(), 10);
    pane.setRubberBand(code);
    QCOMPARE(pane.picker()->pickerMode(), pickerMode);
}

// Lists all 14 properties of the class. Each value has to differ from that of a new pane, as the
// first write would not notify otherwise: showGrid starts true, so its row writes false.
void tst_qtachartplot::writersNotifyOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("showGrid") << QByteArray("showGrid") << QVariant(false);
    QTest::newRow("showSessionBreaks") << QByteArray("showSessionBreaks") << QVariant(true);
    QTest::newRow("showLegend") << QByteArray("showLegend") << QVariant(true);
    QTest::newRow("showWatermark") << QByteArray("showWatermark") << QVariant(true);
    QTest::newRow("ensureLastVisible") << QByteArray("ensureLastVisible") << QVariant(false);
    QTest::newRow("autoScale") << QByteArray("autoScale") << QVariant(false);
    QTest::newRow("chartType") << QByteArray("chartType") << QVariant(3);
    QTest::newRow("axisScaleType") << QByteArray("axisScaleType")
                                   << QVariant::fromValue(Orvane::Logarithmic);
    QTest::newRow("displayDigits") << QByteArray("displayDigits") << QVariant(5);
    QTest::newRow("useMargins") << QByteArray("useMargins") << QVariant(false);
    // 0.25 and 0.5 are exact in binary, so the value read back compares equal even after a
    // conversion between float and double.
    QTest::newRow("marginTop") << QByteArray("marginTop") << QVariant(0.25f);
    QTest::newRow("marginBottom") << QByteArray("marginBottom") << QVariant(0.5f);
    QTest::newRow("chartShiftEnabled") << QByteArray("chartShiftEnabled") << QVariant(true);
    QTest::newRow("chartShiftAmount") << QByteArray("chartShiftAmount") << QVariant(20);
}

// Works through the meta-object, so one body covers each property together with its own notify
// signal. TestPane turns scrolling and fitting into counters, so a setter that calls them moves no
// scale.
void tst_qtachartplot::writersNotifyOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    TestPane pane;
    const QMetaProperty meta = pane.metaObject()->property(pane.metaObject()->indexOfProperty(property));
    // Also catches a misspelt name: the index is then -1, the property is invalid, and an invalid
    // property has no notify signal.
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy spy(&pane, meta.notifySignal());

    QVERIFY(meta.write(&pane, value));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(meta.read(&pane), value);
    // write() returns true because the setter ran, not because the value changed. The unchanged
    // count on the next line is what shows that the second write was silent.
    QVERIFY(meta.write(&pane, value));
    QCOMPARE(spy.count(), 1);
}

// A negative amount is refused without a signal and leaves the default of 50. Zero is the smallest
// amount accepted, so it must not be mistaken for "not set".
void tst_qtachartplot::chartShiftAmount()
{
    QTAChartPlot pane;
    QSignalSpy spy(&pane, &QTAChartPlot::chartShiftAmountChanged);
    pane.setChartShiftAmount(-1);
    QCOMPARE(pane.chartShiftAmount(), 50);
    QCOMPARE(spy.count(), 0);
    pane.setChartShiftAmount(0);
    QCOMPARE(pane.chartShiftAmount(), 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
}

void tst_qtachartplot::axisScaleType()
{
    QTAChartPlot pane;
    QSignalSpy spy(&pane, &QTAChartPlot::axisScaleTypeChanged);
    // Set before the type changes, because a new scale type brings a new engine. The attribute has
    // to be carried over to it, or an inverted axis would flip back.
    pane.axisScaleEngine(QwtPlot::yRight)->setAttribute(QwtScaleEngine::Inverted, true);

    // 2 is neither Linear nor Logarithmic, so the pane keeps its type and stays silent.
    pane.setAxisScaleType(Orvane::AxisScaleType(2));
    QCOMPARE(pane.axisScaleType(), Orvane::Linear);
    QCOMPARE(spy.count(), 0);

    pane.setLogarithmicAxisScaleType();
    QCOMPARE(pane.axisScaleType(), Orvane::Logarithmic);
    QCOMPARE(spy.count(), 1);
    // The engine is fetched anew after each change: QwtPlot deletes the old engine when another is
    // set, so a pointer kept from before would dangle.
    QVERIFY(dynamic_cast<QwtLogScaleEngine *>(pane.axisScaleEngine(QwtPlot::yRight)));
    QVERIFY(pane.axisScaleEngine(QwtPlot::yRight)->testAttribute(QwtScaleEngine::Inverted));

    pane.setLinearAxisScaleType();
    QVERIFY(dynamic_cast<QwtLinearScaleEngine *>(pane.axisScaleEngine(QwtPlot::yRight)));
    QCOMPARE(spy.count(), 2);
}

// depth is the number of guards alive at once and refresh is what each is told. replots is the
// total once all are gone: three nested guards that all ask for a refresh must give one redraw,
// not three.
void tst_qtachartplot::autoReplotGuard_data()
{
    QTest::addColumn<bool>("autoReplot");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<int>("replots");

    QTest::newRow("one guard") << true << 1 << true << 1;
    QTest::newRow("nested guards replot once") << true << 3 << true << 1;
    QTest::newRow("no refresh asked") << true << 2 << false << 0;
    QTest::newRow("auto-replot off stays off") << false << 2 << true << 0;
}

void tst_qtachartplot::autoReplotGuard()
{
    QFETCH(bool, autoReplot);
    QFETCH(int, depth);
    QFETCH(bool, refresh);
    QFETCH(int, replots);

    CountingPlot plot;
    plot.setAutoReplot(autoReplot);
    {
        // The depth is known only at run time, so the guards live in a vector. They are taken off
        // by hand because nested guards must end innermost first, and a vector does not promise
        // that order when it is destroyed.
        std::vector<std::unique_ptr<AutoReplotGuard>> guards;
        for (int i = 0; i < depth; ++i) {
            guards.emplace_back(new AutoReplotGuard(&plot, refresh));
            QVERIFY(!plot.autoReplot());
            // Changes inside the batch do not redraw.
            plot.setAxisScale(QwtPlot::xBottom, 0, 10 + i);
        }
        // setAxisScale() redraws at once while auto-replot is on, so a count of 0 shows that the
        // guards held it back.
        QCOMPARE(plot.replots, 0);
        while (!guards.empty())
            guards.pop_back(); // innermost first
    }
    QCOMPARE(plot.replots, replots);
    // The outermost guard has to put back the setting it found, not simply turn auto-replot on.
    QCOMPARE(plot.autoReplot(), autoReplot);

    AutoReplotGuard nothing(nullptr); // a null plot is allowed
}

// For the grid, the session breaks and the legend, showing means attaching: the item itself lives
// on and its accessor stays valid while it is detached. The watermark is judged by isVisible()
// instead.
void tst_qtachartplot::showPropertiesAttachItems()
{
    QTAChartPlot pane;
    pane.setShowGrid(false);
    QVERIFY(!pane.grid()->plot());
    pane.setShowSessionBreaks(true);
    QCOMPARE(pane.sessionBreakGrid()->plot(), &pane);
    pane.setShowLegend(true);
    QCOMPARE(pane.legendItem()->plot(), &pane);

    pane.setSessionBreaks({3.0, 17.0});
    QCOMPARE(pane.sessionBreaks(), QList<double>({3.0, 17.0}));

    // Forced watermarks show while the property is off; switching the property re-applies
    // the text unforced.
    pane.setWatermark(QStringLiteral("EUR/USD\nH1"), true);
    QVERIFY(pane.watermarkItem());
    QVERIFY(pane.watermarkItem()->isVisible());
    QCOMPARE(pane.watermarkItem()->rtti(), int(PlotItemType::Watermark));
    // The property starts off, so writing false alone would change nothing. It is switched on
    // first to make the second write a real change.
    pane.setShowWatermark(true);
    pane.setShowWatermark(false);
    QVERIFY(!pane.watermarkItem()->isVisible());
    QCOMPARE(pane.watermarkItem()->text().text(), QStringLiteral("EUR/USD\nH1"));
}

// Goes through the canvas first and then the axes. The cursor values kept by the two scale draws
// must agree with what the signal reports at each step.
void tst_qtachartplot::cursorReports()
{
    QTAChartPlot pane;
    showPane(pane);
    QSignalSpy spy(&pane, &QTAChartPlot::cursorLocationChanged);
    QWidget *canvas = pane.canvas();

    // sendEvent() does not take ownership of an event, so this one on the stack can be sent to the
    // axes again further down.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(canvas, &enter);
    QCOMPARE(pane.displayNameItem()->plot(), &pane);

    const QPoint inCanvas(200, 150);
    QMouseEvent move(QEvent::MouseMove, inCanvas, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QCOMPARE(spy.count(), 1);
    // The expected values come from the pane's own maps at the same canvas pixel, so they hold
    // whatever size the layout gave the canvas.
    const double x = pane.invTransform(QwtPlot::xBottom, inCanvas.x());
    const double y = pane.invTransform(QwtPlot::yRight, inCanvas.y());
    QCOMPARE(spy.at(0).at(0).toDouble(), x);
    QCOMPARE(spy.at(0).at(1).toDouble(), y);
    QCOMPARE(pane.timeScaleDraw()->cursorValue(), x);
    QCOMPARE(pane.valueScaleDraw()->cursorValue(), y);

    // Leaving the canvas clears both axes and reports (0, 0) once for each.
    spy.clear();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(canvas, &leave);
    QCOMPARE(spy.count(), 2);
    // qAsConst keeps the range-based loop from detaching the spy's list, which would copy it.
    for (const QList<QVariant> &args : qAsConst(spy))
        QCOMPARE(args, QList<QVariant>({0.0, 0.0}));
    QCOMPARE(pane.timeScaleDraw()->cursorValue(), 0.0);
    QCOMPARE(pane.valueScaleDraw()->cursorValue(), 0.0);
    QVERIFY(!pane.displayNameItem()->plot());

    // Over the time axis only x is reported, over the value axis only y. Hover moves reach
    // an axis once the pointer has entered it (the drafting scale tracks the mouse there).
    QCoreApplication::sendEvent(pane.axisWidget(QwtPlot::xBottom), &enter);
    QCoreApplication::sendEvent(pane.axisWidget(QwtPlot::yRight), &enter);
    // The axes report the value under the pointer: the same as the canvas at that x or y.
    spy.clear();
    QWidget *timeAxis = pane.axisWidget(QwtPlot::xBottom);
    QWidget *valueAxis = pane.axisWidget(QwtPlot::yRight);
    // An axis widget has its own origin, so the canvas position goes through global coordinates to
    // find the x that lies under the same value. The 5 merely puts the pointer inside the widget.
    QMouseEvent onTime(QEvent::MouseMove, QPoint(timeAxis->mapFromGlobal(canvas->mapToGlobal(inCanvas)).x(), 5),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(timeAxis, &onTime);
    QMouseEvent onValue(QEvent::MouseMove, QPoint(5, valueAxis->mapFromGlobal(canvas->mapToGlobal(inCanvas)).y()),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(valueAxis, &onValue);
    QCOMPARE(spy.count(), 2);
    // Allows for about one pixel of rounding. 100 units over at most 800 pixels make a pixel worth
    // at least 0.125, hence 0.2. For the values, 10 units over at most 600 pixels are at least
    // 0.0167 a pixel, hence 0.02.
    QVERIFY(std::fabs(spy.at(0).at(0).toDouble() - x) < 0.2);
    QCOMPARE(spy.at(0).at(1).toDouble(), 0.0);
    QCOMPARE(spy.at(1).at(0).toDouble(), 0.0);
    QVERIFY(std::fabs(spy.at(1).at(1).toDouble() - y) < 0.02);

    // Leaving the time axis gives one report, where leaving the canvas gave two.
    spy.clear();
    QCoreApplication::sendEvent(pane.axisWidget(QwtPlot::xBottom), &leave);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), QList<QVariant>({0.0, 0.0}));
    QCOMPARE(pane.timeScaleDraw()->cursorValue(), 0.0);
}

// A vertical angle delta of 120 is one notch of a common mouse wheel. Bounds are taken before and
// after each turn, so the test checks which axis moved and in which direction, not by how much.
void tst_qtachartplot::wheelOverValueAxis()
{
    QTAChartPlot pane;
    showPane(pane);
    QSignalSpy autoScaleSpy(&pane, &QTAChartPlot::autoScaleChanged);
    QWidget *valueAxis = pane.axisWidget(QwtPlot::yRight);
    const auto time0 = bounds(pane, QwtPlot::xBottom);
    const auto value0 = bounds(pane, QwtPlot::yRight);

    // Without modifiers the time axis moves, and the value axis stays.
    QWheelEvent plain(QPointF(5, 100), valueAxis->mapToGlobal(QPoint(5, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(QCoreApplication::sendEvent(valueAxis, &plain));
    const auto time1 = bounds(pane, QwtPlot::xBottom);
    QVERIFY(time1.first > time0.first);
    // An equal width shows that the axis was panned and not zoomed. The comparison is fuzzy
    // because both widths are differences of floating-point bounds.
    QVERIFY(qFuzzyCompare(time1.second - time1.first, time0.second - time0.first));
    QCOMPARE(bounds(pane, QwtPlot::yRight), value0);
    QVERIFY(pane.autoScale());
    QCOMPARE(autoScaleSpy.count(), 0);

    // With Ctrl auto-scaling goes off (once) and the value axis moves.
    QWheelEvent ctrl(QPointF(5, 100), valueAxis->mapToGlobal(QPoint(5, 100)), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Sent twice on purpose: the second turn finds auto-scaling already off, so the signal count
    // must stay at 1.
    QVERIFY(QCoreApplication::sendEvent(valueAxis, &ctrl));
    QVERIFY(QCoreApplication::sendEvent(valueAxis, &ctrl));
    QCOMPARE(autoScaleSpy.count(), 1);
    QCOMPARE(autoScaleSpy.at(0).at(0).toBool(), false);
    QVERIFY(bounds(pane, QwtPlot::yRight) != value0);
    QCOMPARE(bounds(pane, QwtPlot::xBottom), time1);

    // The same plain turn over the time axis pans it as well.
    QWidget *timeAxis = pane.axisWidget(QwtPlot::xBottom);
    // The delta is negative here, so the axis moves the other way and its lower bound drops below
    // the one reached before.
    QWheelEvent onTime(QPointF(100, 5), timeAxis->mapToGlobal(QPoint(100, 5)), QPoint(), QPoint(0, -120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(QCoreApplication::sendEvent(timeAxis, &onTime));
    QVERIFY(bounds(pane, QwtPlot::xBottom).first < time1.first);
}

// A double click turns auto-scaling on and is silent when it is on already. The pane is never
// shown, as sendEvent() reaches a hidden widget too.
void tst_qtachartplot::doubleClickOnValueAxis()
{
    QTAChartPlot pane;
    QSignalSpy spy(&pane, &QTAChartPlot::autoScaleChanged);
    QWidget *valueAxis = pane.axisWidget(QwtPlot::yRight);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);

    QCoreApplication::sendEvent(valueAxis, &click);
    QCOMPARE(spy.count(), 0);

    pane.setAutoScale(false);
    // Drops the signal that setAutoScale(false) has just caused, so the next count belongs to the
    // click alone.
    spy.clear();
    QCoreApplication::sendEvent(valueAxis, &click);
    QCOMPARE(spy.count(), 1);
    QVERIFY(pane.autoScale());
    // While auto-scaling is on, the panner must leave the value axis alone, so turning it back on
    // has to take that axis away from the panner.
    QVERIFY(pane.panner()->isAxisEnabled(QwtPlot::yRight) == false);
}

// The resize events are made by hand, with the new size first and the old one second. They tell
// the pane about a change without resizing the widget, so each condition can be tried by itself.
void tst_qtachartplot::valueAxisWidthChange()
{
    QTAChartPlot pane;
    pane.enableAxis(QwtPlot::yRight, true);
    pane.setAxisScale(QwtPlot::yRight, 0, 12345);
    QSignalSpy spy(&pane, &QTAChartPlot::yAxisWidgetWidthChanged);
    QWidget *valueAxis = pane.axisWidget(QwtPlot::yRight);

    // The labels need more room than the minimum extent (0): the chart lines the axes up.
    QResizeEvent wider(QSize(60, 300), QSize(40, 300));
    QCoreApplication::sendEvent(valueAxis, &wider);
    QCOMPARE(spy.count(), 1);

    // A height change alone is no reason.
    QResizeEvent taller(QSize(60, 400), QSize(60, 300));
    QCoreApplication::sendEvent(valueAxis, &taller);
    QCOMPARE(spy.count(), 1);

    // Once the minimum extent is the extent, nothing is reported.
    QwtScaleDraw *draw = pane.valueScaleDraw();
    // The extent is fractional. Rounding it up makes the minimum a whole number of pixels that is
    // never less than the labels need.
    draw->setMinimumExtent(std::ceil(draw->extent(valueAxis->font())));
    // The width does change here, from 60 to 70, so the matching minimum extent is the only thing
    // that can keep the signal back.
    QResizeEvent again(QSize(70, 400), QSize(60, 400));
    QCoreApplication::sendEvent(valueAxis, &again);
    QCOMPARE(spy.count(), 1);
}

// All rows start from the scale 0 to 100. A page moves it by its full width of 100, so page up
// gives 100 to 200 and page down -100 to 0. The End key asks for a scroll, which TestPane counts
// without moving anything.
void tst_qtachartplot::paging_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("scrolls");

    // Paging keeps the width and is not held back by the bars (there are none).
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 100.0 << 200.0 << 0;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << -100.0 << 0.0 << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 0.0 << 100.0 << 1;
}

void tst_qtachartplot::paging()
{
    QFETCH(int, key);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, scrolls);

    TestPane pane;
    pane.setAxisScale(QwtPlot::xBottom, 0, 100);
    pane.updateAxes();
    // Cleared so that a scroll during the setup cannot be counted as the key's.
    pane.scrolls = 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(pane.canvas(), &press);
    // Auto-replot is not on for this pane, so the new bounds are computed here before they are
    // read.
    pane.updateAxes();

    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(lower, upper));
    QCOMPARE(pane.scrolls, scrolls);
    QCOMPARE(pane.fits, 0); // queued
    // Runs the event loop until the queued call has arrived, or fails after the timeout.
    QTRY_COMPARE(pane.fits, 1);

    // A key without a meaning for paging must not queue another fit. Pending events are processed
    // before the check, since a queued call would go unnoticed otherwise.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(pane.canvas(), &other);
    QCoreApplication::processEvents();
    QCOMPARE(pane.fits, 1);
}

// The event ends up accepted only if the marker is editable and its handler returns true. The last
// row keeps the handler willing, so the missing flag alone has to stop the menu.
void tst_qtachartplot::contextMenuOnMarker_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("handlerResult");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("handler shows a menu") << int(PlotMarker::Movable) << true << true << true;
    QTest::newRow("handler declines") << int(PlotMarker::Movable) << false << true << false;
    QTest::newRow("marker not editable") << 0 << true << false << false;
}

void tst_qtachartplot::contextMenuOnMarker()
{
    QFETCH(int, flags);
    QFETCH(bool, handlerResult);
    QFETCH(bool, asked);
    QFETCH(bool, accepted);

    QTAChartPlot pane;
    showPane(pane);
    auto *marker = new PlotMarker;
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    marker->setYValue(5.0);
    marker->setFlag(flags, true);
    bool wasAsked = false;
    // The handler captures locals by reference, so it must not be called once this function has
    // returned.
    marker->setContextMenuHandler([&](PlotMarker *m) {
        wasAsked = m == marker;
        return handlerResult;
    });
    marker->attach(&pane);

    const int y = qRound(pane.transform(QwtPlot::yRight, 5.0));
    // itemAt() and the context menu event take positions in the pane, while transform() gives
    // canvas pixels. mapTo() adds the canvas offset.
    const QPoint onLine = pane.canvas()->mapTo(&pane, QPoint(100, y));
    // The cast gives both sides of QCOMPARE the type that itemAt() returns. A marker without flags
    // is not found at all, which is why its handler is never asked.
    QCOMPARE(pane.itemAt(onLine), flags ? static_cast<QwtPlotItem *>(marker) : nullptr);
    // The value 5 lies halfway up the scale from 0 to 10, so 40 pixels lower is still inside the
    // canvas but well off the line.
    QVERIFY(!pane.itemAt(onLine + QPoint(0, 40)));

    QContextMenuEvent event(QContextMenuEvent::Mouse, onLine);
    QCoreApplication::sendEvent(&pane, &event);
    QCOMPARE(wasAsked, asked);
    QCOMPARE(event.isAccepted(), accepted);
}

// The list is ordered by z, and items of equal z keep the order they were added in: c with z 10
// comes first, then a and b with 20.
void tst_qtachartplot::drawingsList()
{
    QTAChartPlot pane;
    QSignalSpy added(&pane, &QTAChartPlot::plotItemAdded);
    auto *a = new PlotMarker;
    auto *b = new PlotMarker;
    auto *c = new PlotMarker;
    a->setZ(20);
    b->setZ(20);
    c->setZ(10);
    for (PlotMarker *m : {a, b, c})
        m->attach(&pane);

    pane.addDrawing(a);
    pane.addDrawing(b);
    pane.addDrawing(b); // listed once, announced twice
    pane.addDrawing(c);
    pane.addDrawing(nullptr);
    QCOMPARE(pane.drawings(), QList<QwtPlotItem *>({c, a, b}));
    // One signal for each of the five calls. The repeated b and the null are announced as well,
    // though neither adds an entry to the list.
    QCOMPARE(added.count(), 5);

    // Created after the three items were attached, so it sees just what the removal does.
    QSignalSpy attached(&pane, &QwtPlot::itemAttached);
    // With true the item leaves the plot as well as the list: the one itemAttached signal is its
    // detachment.
    pane.removeDrawing(a, true);
    QCOMPARE(pane.drawings(), QList<QwtPlotItem *>({c, b}));
    QCOMPARE(attached.count(), 1);
    pane.removeAllDrawingTools();
    QVERIFY(pane.drawings().isEmpty());
    QVERIFY(pane.itemList(PlotItemType::Marker).isEmpty());
}

// A drawing is asked through belongsToSymbol(), while a marker goes by the chart symbol set on it.
// The items are both attached and listed, so the test can check the list and the plot separately.
void tst_qtachartplot::removeDrawingsOfSymbol()
{
    QTAChartPlot pane;
    const QString eur = QStringLiteral("EUR/USD");
    const QString gbp = QStringLiteral("GBP/USD");
    auto *drawing = new DrawingLikeItem(eur);
    // A shape keeps the symbol it was drawn on but is not removed with it.
    auto *shape = new DrawingLikeItem(eur, false);
    auto *otherDrawing = new DrawingLikeItem(gbp);
    auto *marker = new PlotMarker;
    marker->setChartSymbol(eur);
    auto *otherMarker = new PlotMarker;
    otherMarker->setChartSymbol(gbp);
    const QList<QwtPlotItem *> items = {drawing, shape, otherDrawing, marker, otherMarker};
    for (QwtPlotItem *item : items) {
        item->attach(&pane);
        pane.addDrawing(item);
    }

    // The matching drawing is taken off the plot here, so its pointer is not used again below.
    pane.removeAllDrawingToolsForSymbol(eur);
    QCOMPARE(pane.drawings(), QList<QwtPlotItem *>({shape, otherDrawing, otherMarker}));
    QCOMPARE(pane.itemList(PlotItemType::Drawing), QwtPlotItemList({shape, otherDrawing}));
}

// The pane reaches an item of a library above it only through the item's virtuals: it
// re-syncs it, hit-tests it, and paints its selection frame.
void tst_qtachartplot::paneCallsItemVirtuals()
{
    QTAChartPlot pane;
    showPane(pane);
    const auto bars = QSharedPointer<TACandles>::create();
    // Set before any item is attached, so that this call adds nothing to the sync counts checked
    // below.
    pane.setCandles(bars);
    auto *item = new DrawingLikeItem;
    item->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    item->attach(&pane);
    auto *fixed = new DrawingLikeItem;
    fixed->itemFlags = PaneItem::Selectable; // not movable: no part in the hit test
    fixed->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    fixed->attach(&pane);

    pane.addDrawing(item);
    QCOMPARE(item->syncs, 1);
    QCOMPARE(item->syncedTo, bars);
    // Emitted by hand in place of a real move. The pane answers by syncing the moved item alone:
    // fixed still has no sync at this point.
    emit pane.plotItemEditor()->plotItemMoved(item);
    QCOMPARE(item->syncs, 2);
    // Reaches attached items whether or not they are listed as drawings: fixed was never passed to
    // addDrawing() and gets its first sync here.
    pane.invalidateIndexCache();
    QCOMPARE(item->syncs, 3);
    QCOMPARE(fixed->syncs, 1);

    // Bar 20 at value 3 lies on both; only the movable one is found, by its own test.
    const QPoint inside(int(pane.transform(QwtPlot::xBottom, 20)), int(pane.transform(QwtPlot::yRight, 3)));
    const QPoint onPane = pane.canvas()->mapTo(&pane, inside);
    QCOMPARE(pane.itemAt(onPane), static_cast<QwtPlotItem *>(item));
    QVERIFY(item->hitTests > 0);
    QCOMPARE(fixed->hitTests, 0);
    // A detached item no longer belongs to the plot, so the test deletes it itself.
    fixed->detach();
    delete fixed;
    QVERIFY(!pane.itemAt(pane.canvas()->mapTo(&pane, QPoint(2, 2))));

    // Only a selected item gets its frame, never in the hovered form.
    QImage image(pane.canvas()->size(), QImage::Format_ARGB32);
    // Paints the canvas contents in one direct call, so selectionPaints can be compared before and
    // after. The pixels are never looked at.
    auto paintCanvas = [&] {
        QPainter painter(&image);
        pane.drawCanvas(&painter);
    };
    paintCanvas();
    QCOMPARE(item->selectionPaints, 0);
    // The item reports this to the pane's editor from its own setSelected(), which is why the
    // editor knows of it in the next line.
    item->setSelected(true);
    QVERIFY(pane.plotItemEditor()->isSelected(item));
    paintCanvas();
    QCOMPARE(item->selectionPaints, 1);
    QVERIFY(!item->paintedHovered);
}

// Helpers handed in replace the pane's plain ones and carry on with their state; the pane
// then talks to them alone.
void tst_qtachartplot::handedInToolsTakeOver()
{
    QTAChartPlot pane;
    // Pen has both editors on and hit mode 1, so the state taken over below can be told from that
    // of freshly made helpers.
    pane.enableChartAction(Orvane::Pen);
    auto *marker = new PlotMarker;
    marker->setFlag(PlotMarker::Selectable, true);
    marker->attach(&pane);
    marker->setSelected(true);
    // QPointer turns null when its object is deleted. No event loop runs before the check, so the
    // replaced helpers have to be gone by the time setDrawingTools() returns.
    const QPointer<PanePlotItemEditor> plainEditor = pane.plotItemEditor();
    const QPointer<PaneItemHoverer> plainHoverer = pane.anchorHighlighter();
    const QPointer<PaneDrawingEditor> plainDrawingEditor = pane.drawingEditor();
    const QPointer<PaneDrawingFactory> plainFactory = pane.drawingFactory();

    PaneDrawingTools tools;
    tools.factory = new PaneDrawingFactory(&pane);
    tools.plotItemEditor = new PanePlotItemEditor(&pane);
    tools.drawingEditor = new PaneDrawingEditor(&pane);
    auto *hoverer = new RecordingHoverer(&pane);
    tools.hoverer = hoverer;
    // Connected before the hand-over, so it catches the one signal with which the new editor takes
    // on the existing selection.
    QSignalSpy selection(tools.plotItemEditor, &PanePlotItemEditor::selectionChanged);
    pane.setDrawingTools(tools);

    QVERIFY(!plainEditor && !plainHoverer && !plainDrawingEditor && !plainFactory);
    QCOMPARE(pane.drawingFactory(), tools.factory);
    QCOMPARE(pane.plotItemEditor(), tools.plotItemEditor);
    QCOMPARE(pane.drawingEditor(), tools.drawingEditor);
    QCOMPARE(pane.anchorHighlighter(), tools.hoverer);
    QCOMPARE(int(pane.plotItemEditor()->mode()), int(Orvane::Pen));
    QVERIFY(pane.plotItemEditor()->isEnabled());
    QVERIFY(pane.drawingEditor()->isEnabled());
    QVERIFY(hoverer->isEnabled());
    QCOMPARE(hoverer->hitMode(), 1);
    QCOMPARE(pane.plotItemEditor()->selectedItems(), QList<QwtPlotItem *>({marker}));
    QCOMPARE(selection.count(), 1);

    // A null entry keeps what the pane has.
    pane.setDrawingTools(PaneDrawingTools());
    QCOMPARE(pane.anchorHighlighter(), tools.hoverer);

    pane.enableChartAction(Orvane::Zoom);
    QVERIFY(!pane.plotItemEditor()->isEnabled());
    QVERIFY(!hoverer->isEnabled());
    // The pane is in zoom mode, with both helpers disabled. They must still learn of the
    // detachment, or the editor would keep a pointer to a marker that is deleted next.
    marker->detach();
    QVERIFY(hoverer->attached.contains(qMakePair(static_cast<QwtPlotItem *>(marker), false)));
    QVERIFY(!pane.plotItemEditor()->hasSelection());
    delete marker;

    // Attached but not listed as a drawing, so the one sync can come only from the new editor's
    // signal and shows that the pane listens to it.
    auto *item = new DrawingLikeItem;
    item->attach(&pane);
    emit tools.plotItemEditor->plotItemMoved(item);
    QCOMPARE(item->syncs, 1);
}

void tst_qtachartplot::detachedDrawingLeavesList()
{
    QTAChartPlot pane;
    auto *marker = new PlotMarker;
    marker->attach(&pane);
    pane.addDrawing(marker);
    // Must be set before the detachment, as it applies to messages that come later. Qt Test fails
    // the test if the message never arrives, so the text here has to match the pane's exactly.
    QTest::ignoreMessage(QtDebugMsg, "QTAChartPlot::onItemAttached Plot item detached without being removed.");
    marker->detach();
    QVERIFY(pane.drawings().isEmpty());
    // Detaching gave the marker back to the test.
    delete marker;
}

// No measurement is made: the activated signal is emitted by hand to imitate its start and end.
// What comes back at the end depends on the current chart action.
void tst_qtachartplot::measuringSuspendsOtherTools()
{
    QTAChartPlot pane;
    MeasurePlotPicker *measure = pane.measurePicker();

    // Drawing-tool mode: the drawing picker pauses while a measurement runs.
    emit measure->activated(true);
    QVERIFY(!pane.picker()->isEnabled());
    emit measure->activated(false);
    QVERIFY(pane.picker()->isEnabled());

    // Hand mode: the panner pauses too.
    pane.enableChartAction(Orvane::Hand);
    emit measure->activated(true);
    QVERIFY(!pane.panner()->isEnabled());
    emit measure->activated(false);
    QVERIFY(pane.panner()->isEnabled());

    // Measure mode: the drawing picker stays off after the measurement.
    pane.enableChartAction(Orvane::Measure);
    emit measure->activated(false);
    QVERIFY(!pane.picker()->isEnabled());

    // The crosshair hides while a drawing or a zoom rectangle is entered.
    emit pane.picker()->activated(true);
    QVERIFY(!pane.crossHairPicker()->isEnabled());
    // The drawing picker hid the crosshair and the zoomer brings it back: a finished signal from
    // either one is enough.
    emit pane.zoomer()->activated(false);
    QVERIFY(pane.crossHairPicker()->isEnabled());
}

void tst_qtachartplot::axisMaxMajor()
{
    QTAChartPlot pane;
    showPane(pane);
    // 100 marks "not recomputed": the canvas is too small for the calculation to arrive at that
    // many ticks.
    pane.setAxisMaxMajor(QwtPlot::yRight, 100);
    pane.setAxisMaxMajor(QwtPlot::xTop, 100);

    // Without the axis's flag nothing is recomputed.
    pane.updateAxisMaxMajor(QwtPlot::yRight, true);
    // Forcing does not replace the flag; an axis without automatic spacing keeps its number.
    QCOMPARE(pane.axisMaxMajor(QwtPlot::yRight), 100);

    pane.setAxisAutoMaxMajor(QwtPlot::yRight, true);
    pane.updateAxisMaxMajor(QwtPlot::yRight);
    const int ticks = pane.axisMaxMajor(QwtPlot::yRight);
    QVERIFY(ticks >= 1 && ticks < 100);
    // Label height plus 16 pixels per tick over the canvas height.
    QVERIFY(ticks <= pane.canvas()->height() / 16);

    // A hidden axis is recomputed only when forced, and stays hidden.
    pane.setAxisAutoMaxMajor(QwtPlot::xTop, true);
    pane.updateAxisMaxMajor(QwtPlot::xTop);
    QCOMPARE(pane.axisMaxMajor(QwtPlot::xTop), 100);
    pane.updateAxisMaxMajor(QwtPlot::xTop, true);
    QVERIFY(pane.axisMaxMajor(QwtPlot::xTop) < 100);
    QVERIFY(!pane.axisEnabled(QwtPlot::xTop));

    // QwtPlot numbers its axes from 0 to 3, so 7 is no axis. The setter must ignore it and the
    // getter must answer false.
    pane.setAxisAutoMaxMajor(7, true); // ignored
    QVERIFY(!pane.axisAutoMaxMajor(7));
}

void tst_qtachartplot::timeLabelsKeepTheirSpacing_data()
{
    // The division the pane had when its bars came: the spacing of the time labels must not
    // depend on it.
    QTest::addColumn<int>("maxMajor");
    // The scale set in the test spans 49.5 bars, so 1 and 5 are far fewer ticks than bars, while
    // 100 leaves room for a tick on every bar.
    QTest::newRow("one tick before") << 1;
    QTest::newRow("five ticks before") << 5;
    QTest::newRow("a tick a bar before") << 100;
}

// Every load of a chart's bars spaces its time labels anew by their width (a start, each
// reconnection, a new symbol): the spacing comes out the same each time, with a row of labels
// that do not overlap, whatever the division before it.
void tst_qtachartplot::timeLabelsKeepTheirSpacing()
{
    QFETCH(int, maxMajor);
    QTAChartPlot pane;
    showPane(pane);
    pane.resize(620, 400);
    const auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < 300; ++i) {
        TACandle bar;
        bar.timestamp = 1765800000000.0 + i * 900000.0; // m15 bars
        bar.open = bar.high = bar.low = bar.close = 1.1;
        bars->append(bar);
    }
    // The scale draw gets the bars directly, as it needs their times for the label texts. The x
    // axis itself counts bars, not time.
    pane.timeScaleDraw()->setCandles(bars);
    pane.setAxisAutoMaxMajor(QwtPlot::xBottom, true);
    // Applied by updateAxes() below, so the first load really starts from the division the row
    // asks for.
    pane.setAxisMaxMajor(QwtPlot::xBottom, maxMajor);
    // The last bar has index 299, so the scale runs a little past the bars on the right, as a
    // chart with a shift does.
    pane.setAxisScale(QwtPlot::xBottom, 252.5, 302.0);
    pane.updateAxes();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    // The labels the axis draws: its major ticks inside the scale that have a text.
    const QwtScaleDraw *draw = pane.axisScaleDraw(QwtPlot::xBottom);
    const auto drawnLabels = [&] {
        QList<double> drawn;
        for (const double tick : draw->scaleDiv().ticks(QwtScaleDiv::MajorTick)) {
            // Two filters, because a division can hold ticks outside its bounds and a tick can
            // have an empty text. Neither puts a label on the axis.
            if (draw->scaleDiv().contains(tick) && !draw->label(tick).isEmpty())
                drawn << tick;
        }
        return drawn;
    };
    const QFont font = pane.axisWidget(QwtPlot::xBottom)->font();
    QList<double> first;
    // The first load starts from the row's division and each later one from the result of the load
    // before, so a spacing that drifts or flips between two values would show up.
    for (int load = 0; load < 4; ++load) {
        pane.updateAxisMaxMajor(QwtPlot::xBottom, true);
        // The new maximum is only a limit until the division is rebuilt, so the ticks have to be
        // computed before the labels are read.
        pane.updateAxes();
        const QList<double> drawn = drawnLabels();
        if (load == 0)
            first = drawn;
        // At least three labels, so that the gap check below has something to compare. A single
        // label would pass it without proving anything.
        QVERIFY2(drawn.size() >= 3, qPrintable(QStringLiteral("load %1: %2 labels").arg(load).arg(drawn.size())));
        QCOMPARE(drawn, first);
        const QwtScaleMap map = pane.canvasMap(QwtPlot::xBottom);
        for (int i = 1; i < drawn.size(); ++i) {
            const double apart = map.transform(drawn.at(i)) - map.transform(drawn.at(i - 1));
            // Labels centred on their ticks touch when the ticks are half of both widths apart,
            // which for labels of like width is one width. With labels 60 pixels wide, ticks 61
            // apart pass and 60 apart fail.
            QVERIFY2(apart > draw->labelSize(font, drawn.at(i - 1)).width(),
                     qPrintable(QStringLiteral("labels %1 px apart").arg(apart)));
        }
    }
}

// Provides main() with an application object, which the widgets need. The include after it brings
// in the moc output, as the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_qtachartplot)
#include "tst_qtachartplot.moc"
