// Drawing on a chart as the user does it: a tool chosen as the main window's tool actions
// choose it, real mouse events on the price pane's canvas, the chart's selectionMade()
// answered with createDrawing() as the main window answers it; then what the item editor
// lets the mouse do with a locked drawing, that edit commands leave drawings of other
// symbols alone, and what a drop on the chart changes.

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>
#include <qwt_symbol.h>

#include <cmath>
#include <memory>

#include "app/facade/appservices.h"
#include "chartmouse.h"
#include "chartrig.h"
#include "drawings/abstractdrawing.h"
#include "drawings/chartselection.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "plot/candleplot.h"
#include "plot/crosshairplotpicker.h"
#include "plot/drawingtypes.h"
#include "plot/measureplotpicker.h"
#include "plot/plotdisplayname.h"
#include "plot/plotitemtypes.h"
#include "plot/plotpicker.h"
#include "support/sessioncapabilities.h"

using drawingobjects::AbstractDrawing;

namespace {

using charttest::click;
using charttest::drag;
using charttest::press;
using charttest::release;

// How a tool takes its points: one click, a press-drag-release, a channel (drag, then a
// click), n clicks, or clicks ended by the second button.
enum Gesture { Click, Drag, ChannelGesture, Clicks, PolygonGesture };

void perform(QWidget *canvas, Gesture gesture, const QVector<QPoint> &points)
{
    switch (gesture) {
    case Click:
        click(canvas, points[0]);
        break;
    case Drag:
        drag(canvas, points[0], points[1]);
        break;
    case ChannelGesture:
        drag(canvas, points[0], points[1]);
        click(canvas, points[2]);
        break;
    case Clicks:
        for (const QPoint &p : points)
            click(canvas, p);
        break;
    case PolygonGesture:
        for (const QPoint &p : points)
            click(canvas, p);
        press(canvas, points.last(), Qt::RightButton);
        release(canvas, points.last(), Qt::RightButton);
        break;
    }
}

// A tool action as the tools toolbar carries it: the interaction mode (8 for the drawing
// tools) and the tool's rubber band.
std::unique_ptr<QAction> toolAction(int rubberBand, int mode = Orvane::DrawingTool)
{
    auto action = std::make_unique<QAction>();
    action->setData(mode);
    action->setProperty("rubberBand", rubberBand);
    return action;
}

void keyOn(QWidget *canvas, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &release);
}

bool anyPickActive(const QTAChartPlot *pane)
{
    return pane->picker()->isActive() || pane->measurePicker()->isActive() || pane->zoomer()->isActive();
}

AbstractDrawing *addTrend(QTAChartPlot *pane, double from, double to, const QString &symbol)
{
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    AbstractDrawing *trend = factory->createTrend(QPointF(from, 1.0), QPointF(to, 1.5), QPen(Qt::blue, 2));
    trend->setChartSymbol(symbol);
    pane->addDrawing(trend);
    return trend;
}

QPoint pixelOf(const QTAChartPlot *pane, const QPointF &point)
{
    return QPoint(qRound(pane->transform(QwtPlot::xBottom, point.x())),
                  qRound(pane->transform(QwtPlot::yRight, point.y())));
}

// Pixels light in the second picture that were not in the first: a cross, a title, cursor
// tags or a measure line left on the chart's darker canvas.
int newLightPixels(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x)
            changed += qGray(after.pixel(x, y)) >= 200 && qGray(before.pixel(x, y)) < 200 ? 1 : 0;
    }
    return changed;
}

} // namespace

class tst_chartdrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolDrawsByMouse_data();
    void toolDrawsByMouse();
    void noPickNoDrawing();
    void dragOnAClickToolLeavesNothing_data();
    void dragOnAClickToolLeavesNothing();
    void dragLeavesNothingOnScreen_data();
    void dragLeavesNothingOnScreen();
    void pickThePointerLeftEndsWithoutCross();
    void lockStopsADrag();
    void editCommandsSkipOtherSymbols();
    void textDrop_data();
    void textDrop();
    void chartSymbolDrop();
    void keysStartNoPick_data();
    void keysStartNoPick();
    void pickEndsWhenTheChartMovesOn_data();
    void pickEndsWhenTheChartMovesOn();
    void newBarsWaitForTheInputToEnd_data();
    void newBarsWaitForTheInputToEnd();
    void aMenuTakesTheRelease();
};

void tst_chartdrawing::toolDrawsByMouse_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("rubberBand");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<int>("pointCount");
    QTest::addColumn<int>("rtti");

    const int drawing = PlotItemType::Drawing;
    QTest::newRow("trend line") << 0 << 101 << int(Drag) << 2 << drawing;
    QTest::newRow("vertical line") << 1 << 2 << int(Click) << 1 << drawing;
    QTest::newRow("horizontal line") << 2 << 1 << int(Click) << 1 << drawing;
    QTest::newRow("horizontal ray") << 29 << 1 << int(Click) << 1 << drawing;
    QTest::newRow("fibonacci retracement") << 3 << 104 << int(Drag) << 2 << drawing;
    QTest::newRow("fibonacci time") << 18 << 101 << int(Drag) << 2 << drawing;
    QTest::newRow("rectangle") << 4 << 4 << int(Drag) << 2 << drawing;
    QTest::newRow("ellipse") << 5 << 5 << int(Drag) << 2 << drawing;
    QTest::newRow("symbol marker") << 8 << 102 << int(Click) << 1 << int(PlotItemType::Marker);
    QTest::newRow("channel") << 9 << 103 << int(ChannelGesture) << 3 << drawing;
    QTest::newRow("triangle") << 10 << 105 << int(Clicks) << 3 << drawing;
    QTest::newRow("pitchfork") << 12 << 105 << int(Clicks) << 3 << drawing;
    QTest::newRow("polyline") << 11 << 6 << int(PolygonGesture) << 3 << drawing;
    QTest::newRow("polygon") << 15 << 6 << int(PolygonGesture) << 4 << drawing;
    QTest::newRow("xabcd pattern") << 20 << 106 << int(Clicks) << 5 << drawing;
    QTest::newRow("abcd pattern") << 21 << 107 << int(Clicks) << 4 << drawing;
    QTest::newRow("three drives") << 22 << 109 << int(Clicks) << 7 << drawing;
    QTest::newRow("elliott impulse") << 25 << 108 << int(Clicks) << 6 << drawing;
    QTest::newRow("risk reward caliper") << 31 << 111 << int(Clicks) << 3 << drawing;
    QTest::newRow("price tag") << 32 << 102 << int(Click) << 1 << drawing;
    QTest::newRow("price dimension") << 36 << 101 << int(Drag) << 2 << drawing;
    QTest::newRow("horizontal zone") << 38 << 112 << int(Drag) << 2 << drawing;
    QTest::newRow("vertical zone") << 39 << 114 << int(Drag) << 2 << drawing;
}

void tst_chartdrawing::dragOnAClickToolLeavesNothing_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("fibonacci extension") << 17;
    QTest::newRow("arc") << 19;
    QTest::newRow("triangle") << 10;
}

// A three-click tool dragged instead of clicked: the release ends the pick with nothing drawn
// and no rubber band left behind; three clicks afterwards draw as ever.
void tst_chartdrawing::dragOnAClickToolLeavesNothing()
{
    QFETCH(int, tool);
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *pane = chart->pricePlot();
    const std::unique_ptr<QAction> action = toolAction(105);
    chart->slotSelectedToolBoxAction(action.get());
    QwtPlotItem *made = nullptr;
    QSignalSpy picks(chart, &QTAChartChart::selectionMade);
    connect(chart, &QTAChartChart::selectionMade, this, [&] {
        QVariantMap request;
        request.insert(QStringLiteral("pen"), QPen(Qt::darkGreen, 2));
        request.insert(QStringLiteral("brush"), QBrush(Qt::yellow));
        request.insert(QStringLiteral("drawingOptions"), 0);
        request.insert(QStringLiteral("drawingTool"), tool);
        made = chart->createDrawing(request);
    });
    QWidget *canvas = pane->canvas();
    const auto at = [canvas](int x, int y) { return QPoint(canvas->width() * x / 100, canvas->height() * y / 100); };
    const auto before = pane->drawings().size();

    charttest::drag(canvas, at(20, 30), at(50, 60));
    charttest::move(canvas, at(70, 40));
    QVERIFY(!pane->picker()->isActive());
    QVERIFY(pane->picker()->selection().isEmpty());
    QCOMPARE(picks.count(), 0);
    QCOMPARE(pane->drawings().size(), before);

    perform(canvas, Clicks, {at(20, 30), at(50, 60), at(70, 40)});
    QCOMPARE(picks.count(), 1);
    QVERIFY(made);
    QCOMPARE(pane->drawings().size(), before + 1);
    QVERIFY(!pane->picker()->isActive());
}

void tst_chartdrawing::dragLeavesNothingOnScreen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rubberBand");
    QTest::newRow("fibonacci extension") << int(Orvane::DrawingTool) << int(pickercode::ThreePoints);
    QTest::newRow("measure") << int(Orvane::Measure) << -1;
}

// A drag through the window as the platform delivers it, on a three-click tool (which draws
// nothing) or with the measure tool, then the pointer off the chart: the chart looks as it
// did before, with no cross, title, cursor tag, rubber band or measure line left on it.
void tst_chartdrawing::dragLeavesNothingOnScreen()
{
    QFETCH(int, mode);
    QFETCH(int, rubberBand);
    charttest::HostedChart h;
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *pane = chart->pricePlot();
    QWidget *canvas = pane->canvas();
    QAction action;
    action.setData(mode);
    if (rubberBand >= 0)
        action.setProperty("rubberBand", rubberBand);
    chart->slotSelectedToolBoxAction(&action);
    // Right of the data tip, which stands at the canvas' left while the pointer is on it.
    const auto at = [canvas](int x, int y) { return QPoint(canvas->width() * x / 100, canvas->height() * y / 100); };
    const auto gesture = [&h, canvas, &at](int x, int y) {
        const auto inHost = [&h, canvas](const QPoint &p) { return canvas->mapTo(&h.host, p); };
        h.leave();
        h.moveTo(canvas, at(x - 5, y - 2));
        h.moveTo(canvas, at(x, y));
        QTest::mousePress(h.host.windowHandle(), Qt::LeftButton, Qt::NoModifier, inHost(at(x, y)));
        h.moveTo(canvas, at(x + 10, y + 13));
        h.moveTo(canvas, at(x + 20, y + 28));
        QTest::mouseRelease(h.host.windowHandle(), Qt::LeftButton, Qt::NoModifier, inHost(at(x + 20, y + 28)));
        h.moveTo(canvas, at(x + 22, y + 30));
        h.leave();
        streamtest::spin();
    };
    // The reference is taken after a first gesture elsewhere, whose leftovers would stand
    // apart from the next one's.
    gesture(40, 20);
    const QImage before = h.settledPicture();
    gesture(55, 40);

    QVERIFY(!pane->crossHairPicker()->isActive());
    QVERIFY(!pane->picker()->isActive());
    QVERIFY(!pane->measurePicker()->isActive());
    QVERIFY(!pane->displayNameItem()->isVisible());
    const QImage after = h.settledPicture();
    QCOMPARE(after.size(), before.size());
    // Light pixels that were not there before: the cross, the title, the cursor tags and the
    // measure line are light on the chart's darker canvas. The canvas' whole shade differs
    // between the two pictures in this rig and is no leftover.
    QCOMPARE(newLightPixels(before, after), 0);
}

// A click of a three-click tool, then the pointer off the chart while the pick waits for its
// next click, and Escape: the cross, switched off for the pick, heard no leave of its own and
// must not come back where the pointer left the canvas.
void tst_chartdrawing::pickThePointerLeftEndsWithoutCross()
{
    charttest::HostedChart h;
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *pane = chart->pricePlot();
    QWidget *canvas = pane->canvas();
    QAction action;
    action.setData(int(Orvane::DrawingTool));
    action.setProperty("rubberBand", int(pickercode::ThreePoints));
    chart->slotSelectedToolBoxAction(&action);
    const auto at = [canvas](int x, int y) { return QPoint(canvas->width() * x / 100, canvas->height() * y / 100); };
    const auto inHost = [&h, canvas](const QPoint &p) { return canvas->mapTo(&h.host, p); };
    h.restOn(canvas);
    h.leave();
    streamtest::spin();
    const QImage before = h.settledPicture();

    h.moveTo(canvas, at(50, 60));
    QTest::mousePress(h.host.windowHandle(), Qt::LeftButton, Qt::NoModifier, inHost(at(50, 60)));
    QTest::mouseRelease(h.host.windowHandle(), Qt::LeftButton, Qt::NoModifier, inHost(at(50, 60)));
    h.moveTo(canvas, at(60, 40));
    QVERIFY(pane->picker()->isActive());
    h.leave();
    QTest::keyClick(canvas, Qt::Key_Escape);
    streamtest::spin();

    QVERIFY(!pane->picker()->isActive());
    QVERIFY(!pane->crossHairPicker()->isActive());
    const QImage after = h.settledPicture();
    QCOMPARE(after.size(), before.size());
    // The cross is light on the chart's darker canvas.
    QCOMPARE(newLightPixels(before, after), 0);
}

void tst_chartdrawing::toolDrawsByMouse()
{
    QFETCH(int, tool);
    QFETCH(int, rubberBand);
    QFETCH(int, gesture);
    QFETCH(int, pointCount);
    QFETCH(int, rtti);

    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *pane = chart->pricePlot();
    const auto before = pane->drawings().size();

    const std::unique_ptr<QAction> action = toolAction(rubberBand);
    chart->slotSelectedToolBoxAction(action.get());

    // The main window's answer to a finished pick.
    QwtPlotItem *made = nullptr;
    QSignalSpy picks(chart, &QTAChartChart::selectionMade);
    connect(chart, &QTAChartChart::selectionMade, this, [&] {
        QVariantMap request;
        request.insert(QStringLiteral("pen"), QPen(Qt::darkGreen, 2));
        request.insert(QStringLiteral("brush"), QBrush(Qt::yellow));
        request.insert(QStringLiteral("drawingOptions"), 0);
        if (tool == 8) {
            request.insert(QStringLiteral("style"), int(QwtSymbol::Diamond));
            request.insert(QStringLiteral("size"), QSize(12, 12));
        }
        request.insert(QStringLiteral("drawingTool"), tool);
        made = chart->createDrawing(request);
    });

    QWidget *canvas = pane->canvas();
    QVector<QPoint> points;
    for (int i = 0; i < pointCount; ++i) {
        points << QPoint(canvas->width() * (15 + 10 * i) / 100, canvas->height() * (i % 2 ? 60 : 30) / 100);
    }
    perform(canvas, Gesture(gesture), points);

    QCOMPARE(picks.count(), 1);
    QVERIFY(made);
    QCOMPARE(made->rtti(), rtti);
    QCOMPARE(made->plot(), static_cast<QwtPlot *>(pane));
    QCOMPARE(pane->drawings().size(), before + 1);
    QVERIFY(pane->drawings().contains(made));
    if (auto *drawing = dynamic_cast<AbstractDrawing *>(made)) {
        QCOMPARE(drawing->drawingType(), tool);
        QCOMPARE(drawing->chartSymbol(), streamtest::kSymbol);
        // The first anchor lies where the first press was (within the bar the magnet may pick);
        // the point-list drawings (more than three points, polylines) keep no anchors.
        if (pointCount > 3 || tool == 11)
            return;
        const double bar = pane->invTransform(QwtPlot::xBottom, points.first().x());
        QVERIFY2(qAbs(drawing->point1().x() - bar) <= 1.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(drawing->point1().x()).arg(bar)));
    }
}

void tst_chartdrawing::noPickNoDrawing()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QVariantMap request;
    request.insert(QStringLiteral("drawingTool"), 0);
    QVERIFY(!rig.chart->createDrawing(request));
    QVERIFY(rig.chart->pricePlot()->drawings().isEmpty());

    // A pick whose pane is gone makes nothing either: the selection forgets the pane.
    QVERIFY(!rig.chart->selection()->plot());
}

void tst_chartdrawing::lockStopsADrag()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *pane = rig.chart->pricePlot();
    rig.chart->activateChartTool(Orvane::Move);
    const double low = pane->invTransform(QwtPlot::yRight, pane->canvas()->height() * 0.7);
    const double high = pane->invTransform(QwtPlot::yRight, pane->canvas()->height() * 0.3);
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    AbstractDrawing *trend = factory->createTrend(QPointF(20, low), QPointF(60, high), QPen(Qt::blue, 2));
    trend->setChartSymbol(streamtest::kSymbol);
    pane->addDrawing(trend);
    pane->replot();

    QWidget *canvas = pane->canvas();
    const QPoint middle = pixelOf(pane, (trend->point1() + trend->point2()) / 2);
    const QPoint away = middle + QPoint(80, 40);

    trend->setSelected(true);
    qobject_cast<PlotItemEditor *>(pane->plotItemEditor())->setSelectedItemsLocked(true);
    QVERIFY(trend->isLocked());
    const QPointF lockedAt = trend->point1();
    drag(canvas, middle, away);
    QCOMPARE(trend->point1(), lockedAt);

    trend->setSelected(true);
    qobject_cast<PlotItemEditor *>(pane->plotItemEditor())->setSelectedItemsLocked(false);
    drag(canvas, middle, away);
    QVERIFY(trend->point1().x() > lockedAt.x() + 1);
}

// An edit command reaches only what the user can see: drawings of the chart's symbol.
void tst_chartdrawing::editCommandsSkipOtherSymbols()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *pane = rig.chart->pricePlot();
    AbstractDrawing *mine = addTrend(pane, 10, 20, streamtest::kSymbol);
    AbstractDrawing *other = addTrend(pane, 30, 40, QStringLiteral("ETH-USD"));
    other->setSelected(true);
    // As a symbol change runs it (a private slot of the chart).
    QMetaObject::invokeMethod(rig.chart.get(), "showDrawingsForSymbol", Q_ARG(QString, streamtest::kSymbol));
    QVERIFY(!other->isVisible());
    QVERIFY(!other->isSelected());

    rig.chart->selectAll();
    QVERIFY(mine->isSelected());
    QVERIFY(!other->isSelected());
    rig.chart->duplicate();
    QCOMPARE(pane->drawings().size(), 3);
    rig.chart->selectAll();
    rig.chart->delete_();
    QCOMPARE(pane->drawings(), QList<QwtPlotItem *>({other}));
}

void tst_chartdrawing::textDrop_data()
{
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("accepted");

    const int crypto = int(sessiontest::cryptoCapabilities());
    // An empty feed: the chart keeps the rig's feed.
    const QString feed;
    QTest::newRow("feed and symbol") << crypto << "GDAX:ETH-USD" << "GDAX" << "ETH-USD" << true;
    QTest::newRow("symbol alone") << crypto << "ETH-USD" << feed << "ETH-USD" << true;
    QTest::newRow("first of a list") << crypto << "\n LTC-USD |ETH-USD,BTC-EUR" << feed << "LTC-USD" << true;
    QTest::newRow("feed, empty symbol") << crypto << "BITFINEX:" << "BITFINEX" << "" << true;
    QTest::newRow("separators only") << crypto << " ,|\t" << feed << streamtest::kSymbol << false;
    // A session of offered instruments takes only symbols its offers know; this chart has no
    // session.
    QTest::newRow("broker, unknown symbol") << int(sessiontest::brokerCapabilities()) << "EUR/USD" << feed
                                            << streamtest::kSymbol << false;
    QTest::newRow("offered instruments, unknown symbol")
        << int(cxdata::BrokerCapability::OfferedInstruments) << "EUR/USD" << feed << streamtest::kSymbol << false;
}

void tst_chartdrawing::textDrop()
{
    QFETCH(int, capabilities);
    QFETCH(QString, text);
    QFETCH(QString, feed);
    QFETCH(QString, symbol);
    QFETCH(bool, accepted);

    AppServices services;
    services.capabilities = cxdata::BrokerCapabilities(capabilities);
    charttest::ChartRig rig(services);
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));

    QMimeData mime;
    mime.setText(text);
    const QPoint at = rig.chart->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.chart.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(rig.chart.get(), &drop);

    QCOMPARE(drop.isAccepted(), accepted);
    QCOMPARE(rig.chart->stream()->dataFeed().name(), feed.isEmpty() ? rig.rig.feed.feed().name() : feed);
    QCOMPARE(rig.chart->stream()->symbol(), symbol);
}

void tst_chartdrawing::chartSymbolDrop()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    const QString format = QString::fromLatin1(BestBidOfferTableModel::ChartSymbolMimeType);
    const QPoint at = rig.chart->rect().center();

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << fx::ChartSymbol(QStringLiteral("ETH-EUR"), rig.rig.feed.feed());
    }
    QMimeData both;
    both.setText(QStringLiteral("ignored"));
    both.setData(format, bytes);
    QDragEnterEvent enter(at, Qt::CopyAction, &both, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.chart.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &both, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.chart.get(), &drop);
    QCOMPARE(rig.chart->stream()->symbol(), QStringLiteral("ETH-EUR"));
    QCOMPARE(rig.chart->stream()->dataFeed(), rig.rig.feed.feed());

    // A broken record changes nothing.
    QMimeData broken;
    broken.setText(QStringLiteral("ETH-USD"));
    broken.setData(format, bytes.left(7));
    QDragEnterEvent enterBroken(at, Qt::CopyAction, &broken, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.chart.get(), &enterBroken);
    QDropEvent dropBroken(at, Qt::CopyAction, &broken, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.chart.get(), &dropBroken);
    QCOMPARE(rig.chart->stream()->symbol(), QStringLiteral("ETH-EUR"));
    QVERIFY(!dropBroken.isAccepted());

    QMimeData only;
    only.setData(format, bytes);
    // Without a text form the drag is refused at once.
    QDragEnterEvent refused(at, Qt::CopyAction, &only, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.chart.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

void tst_chartdrawing::keysStartNoPick_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rubberBand");
    QTest::addColumn<int>("key");

    QTest::newRow("trend line, Return") << int(Orvane::DrawingTool) << int(pickercode::TwoPoints) << int(Qt::Key_Return);
    QTest::newRow("trend line, Space") << int(Orvane::DrawingTool) << int(pickercode::TwoPoints) << int(Qt::Key_Space);
    QTest::newRow("triangle, Return") << int(Orvane::DrawingTool) << int(pickercode::ThreePoints) << int(Qt::Key_Return);
    QTest::newRow("selection, Return") << int(Orvane::Selection) << int(pickercode::None) << int(Qt::Key_Return);
    QTest::newRow("hand, Return") << int(Orvane::Hand) << int(pickercode::None) << int(Qt::Key_Return);
    QTest::newRow("measure, Return") << int(Orvane::Measure) << int(pickercode::TwoPoints) << int(Qt::Key_Return);
    QTest::newRow("zoom, Return") << int(Orvane::Zoom) << int(pickercode::None) << int(Qt::Key_Return);
}

// A pick starts with the mouse only: the selection keys on a chart that holds the focus,
// pressed again and again with the pointer moving between, start nothing and draw nothing.
void tst_chartdrawing::keysStartNoPick()
{
    QFETCH(int, mode);
    QFETCH(int, rubberBand);
    QFETCH(int, key);

    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *pane = chart->pricePlot();
    const std::unique_ptr<QAction> action = toolAction(rubberBand, mode);
    chart->slotSelectedToolBoxAction(action.get());
    QSignalSpy picks(chart, &QTAChartChart::selectionMade);
    QWidget *canvas = pane->canvas();
    const auto before = pane->drawings().size();

    for (int i = 0; i < 4; ++i) {
        charttest::move(canvas, QPoint(canvas->width() * (20 + 15 * i) / 100, canvas->height() * (30 + 10 * i) / 100));
        keyOn(canvas, key);
        QVERIFY2(!anyPickActive(pane), qPrintable(QStringLiteral("key %1").arg(i + 1)));
    }
    keyOn(canvas, Qt::Key_Space);
    QVERIFY(!anyPickActive(pane));
    QCOMPARE(picks.count(), 0);
    QCOMPARE(pane->drawings().size(), before);
}

void tst_chartdrawing::pickEndsWhenTheChartMovesOn_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held");

    QTest::newRow("focus lost between clicks") << "focus" << false;
    QTest::newRow("another tool") << "tool" << false;
    QTest::newRow("another interaction mode") << "mode" << false;
    QTest::newRow("another symbol") << "symbol" << false;
    // The release of a drag still comes to the canvas: the drag draws as ever.
    QTest::newRow("focus lost during a drag") << "focus" << true;
}

// A pick waiting for its next click ends with nothing drawn when the focus leaves the chart,
// another tool is chosen or the chart switches to another symbol.
void tst_chartdrawing::pickEndsWhenTheChartMovesOn()
{
    QFETCH(QString, change);
    QFETCH(bool, held);

    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *pane = chart->pricePlot();
    const std::unique_ptr<QAction> action = toolAction(held ? pickercode::TwoPoints : pickercode::ThreePoints);
    chart->slotSelectedToolBoxAction(action.get());
    QSignalSpy picks(chart, &QTAChartChart::selectionMade);
    QWidget *canvas = pane->canvas();
    const auto at = [canvas](int x, int y) { return QPoint(canvas->width() * x / 100, canvas->height() * y / 100); };

    if (held) {
        press(canvas, at(20, 30));
        charttest::move(canvas, at(40, 50), Qt::LeftButton);
    } else {
        click(canvas, at(20, 30));
        charttest::move(canvas, at(40, 50));
    }
    QVERIFY(pane->picker()->isActive());

    if (change == QLatin1String("focus")) {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(canvas, &out);
    } else if (change == QLatin1String("tool")) {
        const std::unique_ptr<QAction> other = toolAction(pickercode::Rectangle);
        chart->slotSelectedToolBoxAction(other.get());
    } else if (change == QLatin1String("mode")) {
        const std::unique_ptr<QAction> selection = toolAction(pickercode::None, Orvane::Selection);
        chart->slotSelectedToolBoxAction(selection.get());
    } else {
        chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), rig.rig.feed.feed()));
        streamtest::spin();
    }

    if (held) {
        QVERIFY(pane->picker()->isActive());
        charttest::move(canvas, at(60, 40), Qt::LeftButton);
        release(canvas, at(60, 40));
        QCOMPARE(picks.count(), 1);
        return;
    }
    QVERIFY(!pane->picker()->isActive());
    QVERIFY(pane->picker()->selection().isEmpty());
    charttest::move(canvas, at(60, 40));
    QVERIFY(!pane->picker()->isActive());
    QCOMPARE(picks.count(), 0);
}

void tst_chartdrawing::newBarsWaitForTheInputToEnd_data()
{
    QTest::addColumn<bool>("pick");

    QTest::newRow("a trend line being drawn") << true;
    QTest::newRow("a trend line being moved") << false;
}

// With Track Right on and the view scrolled back, a bar that closes while a pick or a drag is
// held leaves the view where it is, so the line lands on the bars under the pointer; the view
// shows the new bar once the input ends.
void tst_chartdrawing::newBarsWaitForTheInputToEnd()
{
    QFETCH(bool, pick);

    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 200 * streamtest::kM5, 200)));
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *pane = chart->pricePlot();
    QVERIFY(pane->ensureLastVisible());
    // Away from both ends: older bars are not asked for, the newest are out of sight.
    pane->setAxisScale(QwtPlot::xBottom, 60, 120);
    pane->replot();
    streamtest::spin();
    // The bars in view; the ticks within may be laid out again (a loaded machine lays out the
    // axis late), which moves nothing under the pointer.
    const auto shown = [pane] {
        const QwtScaleDiv div = pane->axisScaleDiv(QwtPlot::xBottom);
        return qMakePair(div.lowerBound(), div.upperBound());
    };
    const QPair<double, double> view = shown();
    QCOMPARE(view, qMakePair(60.0, 120.0));

    QWidget *canvas = pane->canvas();
    const auto at = [canvas](int x, int y) { return QPoint(canvas->width() * x / 100, canvas->height() * y / 100); };
    QPoint from = at(25, 40);
    const QPoint to = at(70, 60);
    // The main window's answer to a finished pick: a trend line.
    QwtPlotItem *made = nullptr;
    connect(chart, &QTAChartChart::selectionMade, this, [&] {
        QVariantMap request;
        request.insert(QStringLiteral("pen"), QPen(Qt::darkGreen, 2));
        request.insert(QStringLiteral("drawingOptions"), 0);
        request.insert(QStringLiteral("drawingTool"), 0);
        made = chart->createDrawing(request);
    });
    AbstractDrawing *moved = nullptr;
    if (pick) {
        const std::unique_ptr<QAction> action = toolAction(pickercode::TwoPoints);
        chart->slotSelectedToolBoxAction(action.get());
    } else {
        chart->activateChartTool(Orvane::Move);
        const double bar = std::round(pane->invTransform(QwtPlot::xBottom, from.x()));
        const double price = pane->invTransform(QwtPlot::yRight, from.y());
        auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
        moved = factory->createTrend(QPointF(bar - 5, price), QPointF(bar + 5, price), QPen(Qt::blue, 2));
        moved->setChartSymbol(streamtest::kSymbol);
        pane->addDrawing(moved);
        pane->replot();
        moved->setSelected(true);
        from = pixelOf(pane, QPointF(bar, price));
    }
    const double fromBar = pane->invTransform(QwtPlot::xBottom, from.x());
    const double toBar = pane->invTransform(QwtPlot::xBottom, to.x());
    const double movedStart = moved ? moved->point1().x() : 0.0;

    press(canvas, from);
    charttest::move(canvas, (from + to) / 2, Qt::LeftButton);
    // The live bar closes: a price of the next bar's period opens a new one.
    rig.rig.feed.pushPrice(streamtest::quote(streamtest::kBase + 1000, 300.0));
    streamtest::spin();
    QCOMPARE(chart->candles()->size(), 201);
    QCOMPARE(shown(), view);
    charttest::move(canvas, to, Qt::LeftButton);
    release(canvas, to);

    if (pick) {
        auto *line = dynamic_cast<AbstractDrawing *>(made);
        QVERIFY(line);
        QVERIFY2(qAbs(line->point1().x() - fromBar) <= 1.0, qPrintable(QString::number(line->point1().x())));
        QVERIFY2(qAbs(line->point2().x() - toBar) <= 1.0, qPrintable(QString::number(line->point2().x())));
    } else {
        QVERIFY2(qAbs(moved->point1().x() - (movedStart + toBar - fromBar)) <= 1.0,
                 qPrintable(QString::number(moved->point1().x())));
    }
    // Once the input has ended, Track Right shows the new bar.
    QTRY_VERIFY(pane->axisScaleDiv(QwtPlot::xBottom).upperBound() >= 200);
}

// A right press opens the chart's menu, which takes the release: no button stays held on the
// canvas, so with the pointer gone from the chart without a move on it, a bar that closes
// still moves the view as Track Right asks.
void tst_chartdrawing::aMenuTakesTheRelease()
{
    charttest::HostedChart h;
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(streamtest::kBase - 200 * streamtest::kM5, 200)));
    CandlePlot *pane = chart->pricePlot();
    QVERIFY(pane->ensureLastVisible());
    pane->setAxisScale(QwtPlot::xBottom, 60, 120);
    pane->replot();
    streamtest::spin();
    QWidget *canvas = pane->canvas();
    const QPoint at = canvas->mapTo(&h.host, QPoint(canvas->width() / 2, canvas->height() / 2));
    h.restOn(canvas);

    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        QWidget *menu = QApplication::activePopupWidget();
        menuShown = menu != nullptr;
        // The release comes while the menu is up, and goes to it; then the menu closes.
        QTest::mouseRelease(h.host.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        if (menu)
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::mousePress(h.host.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QVERIFY(menuShown);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    h.leave();
    QVERIFY(!pane->isInputInProgress());

    h.r.rig.feed.pushPrice(streamtest::quote(streamtest::kBase + 1000, 300.0));
    streamtest::spin();
    QCOMPARE(chart->candles()->size(), 201);
    QTRY_VERIFY(pane->axisScaleDiv(QwtPlot::xBottom).upperBound() >= 200);
}

QTEST_MAIN(tst_chartdrawing)
#include "tst_chartdrawing.moc"
