// The chart window's edit slots on drawings run the drawing commands on the pane that holds
// the focus, or on the price pane of a chart without study panes: copy and paste duplicate
// the selection, cut and delete take it off, select all and deselect change the selection;
// the context menu's item slots act on the item their entry carries.

#include <QAction>
#include <QtTest>

#include "chartrig.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "plot/candleplot.h"
#include "plot/qwtplotitemweakpointer.h"

using drawingobjects::AbstractDrawing;

namespace {

AbstractDrawing *addTrend(QTAChartPlot *pane, double from, double to)
{
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    AbstractDrawing *trend = factory->createTrend(QPointF(from, 1.0), QPointF(to, 1.5), QPen(Qt::blue));
    pane->addDrawing(trend);
    return trend;
}

} // namespace

class tst_chartdrawingedits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editSlotsRunTheCommands();
    void contextItemSlots();
};

void tst_chartdrawingedits::editSlotsRunTheCommands()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartPlot *pane = rig.chart->pricePlot();
    AbstractDrawing *trend = addTrend(pane, 10, 20);
    PanePlotItemEditor *editor = pane->plotItemEditor();

    rig.chart->selectAll();
    QVERIFY(trend->isSelected());
    rig.chart->copy();
    rig.chart->paste();
    QCOMPARE(pane->drawings().size(), 2);
    QVERIFY(!trend->isSelected());
    QCOMPARE(editor->selectedItems().size(), 1);
    QwtPlotItem *copy = editor->selectedItems().first();
    QCOMPARE(static_cast<AbstractDrawing *>(copy)->toMap(1100), trend->toMap(1100));

    rig.chart->duplicate();
    QCOMPARE(pane->drawings().size(), 3);
    rig.chart->delete_();
    QCOMPARE(pane->drawings().size(), 2);
    rig.chart->deselect();
    QVERIFY(!editor->hasSelection());

    trend->setSelected(true);
    rig.chart->cut();
    QCOMPARE(pane->drawings().size(), 1);
    rig.chart->paste();
    QCOMPARE(pane->drawings().size(), 2);
}

void tst_chartdrawingedits::contextItemSlots()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartPlot *pane = rig.chart->pricePlot();
    AbstractDrawing *low = addTrend(pane, 10, 20);
    AbstractDrawing *high = addTrend(pane, 30, 40);
    qobject_cast<PlotItemEditor *>(pane->plotItemEditor())->setItemZ(high, low->z() + 1);

    QAction entry;
    entry.setData(QVariant::fromValue(QwtPlotItemPointer(pane, low)));
    // The item slots are the chart's private slots, reached as the menu reaches them.
    QObject::connect(&entry, SIGNAL(triggered()), rig.chart.get(), SLOT(slotBringToFront()));
    entry.trigger();
    QVERIFY(low->z() > high->z());
    QCOMPARE(pane->drawings().last(), static_cast<QwtPlotItem *>(low));

    // A new z takes the item off the pane for a moment (the toolkit re-sorts that way), and
    // the entry's weak reference lets go: the menu is made anew for every click.
    QVERIFY(entry.data().value<QwtPlotItemPointer>().isNull());

    QAction erase;
    erase.setData(QVariant::fromValue(QwtPlotItemPointer(pane, low)));
    QObject::connect(&erase, SIGNAL(triggered()), rig.chart.get(), SLOT(slotEraseItem()));
    erase.trigger();
    QCOMPARE(pane->drawings(), QList<QwtPlotItem *>({high}));
    // The entry's item is gone: triggering it again does nothing.
    erase.trigger();
    QCOMPARE(pane->drawings(), QList<QwtPlotItem *>({high}));
}

QTEST_MAIN(tst_chartdrawingedits)
#include "tst_chartdrawingedits.moc"
