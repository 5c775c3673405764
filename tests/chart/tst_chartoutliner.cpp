// The outliner over a live chart: the rows it lists and hides, that it follows panes and
// drawings as they come and go, that a row and a drawing select each other, what Delete
// does on each kind of row, and what happens when its chart goes or changes.

#include <QAction>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

#include <qwt_text.h>

#include "chart/outliner/chartoutlinerwidget.h"
#include "chart/outliner/qtachartitemmodel.h"
#include "chartrig.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "plot/candleplot.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/plotmarker.h"

using drawingobjects::AbstractDrawing;

namespace {

// Builds a blue trend line ten bars long, from (from, 1.0) to (from + 10, 1.5), with the pane's
// own factory and hands it to that pane. The returned pointer is for looking the drawing up later
// and goes stale once the drawing is deleted, so tests that remove it do not use it afterwards.
AbstractDrawing *addTrend(QTAChartPlot *pane, double from, const QString &symbol)
{
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    AbstractDrawing *trend = factory->createTrend(QPointF(from, 1.0), QPointF(from + 10, 1.5), QPen(Qt::blue));
    // The symbol is set before the pane takes the drawing, so whoever hears of the new drawing
    // already finds it labelled and the outliner can sort it under the right market.
    trend->setChartSymbol(symbol);
    pane->addDrawing(trend);
    return trend;
}

// The rows as the user sees them, children indented by two spaces.
QStringList rows(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    // Walks the tree depth first and flattens it: a row, then its children, then the next row. The
    // size of the result is therefore the total of rows at every level, which is what the counts
    // in the tests mean. A pane at depth 0 has no indent, a drawing at depth 1 gets two spaces, as
    // in "  (trend)".
    QStringList result;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        result << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        result << rows(model, index, depth + 1);
    }
    return result;
}

// Goes from plot item to source index to view index. An item that the filter hides has no view row
// and yields an invalid index, so this suits items of the chart's current symbol.
QModelIndex proxyRowOf(const ChartOutlinerWidget &outliner, QwtPlotItem *item)
{
    return outliner.proxy()->mapFromSource(outliner.model()->indexOfItem(item));
}

} // namespace

// Every test builds its own chart rig and outliner and compares flattened rows. The rig is
// declared before the outliner, so the outliner is destroyed first; the one case where a chart
// dies under a living outliner is provoked on purpose in chartGoneOrReplaced().
class tst_chartoutliner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsPanesOverlaysAndDrawingsOfTheSymbol();
    void followsTheChart();
    void rowsAndDrawingsSelectEachOther();
    void deleteByRowKind();
    void chartGoneOrReplaced();
};

void tst_chartoutliner::listsPanesOverlaysAndDrawingsOfTheSymbol()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *price = chart->pricePlot();
    addTrend(price, 10, streamtest::kSymbol);
    AbstractDrawing *titled = addTrend(price, 30, streamtest::kSymbol);
    titled->setTitle(QStringLiteral("support"));
    addTrend(price, 50, QStringLiteral("ETH-USD"));
    auto *factory = qobject_cast<DrawingFactory *>(price->drawingFactory());
    PlotMarker *text = factory->createTextMarker(QPointF(20, 1.2), QString(), QFont(), QPen(), QBrush(), 0.0);
    text->setChartSymbol(streamtest::kSymbol);
    price->addDrawing(text);
    chart->addOverlayIndicator(new MovingAveragePlot);

    // The outliner is made after the chart has been filled, so these rows come from reading an
    // existing chart. followsTheChart() covers the other order.
    ChartOutlinerWidget outliner;
    outliner.setChart(chart);
    const QStringList shown = rows(outliner.proxy());
    // Five rows: the price pane, the three drawings of the loaded symbol and the moving average.
    // The ETH-USD trend line is the sixth row of the model and is missing here.
    QCOMPARE(shown.size(), 5);
    QVERIFY2(shown.at(0).startsWith(QStringLiteral("(plot) ")), qPrintable(shown.join('|')));
    // Drawings in z order, which the kinds do not share; their set is what counts here.
    QStringList drawings = shown.mid(1, 3);
    drawings.sort();
    QCOMPARE(drawings, QStringList({"  (text)", "  (trend)", "  support"}));
    QVERIFY2(shown.at(4).startsWith(QStringLiteral("  (indi) ")), qPrintable(shown.join('|')));
    // The model keeps the other symbol's drawing; only the view leaves it out.
    QCOMPARE(rows(outliner.model()).size(), 6);
    QCOMPARE(outliner.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Node"));
}

void tst_chartoutliner::followsTheChart()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    ChartOutlinerWidget outliner;
    outliner.setChart(chart);
    QCOMPARE(rows(outliner.proxy()).size(), 1);

    chart->addIndicator(new MacdPlot);
    streamtest::spin();
    // The study pane is looked up after the event loop has run; it is the MACD pane, the one study
    // added.
    IndicatorPlot *study = chart->studyPlots().constFirst();
    addTrend(study, 10, streamtest::kSymbol);
    AbstractDrawing *onPrice = addTrend(chart->pricePlot(), 10, streamtest::kSymbol);
    // Two panes with one drawing each make four rows. Removing the price drawing leaves three, and
    // removing the study takes its own row and its drawing's, leaving the price pane alone.
    QCOMPARE(rows(outliner.proxy()).size(), 4);

    chart->pricePlot()->removeDrawing(onPrice, true);
    QCOMPARE(rows(outliner.proxy()).size(), 3);
    // The study's row goes with the rows of its drawings.
    chart->removeIndicator(study);
    QCOMPARE(rows(outliner.proxy()).size(), 1);
}

void tst_chartoutliner::rowsAndDrawingsSelectEachOther()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    AbstractDrawing *first = addTrend(chart->pricePlot(), 10, streamtest::kSymbol);
    AbstractDrawing *second = addTrend(chart->pricePlot(), 30, streamtest::kSymbol);
    ChartOutlinerWidget outliner;
    outliner.setChart(chart);

    // Chart to row.
    first->setSelected(true);
    // The expected index is mapped through the proxy because the view's selection model speaks in
    // proxy indexes; a source index would not compare equal.
    QCOMPARE(outliner.view()->selectionModel()->selectedIndexes(), QModelIndexList({proxyRowOf(outliner, first)}));

    // Row to chart: exactly that drawing ends selected.
    outliner.view()->setCurrentIndex(proxyRowOf(outliner, second));
    // Both checks are needed: the first drawing was still selected when the row changed, so a row
    // click that merely added to the selection would pass the first check and not the second.
    QVERIFY(second->isSelected());
    QVERIFY(!first->isSelected());

    chart->clearSelection();
    QVERIFY(outliner.view()->selectionModel()->selectedIndexes().isEmpty());
}

void tst_chartoutliner::deleteByRowKind()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    chart->addIndicator(new MacdPlot);
    streamtest::spin();
    AbstractDrawing *trend = addTrend(chart->pricePlot(), 10, streamtest::kSymbol);
    ChartOutlinerWidget outliner;
    outliner.setChart(chart);
    QTreeView *view = outliner.view();
    const QModelIndex priceRow = outliner.proxy()->index(0, 0);

    view->setCurrentIndex(priceRow);
    outliner.deleteAction()->trigger();
    // Delete on the price pane's row leaves everything in place: the price pane, its trend line
    // and the study still make three rows.
    QCOMPARE(rows(outliner.proxy()).size(), 3);

    view->setCurrentIndex(proxyRowOf(outliner, trend));
    outliner.deleteAction()->trigger();
    QVERIFY(chart->pricePlot()->drawings().isEmpty());
    QCOMPARE(rows(outliner.proxy()).size(), 2);

    // Row 1 at the top level is the study pane. Drawings are children of their pane, so they do
    // not shift this number.
    view->setCurrentIndex(outliner.proxy()->index(1, 0));
    outliner.deleteAction()->trigger();
    QVERIFY(chart->studyPlots().isEmpty());
    QCOMPARE(rows(outliner.proxy()).size(), 1);
}

void tst_chartoutliner::chartGoneOrReplaced()
{
    // Held by pointer so that the test can destroy this chart at the end while the outliner is
    // still showing it.
    auto first = std::make_unique<charttest::ChartRig>();
    QVERIFY(first->load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    addTrend(first->chart->pricePlot(), 10, streamtest::kSymbol);
    charttest::ChartRig second;
    QVERIFY(second.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    AbstractDrawing *secondTrend = addTrend(second.chart->pricePlot(), 10, streamtest::kSymbol);

    ChartOutlinerWidget outliner;
    outliner.setChart(first->chart.get());
    QCOMPARE(rows(outliner.proxy()).size(), 2);
    outliner.setChart(second.chart.get());
    QCOMPARE(outliner.chart(), second.chart.get());
    // Both charts give two rows, so a count could not tell which one is shown. Finding the second
    // chart's own drawing in the model does.
    QVERIFY(outliner.model()->indexOfItem(secondTrend).isValid());

    // The first chart's symbol no longer steers the filter.
    first->chart->setSymbol(QStringLiteral("ETH-USD"));
    streamtest::spin();
    // The filter's pattern is the symbol of the chart on show. Had the first chart still been
    // connected, its switch to ETH-USD would have replaced the pattern and hidden the second
    // chart's trend line.
    QCOMPARE(outliner.proxy()->filterRegExp().pattern(), streamtest::kSymbol);
    QCOMPARE(rows(outliner.proxy()).size(), 2);

    outliner.setChart(first->chart.get());
    first.reset();
    // With the chart destroyed, the outliner must report a null chart and an empty model rather
    // than keep rows that point at deleted plot items.
    QVERIFY(!outliner.chart());
    QCOMPARE(outliner.model()->rowCount(), 0);
}

QTEST_MAIN(tst_chartoutliner)
#include "tst_chartoutliner.moc"
