// The drawing magnet: whole bars always, and bar prices on a price pane when they lie close
// enough on screen.

#include <QSharedPointer>
#include <QtTest/QTest>

#include <qwt_scale_map.h>

#include "marketdata/tacandles.h"
#include "core/chartmagnet.h"
#include "plot/qtachartplot.h"
#include "plot/snaptobarprice.h"

namespace {

// Not the price pane class, but a pane that says it is a price pane.
class PricePane : public QTAChartPlot
{
public:
    bool isPricePane() const override { return true; }
};

// Named as the price pane class but not saying so.
class CandlePlot : public QTAChartPlot
{
    Q_OBJECT
};

// Restores the process-wide flag for the next test.
struct MagnetGuard
{
    bool saved = chartMagnetEnabled();
    ~MagnetGuard() { setChartMagnetEnabled(saved); }
};

QSharedPointer<TACandles> fixtureBars()
{
    auto c = QSharedPointer<TACandles>::create();
    // open, high, low, close far apart so that each price has its own neighbourhood.
    c->append({50, 80, 20, 60, 0, 0, 1e12});
    c->append({50, 80, 20, 60, 0, 0, 1e12 + 60000});
    c->append({40, 90, 10, 70, 0, 0, 1e12 + 120000});
    c->append({30, 30, 30, 30, 0, 0, 1e12 + 180000});
    return c;
}

} // namespace

class tst_plotmagnet : public QObject
{
    Q_OBJECT

private slots:
    void magnetOffLeavesThePoint();
    void roundsToWholeBars_data();
    void roundsToWholeBars();
    void snapsOnPricePane_data();
    void snapsOnPricePane();
    void otherPanesKeepThePrice();
};

void tst_plotmagnet::magnetOffLeavesThePoint()
{
    MagnetGuard guard;
    setChartMagnetEnabled(false);
    PricePane pane;
    pane.setCandles(fixtureBars());
    QCOMPARE(snapToBarPrice(QPointF(1.4, 79.0), &pane), QPointF(1.4, 79.0));
    QCOMPARE(snapToBarPrice(QPointF(2.5, 3.0), nullptr), QPointF(2.5, 3.0));
}

void tst_plotmagnet::roundsToWholeBars_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("bar");
    QTest::newRow("half up") << 2.5 << 3.0;
    QTest::newRow("negative half up") << -2.5 << -2.0;
    QTest::newRow("below half") << 7.49 << 7.0;
    QTest::newRow("whole") << 4.0 << 4.0;
}

void tst_plotmagnet::roundsToWholeBars()
{
    QFETCH(double, x);
    QFETCH(double, bar);
    MagnetGuard guard;
    setChartMagnetEnabled(true);
    QCOMPARE(snapToBarPrice(QPointF(x, 12.25), nullptr), QPointF(bar, 12.25));
}

void tst_plotmagnet::snapsOnPricePane_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("pixelsAboveHigh"); // the point's distance above bar 2's high
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("near the high") << 2.2 << 15.0 << QPointF(2, 90);
    QTest::newRow("near the high, below") << 1.6 << -5.0 << QPointF(2, 90);
    QTest::newRow("too far") << 2.0 << 20.0 << QPointF(2, qQNaN());
    QTest::newRow("bar 0 never snaps") << 0.0 << 1.0 << QPointF(0, qQNaN());
    QTest::newRow("past the last bar") << 4.0 << 1.0 << QPointF(4, qQNaN());
}

void tst_plotmagnet::snapsOnPricePane()
{
    QFETCH(double, x);
    QFETCH(double, pixelsAboveHigh);
    QFETCH(QPointF, expected);

    MagnetGuard guard;
    setChartMagnetEnabled(true);
    PricePane pane;
    pane.setCandles(fixtureBars());
    pane.setAxisScale(QwtPlot::yRight, 0, 200);
    pane.resize(400, 300);
    pane.updateLayout();
    pane.replot();

    const QwtScaleMap map = pane.canvasMap(QwtPlot::yRight);
    const double pixelsPerPrice = std::fabs(map.transform(1) - map.transform(0));
    QVERIFY(pixelsPerPrice > 0.5);
    const double y = 90 + pixelsAboveHigh / pixelsPerPrice;
    const QPointF snapped = snapToBarPrice(QPointF(x, y), &pane);
    QCOMPARE(snapped.x(), expected.x());
    QCOMPARE(snapped.y(), qIsNaN(expected.y()) ? y : expected.y());
}

// Equal distances take the first of open, high, low and close; a pane that is not a price
// pane keeps the point's price.
void tst_plotmagnet::otherPanesKeepThePrice()
{
    MagnetGuard guard;
    setChartMagnetEnabled(true);

    PricePane price;
    price.setCandles(fixtureBars());
    price.setAxisScale(QwtPlot::yRight, 0, 2000);
    price.resize(400, 1000);
    price.updateLayout();
    price.replot();
    // Bar 1: open 50 and close 60 are both 5 away from 55.
    const QwtScaleMap map = price.canvasMap(QwtPlot::yRight);
    QVERIFY(std::fabs(map.transform(55) - map.transform(50)) < 16);
    QCOMPARE(snapToBarPrice(QPointF(1, 55), &price), QPointF(1, 50));

    QTAChartPlot study;
    CandlePlot namedOnly;
    for (QTAChartPlot *pane : {&study, static_cast<QTAChartPlot *>(&namedOnly)}) {
        pane->setCandles(fixtureBars());
        pane->setAxisScale(QwtPlot::yRight, 0, 200);
        pane->resize(400, 1000);
        pane->updateLayout();
        pane->replot();
        QCOMPARE(snapToBarPrice(QPointF(1.2, 55), pane), QPointF(1, 55));
    }

    PricePane empty;
    QCOMPARE(snapToBarPrice(QPointF(1.2, 55), &empty), QPointF(1, 55));
}

QTEST_MAIN(tst_plotmagnet)
#include "tst_plotmagnet.moc"
