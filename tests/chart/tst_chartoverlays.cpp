// The two helpers a chart lays over its panes: the loading veil and the crosshair relay
// between the price pane and the study panes.

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_picker.h>

#include <memory>

#include "chart/qtachartchart.h"
#include "chart/syncplotpicker.h"
#include "chartrig.h"
#include "plot/candleplot.h"
#include "plot/crosshairplotpicker.h"
#include "plot/macdplot.h"
#include "plot/relativestrengthindexplot.h"
#include "support/animations.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"
#include "support/sessioncapabilities.h"
#include "widgets/activityindicatorview.h"

using streamtest::kBase;
using streamtest::kM5;

namespace {

// A window with a covered area inside it, as the chart's splitter sits inside the chart.
struct VeilRig
{
    QWidget window;
    QWidget *target = new QWidget(&window);
    ActivityIndicatorView *view = new ActivityIndicatorView(target, &window);

    VeilRig()
    {
        window.resize(400, 300);
        target->setGeometry(10, 40, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

using charttest::ChartRig;

QPoint globalOf(QwtPlotPicker *picker)
{
    return picker->canvas()->mapToGlobal(picker->selection().constLast());
}

} // namespace

class TestChartOverlays : public QObject
{
    Q_OBJECT

private slots:
    void veilStartsTranslucentAndLetsClicksThrough();
    void veilFollowsItsTarget();
    void veilFadesInAndOut();
    void aReloadDuringTheFadeOutKeepsTheVeil();
    void veilPaintsItsColourAtItsOpacity();
    void crosshairMovesTogetherAcrossPanes();
    void relayIgnoresOtherPickersAndLonePanes();
};

void TestChartOverlays::veilStartsTranslucentAndLetsClicksThrough()
{
    VeilRig r;
    QCOMPARE(r.view->opacity(), 0.45);
    QVERIFY(!r.view->color().isValid());
    QCOMPARE(r.view->parentWidget(), &r.window);
    QVERIFY(r.view->isVisible()); // shown with its window, not hidden at creation
    QCOMPARE(r.view->geometry(), r.target->geometry());
    // The veil lies over the target, yet the target gets the pointer.
    const QPoint inside = r.target->mapToGlobal(r.target->rect().center());
    QCOMPARE(QApplication::widgetAt(inside), r.target);
}

void TestChartOverlays::veilFollowsItsTarget()
{
    VeilRig r;
    r.target->setGeometry(20, 60, 250, 120);
    QCOMPARE(r.view->geometry(), QRect(20, 60, 250, 120));
    r.window.resize(600, 500);
    r.target->resize(500, 400);
    QCOMPARE(r.view->size(), QSize(500, 400));

    delete r.target; // the veil outlives a destroyed target without touching it
    r.target = nullptr;
    QVERIFY(!r.view->target());
    r.window.resize(300, 200);
}

void TestChartOverlays::veilFadesInAndOut()
{
    VeilRig r;
    r.view->stopAnimating();
    QVERIFY(r.view->isVisible()); // stays until its fade has ended
    QCOMPARE(testsupport::finishAnimations(r.view), 1);
    QCOMPARE(r.view->opacity(), 0.0);
    QVERIFY(!r.view->isVisible());

    r.view->startAnimating();
    QVERIFY(r.view->isVisible());
    QCOMPARE(testsupport::finishAnimations(r.view), 1);
    QCOMPARE(r.view->opacity(), 0.45);
    QVERIFY(r.view->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(r.view->findChildren<QAbstractAnimation *>().isEmpty()); // each fade goes when done
}

void TestChartOverlays::aReloadDuringTheFadeOutKeepsTheVeil()
{
    VeilRig r;
    r.view->stopAnimating();  // bars are in...
    r.view->startAnimating(); // ...and a new load begins before the fade has ended
    testsupport::finishAnimations(r.view);
    QVERIFY(r.view->isVisible());
    QCOMPARE(r.view->opacity(), 0.45);
}

void TestChartOverlays::veilPaintsItsColourAtItsOpacity()
{
    VeilRig r;
    r.view->setColor(QColor(200, 0, 0));
    QImage image(r.view->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    r.view->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor pixel = image.pixelColor(image.rect().center());
    QCOMPARE(pixel.alpha(), qRound(0.45 * 255));
    QCOMPARE(pixel.red(), 200);
    QCOMPARE(pixel.green(), 0);
}

void TestChartOverlays::crosshairMovesTogetherAcrossPanes()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QTAChartChart &chart = *r.chart;
    chart.addIndicator(new MacdPlot);
    chart.addIndicator(new RelativeStrengthIndexPlot);
    streamtest::spin();
    // The chart relays its panes' crosshairs itself.
    QVERIFY(chart.findChild<SyncPlotPicker *>());
    QList<CrossHairPlotPicker *> pickers{chart.pricePlot()->crossHairPicker()};
    for (IndicatorPlot *pane : chart.studyPlots())
        pickers.append(pane->crossHairPicker());
    QList<std::shared_ptr<QSignalSpy>> moves;
    for (CrossHairPlotPicker *picker : pickers) {
        moves.append(std::make_shared<QSignalSpy>(picker, qOverload<const QPointF &>(&QwtPlotPicker::moved)));
    }

    CrossHairPlotPicker *source = pickers.at(1); // the MACD pane
    source->doAppend(QPoint(50, 10));
    for (CrossHairPlotPicker *picker : pickers) {
        QVERIFY(picker->isActive());
        QVERIFY(qAbs(globalOf(picker).x() - globalOf(source).x()) <= 1);
    }

    source->doMove(QPoint(300, 30));
    for (int i = 0; i < pickers.size(); ++i) {
        QVERIFY(qAbs(globalOf(pickers.at(i)).x() - globalOf(source).x()) <= 1);
        QCOMPARE(moves.at(i)->count(), 1); // relayed moves are not relayed back
    }

    // A move in the price pane reaches both study panes as well.
    pickers.at(0)->doMove(QPoint(120, 40));
    for (CrossHairPlotPicker *picker : pickers)
        QVERIFY(qAbs(globalOf(picker).x() - globalOf(pickers.at(0)).x()) <= 1);
}

void TestChartOverlays::relayIgnoresOtherPickersAndLonePanes()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QTAChartChart &chart = *r.chart;
    SyncPlotPicker *sync = chart.findChild<SyncPlotPicker *>();
    QVERIFY(sync);
    CrossHairPlotPicker *price = chart.pricePlot()->crossHairPicker();
    price->doAppend(QPoint(40, 40)); // nothing else to move
    QVERIFY(price->isActive());

    chart.addIndicator(new MacdPlot);
    streamtest::spin();
    CrossHairPlotPicker *study = chart.studyPlots().constFirst()->crossHairPicker();
    // Another kind of picker on the same pane is not a crosshair and is not relayed.
    auto *drawingPicker = new QwtPlotPicker(chart.pricePlot()->canvas());
    drawingPicker->setStateMachine(new QwtPickerDragPointMachine);
    sync->addPicker(drawingPicker);
    emit drawingPicker->appended(QPointF(3.0, 100.0));
    QVERIFY(!study->isActive());

    // A chart's own window is no chart: the relay has no panes to reach.
    QWidget notAChart;
    auto *lone = new MacdPlot(&notAChart);
    SyncPlotPicker stray(&notAChart);
    stray.addPicker(lone->crossHairPicker());
    const QPoint before = price->selection().constLast();
    lone->crossHairPicker()->doAppend(QPoint(10, 10));
    QCOMPARE(price->selection().constLast(), before);
}

QTEST_MAIN(TestChartOverlays)
#include "tst_chartoverlays.moc"
