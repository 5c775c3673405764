#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include "marketdata/tacandles.h"
#include "plot/orvane.h"
#include "plot/plotaxisscaler.h"
#include "plot/plotdraftingscale.h"
#include "plot/plotmagnifier.h"
#include "plot/plotpanner.h"
#include "plot/qtachartplot.h"

namespace {

constexpr double PixelsPerUnit = 10.0;

// A pane that counts its redraws.
class Pane : public QTAChartPlot
{
public:
    int replots = 0;
    void replot() override
    {
        ++replots;
        QTAChartPlot::replot();
    }
};

// Not the price pane class, but a pane that says it is a price pane: the panner keeps it
// near its bars and asks it for its last bar.
class PricePane : public Pane
{
public:
    bool isPricePane() const override { return true; }
};

// Named as the price pane class but not saying so: the panner leaves it alone.
class CandlePlot : public Pane
{
    Q_OBJECT
};

QSharedPointer<TACandles> bars(int n)
{
    auto candles = QSharedPointer<TACandles>::create();
    for (int i = 0; i < n; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.0 + i;
        bar.timestamp = 1514764800000.0 + i * 3600000.0;
        candles->append(bar);
    }
    return candles;
}

// Lays out a pane at a fixed size so that both working axes have exactly ten pixels
// per unit: the time axis starts at timeLower, the value axis at 0.
void layOut(QTAChartPlot &pane, double timeLower = 0.0)
{
    pane.setAutoReplot(true); // as the price and study panes have it
    pane.enableAxis(QwtPlot::yLeft, false);
    pane.enableAxis(QwtPlot::yRight, true);
    // Fixed room for the labels: new labels after a pan or zoom do not move the canvas.
    pane.axisScaleDraw(QwtPlot::yRight)->setMinimumExtent(100);
    pane.resize(800, 600);
    // Shown, so that the axis widgets lay out their scales as they are resized; nothing
    // here needs the window to be exposed.
    pane.show();
    // The scale widgets' sizes follow their labels: settle the layout and the ranges
    // together.
    for (int i = 0; i < 4; ++i) {
        pane.updateLayout();
        const double timeWidth = pane.canvasMap(QwtPlot::xBottom).pDist() / PixelsPerUnit;
        const double valueWidth = pane.canvasMap(QwtPlot::yRight).pDist() / PixelsPerUnit;
        pane.setAxisScale(QwtPlot::xBottom, timeLower, timeLower + timeWidth);
        pane.setAxisScale(QwtPlot::yRight, 0.0, valueWidth);
        pane.replot();
    }
    pane.updateLayout();
    pane.replot();
}

double unitsPerPixel(const QTAChartPlot &pane, int axis)
{
    const QwtScaleMap map = pane.canvasMap(axis);
    return std::fabs(map.sDist() / map.pDist());
}

QPair<double, double> bounds(const QwtPlot &pane, int axis)
{
    const QwtScaleDiv &div = pane.axisScaleDiv(axis);
    return qMakePair(div.lowerBound(), div.upperBound());
}

void setRange(QwtPlot &pane, int axis, double lower, double upper)
{
    pane.setAxisScale(axis, lower, upper);
    pane.updateAxes();
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void sendWheel(QWidget *widget, const QPoint &pos, const QPoint &angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

void sendEvent(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

bool near(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance;
}

// Pixels of the given colour the overlay paints, and the rows they lie on.
int paintedPixels(QWidget *overlay, const QColor &colour, QSet<int> *rows = nullptr)
{
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay->render(&image);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 128 && std::abs(pixel.red() - colour.red()) < 60
                && std::abs(pixel.green() - colour.green()) < 60 && std::abs(pixel.blue() - colour.blue()) < 60) {
                ++count;
                if (rows)
                    rows->insert(y);
            }
        }
    }
    return count;
}

} // namespace

class tst_panzoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtureHasTenPixelsPerUnit();
    void pannerDragsLive();
    void pannerIgnoresOtherPresses_data();
    void pannerIgnoresOtherPresses();
    void pannerWheel_data();
    void pannerWheel();
    void pannerKeepsPricePaneNearBars_data();
    void pannerKeepsPricePaneNearBars();
    void pannerDragStopsAtBars();
    void magnifierRescale_data();
    void magnifierRescale();
    void magnifierKeys_data();
    void magnifierKeys();
    void magnifierWheel_data();
    void magnifierWheel();
    void axisScalerDrag_data();
    void axisScalerDrag();
    void axisScalerIgnores_data();
    void axisScalerIgnores();
    void draftingScaleFollowsPointer();
    void draftingScaleVisibility();
};

void tst_panzoom::fixtureHasTenPixelsPerUnit()
{
    Pane pane;
    layOut(pane, 100.0);
    QVERIFY(near(unitsPerPixel(pane, QwtPlot::xBottom), 1.0 / PixelsPerUnit));
    QVERIFY(near(unitsPerPixel(pane, QwtPlot::yRight), 1.0 / PixelsPerUnit));
    QCOMPARE(bounds(pane, QwtPlot::xBottom).first, 100.0);
}

void tst_panzoom::pannerDragsLive()
{
    Pane pane;
    layOut(pane, 100.0);
    pane.enableChartAction(Orvane::Hand);
    PlotPanner *panner = pane.panner();
    QSignalSpy activated(panner, &PlotPanner::activated);
    QWidget *canvas = pane.canvas();
    const auto time0 = bounds(pane, QwtPlot::xBottom);
    const auto value0 = bounds(pane, QwtPlot::yRight);

    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toBool(), true);

    // Dragging right by 30 pixels shows bars 3 older, redrawn at once (one replot per
    // move, no grabbed picture). While auto-scaling owns the value axis it stays.
    pane.replots = 0;
    sendMouse(canvas, QEvent::MouseMove, QPoint(430, 280), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(pane.replots, 1);
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(time0.first - 3.0, time0.second - 3.0));
    QCOMPARE(bounds(pane, QwtPlot::yRight), value0);
    QVERIFY(!panner->isVisible());

    panner->panAxis(QwtPlot::yRight, 40);
    QCOMPARE(bounds(pane, QwtPlot::yRight), value0);

    // With auto-scaling off the value axis follows the pointer too: both ranges move by
    // the distance dragged, in the units of the maps the step starts from.
    pane.setAutoScale(false);
    QCoreApplication::sendPostedEvents(&pane, QEvent::LayoutRequest);
    const auto time1 = bounds(pane, QwtPlot::xBottom);
    const auto value1 = bounds(pane, QwtPlot::yRight);
    const QwtScaleMap xMap = pane.canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = pane.canvasMap(QwtPlot::yRight);
    const double dx = xMap.invTransform(410) - xMap.invTransform(430);
    const double dy = yMap.invTransform(330) - yMap.invTransform(280);
    QVERIFY(dx < 0 && dy < 0);
    sendMouse(canvas, QEvent::MouseMove, QPoint(410, 330), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(pane.replots, 2);
    QVERIFY(near(bounds(pane, QwtPlot::xBottom).first, time1.first - dx));
    QVERIFY(near(bounds(pane, QwtPlot::xBottom).second, time1.second - dx));
    QVERIFY(near(bounds(pane, QwtPlot::yRight).first, value1.first - dy));
    QVERIFY(near(bounds(pane, QwtPlot::yRight).second, value1.second - dy));

    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(410, 330), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(1).at(0).toBool(), false);

    // Moves after the release leave the range alone.
    const auto after = bounds(pane, QwtPlot::xBottom);
    sendMouse(canvas, QEvent::MouseMove, QPoint(600, 100), Qt::NoButton, Qt::NoButton);
    QCOMPARE(bounds(pane, QwtPlot::xBottom), after);

    // A release that never came (the panner was off meanwhile) ends the drag at the next
    // move instead of letting the bare pointer pan.
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton, Qt::LeftButton);
    panner->setEnabled(false);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(400, 300), Qt::LeftButton, Qt::NoButton);
    panner->setEnabled(true);
    sendMouse(canvas, QEvent::MouseMove, QPoint(500, 300), Qt::NoButton, Qt::NoButton);
    QCOMPARE(bounds(pane, QwtPlot::xBottom), after);
    QVERIFY(!panner->isDragging());
    QCOMPARE(activated.count(), 4);
    QCOMPARE(activated.at(3).at(0).toBool(), false);
}

void tst_panzoom::pannerIgnoresOtherPresses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("right button") << int(Qt::RightButton) << int(Qt::NoModifier);
    QTest::newRow("left with Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier);
    QTest::newRow("left with Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier);
}

void tst_panzoom::pannerIgnoresOtherPresses()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);

    Pane pane;
    layOut(pane, 100.0);
    pane.enableChartAction(Orvane::Hand);
    QSignalSpy activated(pane.panner(), &PlotPanner::activated);
    QWidget *canvas = pane.canvas();
    const auto time0 = bounds(pane, QwtPlot::xBottom);
    const auto mouseButton = Qt::MouseButton(button);
    const auto keys = Qt::KeyboardModifiers(modifiers);

    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(400, 300), mouseButton, mouseButton, keys);
    sendMouse(canvas, QEvent::MouseMove, QPoint(450, 300), Qt::NoButton, mouseButton, keys);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(450, 300), mouseButton, Qt::NoButton, keys);

    QCOMPARE(activated.count(), 0);
    QCOMPARE(bounds(pane, QwtPlot::xBottom), time0);
    QVERIFY(!pane.panner()->isVisible());
}

void tst_panzoom::pannerWheel_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("upperShift");
    QTest::addColumn<bool>("sameWidth");

    // A notch is 120 pixels, 12 bars here; turning away from the user shows later bars.
    QTest::newRow("away") << QPoint(0, 120) << int(Qt::NoModifier) << 12.0 << true;
    QTest::newRow("toward") << QPoint(0, -120) << int(Qt::NoModifier) << -12.0 << true;
    QTest::newRow("horizontal turn left alone") << QPoint(120, 0) << int(Qt::NoModifier) << 0.0 << true;
    // Ctrl belongs to the magnifier, which zooms about the newest bar.
    QTest::newRow("Ctrl zooms, no pan") << QPoint(0, 120) << int(Qt::ControlModifier) << 0.0 << false;
}

void tst_panzoom::pannerWheel()
{
    QFETCH(QPoint, angle);
    QFETCH(int, modifiers);
    QFETCH(double, upperShift);
    QFETCH(bool, sameWidth);

    Pane pane;
    layOut(pane, 100.0);
    pane.enableChartAction(Orvane::Hand);
    const auto time0 = bounds(pane, QwtPlot::xBottom);

    sendWheel(pane.canvas(), QPoint(400, 300), angle, Qt::KeyboardModifiers(modifiers));
    pane.updateAxes();

    const auto time1 = bounds(pane, QwtPlot::xBottom);
    QVERIFY2(near(time1.second, time0.second + upperShift, 1e-6), qPrintable(QString::number(time1.second)));
    QCOMPARE(near(time1.second - time1.first, time0.second - time0.first, 1e-6), sameWidth);
}

void tst_panzoom::pannerKeepsPricePaneNearBars_data()
{
    QTest::addColumn<int>("paneKind"); // 0 plain, 1 says it is a price pane, 2 only named so
    QTest::addColumn<int>("barCount");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("shift"); // bars, towards newer bars when positive
    QTest::addColumn<double>("expectedLower");
    QTest::addColumn<double>("expectedUpper"); // NaN: lower + the unchanged width

    const double keepWidth = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("inside the bars") << 1 << 100 << 50.0 << 20.0 << 70.0 << keepWidth;
    // The left edge stops ten bars before the last bar (index 99).
    QTest::newRow("newer: stops at last - 10") << 1 << 100 << 50.0 << 100.0 << 89.0 << keepWidth;
    // The right edge stops at bar 10.
    QTest::newRow("older: stops at bar 10") << 1 << 100 << 50.0 << -200.0 << -1.0 << 10.0;
    QTest::newRow("no bars: lower at most -10") << 1 << 0 << -50.0 << 100.0 << -10.0 << keepWidth;
    QTest::newRow("other panes are not bounded") << 0 << 100 << 50.0 << 100.0 << 150.0 << keepWidth;
    QTest::newRow("the class name alone does not bound")
        << 2 << 100 << 50.0 << 100.0 << 150.0 << keepWidth;
}

void tst_panzoom::pannerKeepsPricePaneNearBars()
{
    QFETCH(int, paneKind);
    QFETCH(int, barCount);
    QFETCH(double, lower);
    QFETCH(double, shift);
    QFETCH(double, expectedLower);
    QFETCH(double, expectedUpper);

    QScopedPointer<Pane> pane(paneKind == 1 ? new PricePane : paneKind == 2 ? new CandlePlot : new Pane);
    pane->setCandles(bars(barCount));
    layOut(*pane, lower);
    const auto time0 = bounds(*pane, QwtPlot::xBottom);
    const double width = time0.second - time0.first;
    if (std::isnan(expectedUpper))
        expectedUpper = expectedLower + width;
    else
        expectedLower = expectedUpper - width;

    // A positive pixel count moves the view towards older bars, as a drag to the right.
    pane->panner()->panAxis(QwtPlot::xBottom, -int(shift * PixelsPerUnit));
    pane->updateAxes();

    const auto time1 = bounds(*pane, QwtPlot::xBottom);
    QVERIFY2(near(time1.first, expectedLower, 1e-6), qPrintable(QString::number(time1.first)));
    QVERIFY2(near(time1.second, expectedUpper, 1e-6), qPrintable(QString::number(time1.second)));
}

void tst_panzoom::pannerDragStopsAtBars()
{
    PricePane pane;
    pane.setCandles(bars(100));
    layOut(pane, 50.0);
    pane.enableChartAction(Orvane::Hand);
    QWidget *canvas = pane.canvas();
    const auto time0 = bounds(pane, QwtPlot::xBottom);
    const double width = time0.second - time0.first;

    // Drags from one x to another in steps of 50 pixels; the width never changes.
    auto drag = [&](int fromX, int toX) {
        sendMouse(canvas, QEvent::MouseButtonPress, QPoint(fromX, 300), Qt::LeftButton, Qt::LeftButton);
        const int step = toX > fromX ? 50 : -50;
        for (int x = fromX + step; step > 0 ? x <= toX : x >= toX; x += step) {
            sendMouse(canvas, QEvent::MouseMove, QPoint(x, 300), Qt::NoButton, Qt::LeftButton);
            const auto range = bounds(pane, QwtPlot::xBottom);
            QVERIFY(near(range.second - range.first, width, 1e-6));
            QVERIFY(range.first <= 89.0 + 1e-9);
            QVERIFY(range.second >= 10.0 - 1e-9);
        }
        sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(toX, 300), Qt::LeftButton, Qt::NoButton);
    };

    // Far to the left (towards newer bars): the left edge stops at bar 89.
    drag(750, 50);
    QVERIFY(near(bounds(pane, QwtPlot::xBottom).first, 89.0, 1e-6));

    // Far to the right (towards older bars), over several drags: the right edge stops at
    // bar 10.
    for (int i = 0; i < 4; ++i)
        drag(50, 750);
    const auto range = bounds(pane, QwtPlot::xBottom);
    QVERIFY2(near(range.second, 10.0, 1e-6), qPrintable(QString::number(range.second)));
    QVERIFY(near(range.second - range.first, width, 1e-6));
}

void tst_panzoom::magnifierRescale_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("expectedLower");
    QTest::addColumn<double>("expectedUpper");
    QTest::addColumn<int>("replots");

    // The time axis zooms about its upper end: the newest bar keeps its place.
    QTest::newRow("time in") << int(QwtPlot::xBottom) << 0.9 << 110.0 << 200.0 << 1;
    QTest::newRow("time out") << int(QwtPlot::xBottom) << 1 / 0.9 << 200.0 - 100.0 / 0.9 << 200.0 << 1;
    QTest::newRow("sign ignored") << int(QwtPlot::xBottom) << -0.9 << 110.0 << 200.0 << 1;
    QTest::newRow("1: nothing") << int(QwtPlot::xBottom) << 1.0 << 100.0 << 200.0 << 0;
    QTest::newRow("-1: nothing") << int(QwtPlot::xBottom) << -1.0 << 100.0 << 200.0 << 0;
    QTest::newRow("0: nothing") << int(QwtPlot::xBottom) << 0.0 << 100.0 << 200.0 << 0;
    QTest::newRow("not a number: nothing")
        << int(QwtPlot::xBottom) << std::numeric_limits<double>::quiet_NaN() << 100.0 << 200.0 << 0;
    // A value axis zooms about its middle.
    QTest::newRow("value about the middle") << int(QwtPlot::yRight) << 0.5 << 125.0 << 175.0 << 1;
}

void tst_panzoom::magnifierRescale()
{
    QFETCH(int, axis);
    QFETCH(double, factor);
    QFETCH(double, expectedLower);
    QFETCH(double, expectedUpper);
    QFETCH(int, replots);

    Pane pane;
    layOut(pane);
    PlotMagnifier *magnifier = pane.magnifier();
    magnifier->setAxisEnabled(QwtPlot::xBottom, axis == QwtPlot::xBottom);
    magnifier->setAxisEnabled(QwtPlot::xTop, false);
    magnifier->setAxisEnabled(QwtPlot::yLeft, false);
    magnifier->setAxisEnabled(QwtPlot::yRight, axis == QwtPlot::yRight);
    setRange(pane, axis, 100.0, 200.0);
    const int other = axis == QwtPlot::xBottom ? QwtPlot::yRight : QwtPlot::xBottom;
    const auto other0 = bounds(pane, other);
    pane.replots = 0;

    magnifier->rescale(factor);

    QCOMPARE(pane.replots, replots);
    const auto range = bounds(pane, axis);
    QVERIFY2(near(range.first, expectedLower, 1e-9), qPrintable(QString::number(range.first, 'g', 17)));
    QVERIFY2(near(range.second, expectedUpper, 1e-9), qPrintable(QString::number(range.second, 'g', 17)));
    QCOMPARE(bounds(pane, other), other0);
}

void tst_panzoom::magnifierKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("expectedLower");

    QTest::newRow("+ zooms in") << int(Qt::Key_Plus) << int(Qt::NoModifier) << 110.0;
    QTest::newRow("= zooms like +") << int(Qt::Key_Equal) << int(Qt::NoModifier) << 110.0;
    QTest::newRow("- zooms out") << int(Qt::Key_Minus) << int(Qt::NoModifier) << 200.0 - 100.0 / 0.9;
    // Ctrl+= becomes Ctrl++, which the default zoom keys do not take.
    QTest::newRow("Ctrl+= does nothing") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 100.0;
}

void tst_panzoom::magnifierKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(double, expectedLower);

    Pane pane;
    layOut(pane);
    setRange(pane, QwtPlot::xBottom, 100.0, 200.0);

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(pane.canvas(), &press);
    pane.updateAxes();

    const auto range = bounds(pane, QwtPlot::xBottom);
    QVERIFY2(near(range.first, expectedLower, 1e-9), qPrintable(QString::number(range.first, 'g', 17)));
    QCOMPARE(range.second, 200.0);
}

void tst_panzoom::magnifierWheel_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("expectedLower");

    // The pane's wheel factor is -1.1 with Ctrl: one notch away zooms in by 1.1.
    QTest::newRow("Ctrl, away") << QPoint(0, 120) << int(Qt::ControlModifier) << 200.0 - 100.0 / 1.1;
    QTest::newRow("Ctrl, toward") << QPoint(0, -120) << int(Qt::ControlModifier) << 90.0;
    // Half a notch (a smooth wheel) zooms by the square root, instead of by a factor
    // that is not a number.
    QTest::newRow("Ctrl, half a notch") << QPoint(0, 60) << int(Qt::ControlModifier) << 200.0 - 100.0 / std::sqrt(1.1);
    QTest::newRow("without Ctrl") << QPoint(0, 120) << int(Qt::NoModifier) << 100.0;
    QTest::newRow("Shift+Ctrl") << QPoint(0, 120) << int(Qt::ShiftModifier | Qt::ControlModifier) << 100.0;
}

void tst_panzoom::magnifierWheel()
{
    QFETCH(QPoint, angle);
    QFETCH(int, modifiers);
    QFETCH(double, expectedLower);

    Pane pane;
    layOut(pane);
    setRange(pane, QwtPlot::xBottom, 100.0, 200.0);
    const auto value0 = bounds(pane, QwtPlot::yRight);

    sendWheel(pane.canvas(), QPoint(400, 300), angle, Qt::KeyboardModifiers(modifiers));
    pane.updateAxes();

    const auto range = bounds(pane, QwtPlot::xBottom);
    QVERIFY2(near(range.first, expectedLower, 1e-9), qPrintable(QString::number(range.first, 'g', 17)));
    QCOMPARE(range.second, 200.0);
    QCOMPARE(bounds(pane, QwtPlot::yRight), value0); // the value axis is not zoomed
}

void tst_panzoom::axisScalerDrag_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("pixels"); // along the axis, right or down when positive
    QTest::addColumn<double>("lowerShift");
    QTest::addColumn<double>("upperShift");

    const int centred = int(Qt::AlignHCenter | Qt::AlignVCenter);
    // The time axis is anchored on the left: its lower end moves twice the drag.
    QTest::newRow("time, 5 bars right") << int(QwtPlot::xBottom) << int(Qt::AlignLeft) << 50 << 10.0 << 0.0;
    QTest::newRow("time, 5 bars left") << int(QwtPlot::xBottom) << int(Qt::AlignLeft) << -50 << -10.0 << 0.0;
    QTest::newRow("time, right-aligned") << int(QwtPlot::xBottom) << int(Qt::AlignRight) << 50 << 0.0 << -10.0;
    // Up narrows the value range about its middle, down widens it.
    QTest::newRow("value up") << int(QwtPlot::yRight) << centred << -20 << 2.0 << -2.0;
    QTest::newRow("value down") << int(QwtPlot::yRight) << centred << 20 << -2.0 << 2.0;
    QTest::newRow("value, top-aligned") << int(QwtPlot::yRight) << int(Qt::AlignTop) << -20 << 4.0 << 0.0;
    QTest::newRow("value, bottom-aligned") << int(QwtPlot::yRight) << int(Qt::AlignBottom) << -20 << 0.0 << -4.0;
}

void tst_panzoom::axisScalerDrag()
{
    QFETCH(int, axis);
    QFETCH(int, alignment);
    QFETCH(int, pixels);
    QFETCH(double, lowerShift);
    QFETCH(double, upperShift);

    Pane pane;
    layOut(pane, 100.0);
    PlotAxisScaler *scaler = pane.axisScaler();
    scaler->setAxisAlignment(axis, alignment);
    QSignalSpy scaled(scaler, &PlotAxisScaler::axisScaled);
    QWidget *widget = pane.axisWidget(axis);
    const bool vertical = axis == QwtPlot::yRight;
    const QPoint from = vertical ? QPoint(5, 200) : QPoint(200, 5);
    const QPoint to = from + (vertical ? QPoint(0, pixels) : QPoint(pixels, 0));
    const auto range0 = bounds(pane, axis);
    const bool tracking = pane.hasMouseTracking();

    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(pane.hasMouseTracking());
    sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

    QCOMPARE(scaled.count(), 1);
    QCOMPARE(scaled.at(0).at(0).toInt(), axis);
    const auto range = bounds(pane, axis);
    QVERIFY2(near(range.first, range0.first + lowerShift, 1e-9), qPrintable(QString::number(range.first, 'g', 17)));
    QVERIFY2(near(range.second, range0.second + upperShift, 1e-9), qPrintable(QString::number(range.second, 'g', 17)));
    QCOMPARE(pane.hasMouseTracking(), tracking);
    QVERIFY(!scaler->isDragging());
}

void tst_panzoom::axisScalerIgnores_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("right button") << QStringLiteral("right");
    QTest::newRow("disabled axis") << QStringLiteral("disabled");
    // Dragging the lower end past the upper one would turn the axis over.
    QTest::newRow("past the other end") << QStringLiteral("past");
}

void tst_panzoom::axisScalerIgnores()
{
    QFETCH(QString, how);

    Pane pane;
    layOut(pane, 100.0);
    PlotAxisScaler *scaler = pane.axisScaler();
    QWidget *timeAxis = pane.axisWidget(QwtPlot::xBottom);
    QCOMPARE(timeAxis->cursor().shape(), Qt::SizeHorCursor);
    QCOMPARE(pane.axisWidget(QwtPlot::yRight)->cursor().shape(), Qt::SizeVerCursor);
    const auto range0 = bounds(pane, QwtPlot::xBottom);
    const double width = range0.second - range0.first;

    Qt::MouseButton button = Qt::LeftButton;
    int pixels = 50;
    if (how == QLatin1String("right")) {
        button = Qt::RightButton;
    } else if (how == QLatin1String("disabled")) {
        scaler->setAxisEnabled(QwtPlot::xBottom, false);
        QCOMPARE(timeAxis->cursor().shape(), Qt::ArrowCursor);
    } else {
        pixels = int(width / 2 * PixelsPerUnit) + 10;
    }
    QSignalSpy scaled(scaler, &PlotAxisScaler::axisScaled);

    sendMouse(timeAxis, QEvent::MouseButtonPress, QPoint(100, 5), button, button);
    QCOMPARE(scaler->isDragging(), how == QLatin1String("past"));
    sendMouse(timeAxis, QEvent::MouseMove, QPoint(100 + pixels, 5), Qt::NoButton, button);
    pane.updateAxes();
    QCOMPARE(bounds(pane, QwtPlot::xBottom), range0);

    // Dragging back from there scales again from the range the axis kept.
    if (how == QLatin1String("past")) {
        QCOMPARE(scaled.count(), 1);
        sendMouse(timeAxis, QEvent::MouseMove, QPoint(100 + pixels - 50, 5), Qt::NoButton, button);
        QVERIFY(near(bounds(pane, QwtPlot::xBottom).first, range0.first - 10.0, 1e-9));
    } else {
        QCOMPARE(scaled.count(), 0);
    }
    sendMouse(timeAxis, QEvent::MouseButtonRelease, QPoint(100 + pixels, 5), button, Qt::NoButton);
}

void tst_panzoom::draftingScaleFollowsPointer()
{
    Pane pane;
    layOut(pane, 100.0);
    PlotDraftingScale *scale = pane.draftingScale();
    QSignalSpy spy(scale, &PlotDraftingScale::cursorLocationChanged);
    QSignalSpy paneSpy(&pane, &QTAChartPlot::cursorLocationChanged);
    QwtScaleWidget *valueAxis = pane.axisWidget(QwtPlot::yRight);
    QWidget *canvas = pane.canvas();
    const bool tracking = valueAxis->hasMouseTracking();
    QVERIFY(!scale->overlay());

    sendEvent(valueAxis, QEvent::Enter);
    QVERIFY(scale->overlay());
    QVERIFY(valueAxis->hasMouseTracking());
    QCOMPARE(scale->marker()->lineStyle(), QwtPlotMarker::HLine);
    QCOMPARE(scale->marker()->yAxis(), int(QwtPlot::yRight));

    // The value reported is the one under the pointer, as the pane reports it, and the
    // ruler runs through the pointer on the canvas.
    const QPoint pos(5, 200);
    sendMouse(valueAxis, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 0.0);
    const double value = spy.at(0).at(1).toDouble();
    QCOMPARE(paneSpy.count(), 1);
    QCOMPARE(paneSpy.at(0).at(1).toDouble(), value);
    QCOMPARE(scale->marker()->yValue(), value);
    const double rulerY = pane.canvasMap(QwtPlot::yRight).transform(value);
    const int pointerY = canvas->mapFrom(&pane, valueAxis->mapTo(&pane, pos)).y();
    QVERIFY2(std::fabs(rulerY - pointerY) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(rulerY).arg(pointerY)));

    // A press hands over to the axis scaler; the release shows the ruler where it was.
    sendMouse(valueAxis, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!scale->overlay());
    spy.clear();
    sendMouse(valueAxis, QEvent::MouseButtonRelease, QPoint(5, 220), Qt::LeftButton, Qt::NoButton);
    QVERIFY(scale->overlay());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 0.0);

    sendEvent(valueAxis, QEvent::Leave);
    QVERIFY(!scale->overlay());
    QCOMPARE(valueAxis->hasMouseTracking(), tracking);

    // Over the time axis the ruler is vertical and x is reported.
    QwtScaleWidget *timeAxis = pane.axisWidget(QwtPlot::xBottom);
    sendEvent(timeAxis, QEvent::Enter);
    QCOMPARE(scale->marker()->lineStyle(), QwtPlotMarker::VLine);
    QCOMPARE(scale->marker()->xAxis(), int(QwtPlot::xBottom));
    spy.clear();
    sendMouse(timeAxis, QEvent::MouseMove, QPoint(300, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toDouble(), 0.0);
    const double rulerX = pane.canvasMap(QwtPlot::xBottom).transform(spy.at(0).at(0).toDouble());
    const int pointerX = canvas->mapFrom(&pane, timeAxis->mapTo(&pane, QPoint(300, 5))).x();
    QVERIFY2(std::fabs(rulerX - pointerX) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(rulerX).arg(pointerX)));
    sendEvent(timeAxis, QEvent::Leave);
    QVERIFY(!scale->overlay());

    // Moves without an overlay report nothing.
    spy.clear();
    sendMouse(timeAxis, QEvent::MouseMove, QPoint(310, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(spy.count(), 0);
}

void tst_panzoom::draftingScaleVisibility()
{
    Pane pane;
    layOut(pane, 100.0);
    PlotDraftingScale *scale = pane.draftingScale();
    QVERIFY(!scale->isVisible()); // the pane hides it
    scale->setPen(QPen(Qt::red, 1));
    QSignalSpy visibleSpy(scale, &PlotDraftingScale::visibleChanged);
    QSignalSpy spy(scale, &PlotDraftingScale::cursorLocationChanged);
    QwtScaleWidget *valueAxis = pane.axisWidget(QwtPlot::yRight);

    // Hidden: positions are still reported, but no ruler is drawn.
    sendEvent(valueAxis, QEvent::Enter);
    sendMouse(valueAxis, QEvent::MouseMove, QPoint(5, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(scale->overlay());
    QCOMPARE(paintedPixels(scale->overlay(), Qt::red), 0);

    scale->setVisible(true);
    scale->setVisible(true);
    QCOMPARE(visibleSpy.count(), 1);
    QCOMPARE(visibleSpy.at(0).at(0).toBool(), true);

    // Shown: one line across the canvas at the pointer's height.
    QSet<int> rows;
    const int painted = paintedPixels(scale->overlay(), Qt::red, &rows);
    QVERIFY2(painted >= pane.canvas()->contentsRect().width() - 2, qPrintable(QString::number(painted)));
    const int rulerY = qRound(pane.canvasMap(QwtPlot::yRight).transform(spy.at(0).at(1).toDouble()));
    for (int row : qAsConst(rows))
        QVERIFY2(std::abs(row - rulerY) <= 1, qPrintable(QStringLiteral("%1 %2").arg(row).arg(rulerY)));

    scale->setVisible(false);
    QCOMPARE(visibleSpy.count(), 2);
    QCOMPARE(paintedPixels(scale->overlay(), Qt::red), 0);
    sendEvent(valueAxis, QEvent::Leave);
}

QTEST_MAIN(tst_panzoom)
#include "tst_panzoom.moc"
