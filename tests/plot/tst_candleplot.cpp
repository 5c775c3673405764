// The price pane: the study per chart type, keeping the last bar in view, fitting the value
// axis, the live path for the last bar, data tips, the price line and status label, and the
// colour scheme and watermark of the pane it builds on.

#include <QFontMetricsF>
#include <QImage>
#include <QMultiMap>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include <cmath>

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_textlabel.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "plot/abstractbardata.h"
#include "plot/abstractstudy.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "plot/crosshairplotpicker.h"
#include "plot/horizontallinemarker.h"
#include "plot/indicatorplot.h"
#include "plot/linedata.h"
#include "plot/measureplotpicker.h"
#include "plot/plotcurve.h"
#include "plot/plotdisplayname.h"
#include "plot/plotdraftingscale.h"
#include "plot/plotpicker.h"
#include "plot/plottradingcurve.h"
#include "plot/pricecurvecontroller.h"
#include "plot/quotescaledraw.h"
#include "plot/qwtplotrescalerex.h"
#include "plot/timescaledraw.h"
#include "plot/watermarkplotitem.h"
#include "support/colorprobe.h"

namespace {

// The bar spacing in milliseconds. Timestamps are doubles in milliseconds since the epoch, so bar
// 9 of a made series lies 9 * 60000 after kStart.
constexpr double kMinute = 60000.0;
constexpr double kStart = 1514764800000.0; // 2018-01-01 00:00 UTC

// Bar i: low 10 + i, high 20 + i, open 12 + i, close 18 + i (rising, so every body is the
// rising colour).
TACandles makeBars(int count)
{
    // TACandles keeps one column per value, so append() spreads the bar over the columns, and
    // tests read back a column such as close.at(39). A count of 0 gives an empty series.
    TACandles c;
    for (int i = 0; i < count; ++i) {
        TACandle b;
        b.low = 10 + i;
        b.high = 20 + i;
        b.open = 12 + i;
        b.close = 18 + i;
        b.volume = 100 + i;
        b.timestamp = kStart + i * kMinute;
        c.append(b);
    }
    return c;
}

// Bars with the given lows and highs (open and close between them).
TACandles makeBars(const QVector<double> &lows, const QVector<double> &highs)
{
    // The loop runs over the lows and reads highs at the same index, so the two lists must have
    // the same length.
    TACandles c;
    for (int i = 0; i < lows.size(); ++i) {
        TACandle b;
        b.low = lows.at(i);
        b.high = highs.at(i);
        // A bar that opens at its low and closes at its high makes the last price equal to the
        // last high, which the price tag test builds on.
        b.open = b.low;
        b.close = b.high;
        b.timestamp = kStart + i * kMinute;
        c.append(b);
    }
    return c;
}

// Reads the scale division the axis currently has. In Qwt, setAxisScale() just stores the new
// range and a replot turns it into the division, so the tests replot before they rely on these
// bounds.
QPair<double, double> bounds(const QwtPlot &pane, int axis)
{
    const QwtScaleDiv &div = pane.axisScaleDiv(axis);
    return qMakePair(div.lowerBound(), div.upperBound());
}

// Must return void, because QVERIFY expands to a plain return statement when the check fails.
void showPane(QwtPlot &pane)
{
    // watermarkFontFit() counts on this width: it later resizes the pane to 1200 and expects a
    // canvas exactly 600 pixels wider.
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.replot();
}

// A pane that counts its redraws.
class CountingCandlePlot : public CandlePlot
{
public:
    // Compare differences of this counter and not its absolute value, since setting up a pane
    // already causes redraws.
    int replots = 0;
    // replot() is virtual in QwtPlot, so redraws that the pane starts itself are counted as well
    // as those a test asks for. Calls made while the base classes are being constructed are not,
    // as the override is not in place yet.
    void replot() override
    {
        ++replots;
        CandlePlot::replot();
    }
};

// The candle studies draw with a trading curve and the line studies with a plain curve, so both
// kinds are added up. A result of 1 after a switch of chart type means that the former study's
// item has left the pane. Overlay curves would count too, so use it on panes without overlays.
int studyItems(const QwtPlot &pane)
{
    return pane.itemList(PlotItemType::TradingCurve).size() + pane.itemList(PlotItemType::Curve).size();
}

// An overlay with one line curve per title over constant values, and one shared item.
class TestOverlay : public IndicatorPlot
{
public:
    // Builds the curves hidden and attached to no plot. What overlays() later finds attached and
    // visible is therefore the work of addOverlayIndicator().
    TestOverlay(const QString &name, const QStringList &titles, double value)
        : m_name(name)
    {
        setFlag(Overlay);
        for (const QString &title : titles) {
            auto *curve = new PlotCurve(title);
            // The pane shows its values on the right axis and has the left one disabled.
            curve->setYAxis(yRight);
            curve->setPen(QPen(Qt::darkGreen));
            // The 50 equal values match the 50 bars of the overlay tests, so a lookup at bar 4
            // finds the constant.
            curve->setData(new LineData(QVector<double>(50, value)));
            curve->hide();
            appendCurve(curve);
        }
        // Held here and by the indicator at once, so the marker lives until both have let go of
        // it.
        shared = QSharedPointer<QwtPlotItem>(new HorizontalLineMarker);
        addIndicatorPlotItem(shared);
    }

    // The data tips group by this name: two overlays that return the same one share a heading.
    QString indicatorName() const override { return m_name; }
    QString indicatorType() const override { return QStringLiteral("b"); }
    bool updateAll() override { return true; }
    cxta::IndicatorParameters parameters() const override { return cxta::IndicatorParameters(); }
    // Left empty so that the values stay as the constructor set them, whatever asks for a
    // recalculation.
    void calculate() override {}

    QSharedPointer<QwtPlotItem> shared;

private:
    QString m_name;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is no test
// of its own: it fills a table, and the slot of the same name without the ending runs once per
// row. No pane is shared between tests, so each can be run alone.
class tst_candleplot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metaObjectOrder();
    void construction();
    void chartTypes_data();
    void chartTypes();
    void invisibleDrawsNothingButListsPrices();
    void switchingKeepsSeries();
    void switchScrollsBackToBars();
    void firstSeriesScrollsAndFits();
    void emptySeries();
    void chartShift_data();
    void chartShift();
    void valueAxisFit_data();
    void valueAxisFit();
    void ensureYSampleVisible_data();
    void ensureYSampleVisible();
    void resetPriceScale();
    void barWidth();
    void liveLastBar_data();
    void liveLastBar();
    void liveLastBarOtherChangesReload();
    void dataTipsOfLineChart();
    void overlays();
    void overlayValuesAndDataTips();
    void scrollToEndButton();
    void countdownText();
    void lastPriceTagStaysOnTheAxis_data();
    void lastPriceTagStaysOnTheAxis();
    void colorSchemeReachesEveryPart();
    void equalSchemeIsNotReapplied();
    void watermark();
    void watermarkFontFit_data();
    void watermarkFontFit();
    void sessionBreaks();
    void priceCurveController();
    void priceCurveControllerOutlivesPane();
    void paneGoesWhileRepaintingItself();
};

// Pins the names, signatures and order of the methods that moc records for CandlePlot itself,
// signals first. Starting at methodOffset() leaves out the inherited ones. Moving, renaming or
// adding a signal or slot fails here, and so does a default argument, because moc records an extra
// entry for the shorter call.
void tst_candleplot::metaObjectOrder()
{
    const QMetaObject &mo = CandlePlot::staticMetaObject;
    QCOMPARE(mo.className(), "CandlePlot");
    QCOMPARE(mo.superClass(), &QTAChartPlot::staticMetaObject);
    const QList<QByteArray> expected = {
        "samplesChanged()", "scrollToEndButtonClicked()", "setSamples(TACandles)", "shiftChart()",
        "resetPriceScale()", "resetTimeScale()", "updateYAxisScaleToVisibleSamples()",
        "ensureXSampleVisible(double)", "ensureYSampleVisible()", "scrollToEnd()", "showLineChart(bool)",
        "setBarWidth(double)", "setCountdownText(QString)", "onChartTypeChanged(int)", "zoomDefault()"};
    QCOMPARE(mo.methodCount() - mo.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(mo.method(mo.methodOffset() + i).methodSignature(), expected.at(i));
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 1);
    const QMetaProperty barWidth = mo.property(mo.propertyOffset());
    QCOMPARE(barWidth.name(), "barWidth");
    QVERIFY(barWidth.isWritable());
    // Without a notify signal, code that shows barWidth gets no word of a change through the
    // property.
    QVERIFY(!barWidth.hasNotifySignal());
}

void tst_candleplot::construction()
{
    CandlePlot pane;
    QVERIFY(pane.axisEnabled(QwtPlot::yRight));
    QVERIFY(!pane.axisEnabled(QwtPlot::yLeft));
    // With Qwt's own autoscaling off, the ranges do not follow the attached items; the pane sets
    // them itself.
    QVERIFY(!pane.axisAutoScale(QwtPlot::yRight));
    QVERIFY(!pane.axisAutoScale(QwtPlot::xBottom));
    // The range a pane has before it is given bars.
    QCOMPARE(bounds(pane, QwtPlot::yRight), qMakePair(0.0, 100.0));
    QVERIFY(pane.autoReplot());
    // Both accessors lead to one object. The cast to the base class is there because QCOMPARE
    // wants both sides to have the same type.
    QCOMPARE(pane.valueScaleDraw(), static_cast<ScaleDraw *>(pane.quoteScaleDraw()));
    QCOMPARE(pane.chartType(), 0);
    QVERIFY(dynamic_cast<CandleStudy *>(pane.study()));
    QCOMPARE(studyItems(pane), 1);
    QVERIFY(!pane.isScrollToEndVisible());
    QCOMPARE(pane.scrollToEndButton()->toolTip(), QStringLiteral("Scroll to End"));
    QVERIFY(pane.axisAutoMaxMajor(QwtPlot::xBottom));
    QVERIFY(pane.axisAutoMaxMajor(QwtPlot::yRight));
    // As a child of the canvas, the rescaler is deleted together with it.
    QCOMPARE(pane.rescaler()->parent(), static_cast<QObject *>(pane.canvas()));
    // The panner and the magnet treat it as the price pane by this answer alone.
    QVERIFY(pane.isPricePane());
}

// The style column is read in two ways: as the curve style in the "line" rows and as the symbol
// style in the "candle" and "heikin" rows. That is why 101 can stand for candlesticks in row 0 and
// for the coloured line in row 13. Qwt leaves values from 100 up to custom styles.
void tst_candleplot::chartTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("study");
    QTest::addColumn<int>("style");

    const QString candle = QStringLiteral("candle");
    const QString heikin = QStringLiteral("heikin");
    const QString line = QStringLiteral("line");
    QTest::newRow("0 candlestick") << 0 << candle << 101;
    QTest::newRow("1 OHLC") << 1 << candle << 104;
    QTest::newRow("2 area") << 2 << line << 0;
    QTest::newRow("3 line") << 3 << line << 0;
    QTest::newRow("4 HLC") << 4 << candle << 106;
    QTest::newRow("5 HL") << 5 << candle << 107;
    QTest::newRow("6 dot") << 6 << line << 102;
    // Invisible keeps a candle study and takes only its symbol away, so the bars remain there for
    // lookups and data tips.
    QTest::newRow("7 invisible") << 7 << candle << -1;
    QTest::newRow("8 step") << 8 << line << 2;
    QTest::newRow("9 Heikin-Ashi") << 9 << heikin << 101;
    QTest::newRow("10 hollow") << 10 << candle << 103;
    QTest::newRow("11 trend") << 11 << candle << 102;
    QTest::newRow("12 histogram") << 12 << line << 1;
    QTest::newRow("13 coloured line") << 13 << line << 101;
    QTest::newRow("14 real body") << 14 << candle << 108;
    // Numbers without a style of their own, negative ones included, must end up as candlesticks
    // and not as an empty pane.
    for (int type : {15, 16, 17, 18, 19, -1, 100})
        QTest::newRow(qPrintable(QStringLiteral("%1 as candlestick").arg(type))) << type << candle << 101;
}

void tst_candleplot::chartTypes()
{
    QFETCH(int, type);
    QFETCH(QString, study);
    QFETCH(int, style);

    CandlePlot pane;
    const ChartColorScheme scheme(6);
    pane.setColorScheme(scheme);
    pane.setSamples(makeBars(30));
    // A new pane already has type 0, so without this detour the candlestick row would test no
    // switch at all. Type 3 goes by way of area, the others by way of line.
    pane.setChartType(Orvane::Line == type ? Orvane::Area : Orvane::Line); // start from elsewhere
    pane.setChartType(type);

    AbstractStudy *s = pane.study();
    // More than one item here would mean that the former study is still drawn behind the new one.
    QCOMPARE(studyItems(pane), 1);
    QCOMPARE(s->plotItem()->plot(), static_cast<QwtPlot *>(&pane));
    QCOMPARE(s->plotItem()->yAxis(), int(QwtPlot::yRight));
    // The bars were set before both switches, so the pane has to hand its series on to each new
    // study.
    QCOMPARE(s->size(), 30);
    QCOMPARE(s->colorScheme(), scheme);

    if (study == QLatin1String("line")) {
        auto *point = dynamic_cast<PointStudy *>(s);
        QVERIFY(point);
        QCOMPARE(int(point->curve()->style()), style);
        // Area and line share curve style 0, so the brush is what tells them apart.
        QCOMPARE(point->curve()->brush().style() != Qt::NoBrush, type == Orvane::Area);
        const bool antialiased = type != Orvane::Step && type != Orvane::Histogram;
        QCOMPARE(point->curve()->testRenderHint(QwtPlotItem::RenderAntialiased), antialiased);
        QCOMPARE(point->curve()->colorScheme(), scheme);
    } else {
        auto *candles = dynamic_cast<CandleStudy *>(s);
        QVERIFY(candles);
        // The Heikin-Ashi study also passes the cast to CandleStudy, so this second cast has to
        // hold in both directions: present for type 9 and absent for the other candle rows.
        QCOMPARE(dynamic_cast<HeikinAshiStudy *>(s) != nullptr, study == QLatin1String("heikin"));
        QCOMPARE(int(candles->tradingCurve()->symbolStyle()), style);
        QCOMPARE(candles->tradingCurve()->colorScheme(), scheme);
    }
}

// Paints the same bars twice, as candles and as invisible, and counts pixels in both images. The
// first count shows that the bodies are in view, so that the empty second image cannot come from a
// wrong axis range.
void tst_candleplot::invisibleDrawsNothingButListsPrices()
{
    CandlePlot pane;
    // Grid lines would spoil the check that the invisible pane is nothing but background.
    pane.setShowGrid(false);
    pane.setColorScheme(probeScheme());
    pane.setDisplayDigits(2);
    pane.setSamples(makeBars(20));
    showPane(pane);
    // The 20 bars have indexes 0 to 19 and values from 10 to 39, so these two ranges hold the
    // whole series.
    pane.setAxisScale(QwtPlot::xBottom, -1, 21);
    pane.setAxisScale(QwtPlot::yRight, 0, 50);

    // The same pane as candles paints bodies; invisible paints only the background.
    QVERIFY(countPixels(pane.canvas()->grab().toImage(), brushColor(0)) > 0);
    pane.setChartType(Orvane::Invisible);
    const QImage image = pane.canvas()->grab().toImage();
    // The whole canvas has to be background, so the count must equal its area in pixels.
    QCOMPARE(countPixels(image, schemeColor(0)), image.width() * image.height());

    const QVector<DataTipItem> rows = pane.dataTipItems(3);
    QCOMPARE(rows.size(), 4);
    const QStringList names = {QStringLiteral("Open"), QStringLiteral("High"), QStringLiteral("Low"),
                               QStringLiteral("Close")};
    // Bar 3 of makeBars(): open 12 + 3, high 20 + 3, low 10 + 3, close 18 + 3.
    const QVector<double> values = {15, 23, 13, 21};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows.at(i).name(), names.at(i));
        QCOMPARE(rows.at(i).value(), values.at(i));
        QCOMPARE(rows.at(i).digits(), 2);
    }
    // No bar there: no bar rows.
    QVERIFY(pane.dataTipItems(20).isEmpty());
    QVERIFY(pane.dataTipItems(-1).isEmpty());
}

// Switches between study kinds that keep different amounts of a bar. A line study shows closes, so
// the full bars found after going back to OHLC must come from the pane's own series.
void tst_candleplot::switchingKeepsSeries()
{
    CandlePlot pane;
    const TACandles bars = makeBars(40);
    pane.setSamples(bars);
    pane.setChartType(Orvane::Line);
    auto *line = dynamic_cast<PointStudy *>(pane.study());
    QVERIFY(line);
    QCOMPARE(line->size(), 40);
    // The line runs through the closes; that of bar 39 is 18 + 39 = 57.
    QCOMPARE(line->valueAt(39), bars.close.at(39));

    pane.setChartType(Orvane::OHLC);
    auto *candles = dynamic_cast<CandleStudy *>(pane.study());
    QVERIFY(candles);
    QCOMPARE(candles->size(), 40);
    double open = 0, high = 0, low = 0, close = 0;
    QVERIFY(candles->ohlcAt(7, &open, &high, &low, &close));
    // Bar 7: open 12 + 7, high 20 + 7, low 10 + 7, close 18 + 7.
    QCOMPARE(QVector<double>({open, high, low, close}), QVector<double>({19, 27, 17, 25}));

    pane.setChartType(Orvane::Line);
    QCOMPARE(pane.study()->size(), 40);
    QCOMPARE(pane.samples(), bars);

    // A line chart asked for while off changes nothing.
    AbstractStudy *before = pane.study();
    pane.showLineChart(false);
    // The same pointer means that the study was not even rebuilt. The pane is a line chart at this
    // point, so passing false does not turn it back into candles either.
    QCOMPARE(pane.study(), before);
}

void tst_candleplot::switchScrollsBackToBars()
{
    CandlePlot pane;
    // Let the pending default width run now. Left in the queue, it would change the time axis
    // while this test waits for the value axis further down.
    QCoreApplication::processEvents(); // the default bar width
    pane.setSamples(makeBars(50));
    pane.setAxisScale(QwtPlot::xBottom, 80, 120); // only bars beyond the last one in view
    pane.replot();
    pane.setChartType(Orvane::HLC);
    // The last bar is 49 and gets a gap of 3, so the right edge is 52. The former span of 120 - 80
    // = 40 is kept, which puts the left edge at 12.
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(49.0 + 3 - 40, 49.0 + 3));
    // The value axis is refitted once the event loop runs.
    pane.setAxisScale(QwtPlot::yRight, 0, 1);
    // QTRY_COMPARE runs the event loop until the fit has replaced 0..1. Bars 12 to 49 are in view,
    // so the range goes from the low of bar 12, 22, to the high of bar 49, 69.
    QTRY_COMPARE(bounds(pane, QwtPlot::yRight), qMakePair(10.0 + 12, 20.0 + 49));
}

void tst_candleplot::firstSeriesScrollsAndFits()
{
    CandlePlot pane;
    // A span of 30 bars, which the scroll has to keep.
    pane.setAxisScale(QwtPlot::xBottom, 0, 30);
    pane.replot();
    pane.setSamples(makeBars(100));
    // The last bar 3 bars from the right edge, the width kept, the value axis fitted to the
    // bars in view (70..102 covers bars 70..99).
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(72.0, 102.0));
    // The left edge is 99 + 3 - 30 = 72. The lowest low in view is that of bar 72, 82, and the
    // highest high that of bar 99, 119.
    QCOMPARE(bounds(pane, QwtPlot::yRight), qMakePair(10.0 + 72, 20.0 + 99));
    // The last price is the close of the last bar, 117, and not its high.
    QCOMPARE(pane.quoteScaleDraw()->lastPrice(), 18.0 + 99);

    // Later series keep the view.
    pane.setAxisScale(QwtPlot::xBottom, 10, 40);
    pane.replot();
    QSignalSpy changed(&pane, &CandlePlot::samplesChanged);
    pane.setSamples(makeBars(120));
    QCOMPARE(changed.count(), 1);
    // The new last bar, 119, lies outside 10..40 and still does not pull the view along: with bars
    // already there, a new series does not scroll.
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(10.0, 40.0));
    QCOMPARE(pane.lastBarIndex(), 119);
}

void tst_candleplot::emptySeries()
{
    CandlePlot pane;
    // An empty series reports 0, as a series of one bar would. Look at the size of the series to
    // tell the two apart.
    QCOMPARE(pane.lastBarIndex(), 0);
    // A price and a range set by hand, so that the checks below can tell what the empty series
    // clears and what it leaves.
    pane.quoteScaleDraw()->setLastPrice(42.0);
    pane.setAxisScale(QwtPlot::yRight, 5, 6);
    pane.replot();
    QSignalSpy changed(&pane, &CandlePlot::samplesChanged);
    pane.setSamples(TACandles());
    // The signal is sent for an empty series too, so listeners learn that the bars are gone.
    QCOMPARE(changed.count(), 1);
    // Without bars the value axis shows neither prices nor a last price: they belonged to
    // bars that are gone (a symbol change would show them as the new symbol's).
    QCOMPARE(pane.quoteScaleDraw()->lastPrice(), 0.0);
    QVERIFY(!pane.axisScaleDraw(QwtPlot::yRight)->hasComponent(QwtAbstractScaleDraw::Labels));
    QCOMPARE(pane.lastBarIndex(), 0);
    // With no bars there is nothing to fit, so these three calls have to leave the range at 5..6.
    pane.updateYAxisScaleToVisibleSamples();
    pane.ensureYSampleVisible();
    pane.resetPriceScale();
    QCOMPARE(bounds(pane, QwtPlot::yRight), qMakePair(5.0, 6.0));
}

// The gap is the distance in bars between the last bar and the right edge. The amount counts while
// the shift is on; otherwise the gap is 3.
void tst_candleplot::chartShift_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("amount");
    QTest::addColumn<double>("gap");

    QTest::newRow("off: 3 bars") << false << 50 << 3.0;
    QTest::newRow("off, amount ignored") << false << 10 << 3.0;
    QTest::newRow("on: the amount") << true << 50 << 50.0;
    QTest::newRow("on, amount 10") << true << 10 << 10.0;
    QTest::newRow("on, amount 0") << true << 0 << 0.0;
}

void tst_candleplot::chartShift()
{
    QFETCH(bool, enabled);
    QFETCH(int, amount);
    QFETCH(double, gap);

    CandlePlot pane;
    pane.setAxisScale(QwtPlot::xBottom, 0, 60);
    pane.replot();
    // The first series already scrolls to the end with the gap of 3, which is the view the "off"
    // rows expect to keep.
    pane.setSamples(makeBars(200));
    pane.setChartShiftAmount(amount);
    // Turning the shift on has to move the view at once, without a call to scrollToEnd().
    pane.setChartShiftEnabled(enabled);
    // With the last bar at 199 and a span of 60, a gap of 3 gives 142..202 and a gap of 50 gives
    // 189..249.
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(199 + gap - 60, 199 + gap));

    // Scrolled away, the End key's scroll brings the last bar back to the same place.
    pane.setAxisScale(QwtPlot::xBottom, 0, 60);
    pane.replot();
    pane.scrollToEnd();
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(199 + gap - 60, 199 + gap));
}

void tst_candleplot::valueAxisFit_data()
{
    QTest::addColumn<QVector<double>>("lows");
    QTest::addColumn<QVector<double>>("highs");
    QTest::addColumn<bool>("margins");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<bool>("autoScale");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    // Bar 3 has the lowest low and the highest high of the series, so a fit that wrongly took it
    // in would be off at both ends.
    const QVector<double> lows = {10, 20, 30, 1};
    const QVector<double> highs = {100, 500, 1000, 2000};
    // Bars 0..2 are in view; bar 3 is not.
    QTest::newRow("no margins") << lows << highs << false << false << true << 10.0 << 1000.0;
    // Margins are shares of the range in view: 1000 - 10 = 990, which gives -237.5 at the bottom
    // and 1123.75 at the top.
    QTest::newRow("margins") << lows << highs << true << false << true << 10.0 - 990 * 0.25 << 1000.0 + 990 * 0.125;
    // In decades: 1 - 2 * 0.25 and 3 + 2 * 0.125.
    QTest::newRow("margins on a log axis") << lows << highs << true << true << true << std::pow(10.0, 0.5)
                                           << std::pow(10.0, 3.25);
    // Without margins the logarithmic axis ends at the same two prices as the linear one.
    QTest::newRow("no margins on a log axis") << lows << highs << false << true << true << 10.0 << 1000.0;
    // 1..2 is the range valueAxisFit() sets beforehand, so this row expects no fit.
    QTest::newRow("auto-scale off") << lows << highs << true << false << false << 1.0 << 2.0;
    // A lowest low of 0 is not fitted even on a linear axis: the range stays at 1..2.
    QTest::newRow("a low of 0") << QVector<double>{10, 0, 30, 1} << highs << false << false << true << 1.0 << 2.0;
}

void tst_candleplot::valueAxisFit()
{
    QFETCH(QVector<double>, lows);
    QFETCH(QVector<double>, highs);
    QFETCH(bool, margins);
    QFETCH(bool, logarithmic);
    QFETCH(bool, autoScale);
    QFETCH(double, min);
    QFETCH(double, max);

    CandlePlot pane;
    // Off during the setup, so that neither the new series nor the ranges set by hand start a fit.
    // The row's own value is applied just before the call under test.
    pane.setAutoScale(false);
    pane.setUseMargins(margins);
    // 0.125 and 0.25 are exact in binary, so passing them as float loses nothing against the
    // doubles in the table.
    pane.setMarginTop(0.125f);
    pane.setMarginBottom(0.25f);
    if (logarithmic)
        pane.setAxisScaleType(Orvane::Logarithmic);
    pane.setSamples(makeBars(lows, highs));
    // 2.5 rounds up: bars 0, 1 and 2.
    pane.setAxisScale(QwtPlot::xBottom, 0.7, 2.5);
    // The range that rows without a fit expect to find again. Both ends are above 0, as a
    // logarithmic axis needs.
    pane.setAxisScale(QwtPlot::yRight, 1, 2);
    pane.replot();
    pane.setAutoScale(autoScale);
    // The left edge of 0.7 still takes in bar 0: its low of 10 is the expected minimum, while
    // starting at bar 1 would give 20.
    pane.updateYAxisScaleToVisibleSamples();

    const QPair<double, double> axis = bounds(pane, QwtPlot::yRight);
    // The tolerance grows with the value, because the logarithmic rows go through powers of ten
    // and cannot be expected to match to the last bit.
    QVERIFY2(std::fabs(axis.first - min) < 1e-9 * std::max(1.0, std::fabs(min)),
             qPrintable(QStringLiteral("%1 != %2").arg(axis.first, 0, 'g', 12).arg(min, 0, 'g', 12)));
    QVERIFY2(std::fabs(axis.second - max) < 1e-9 * std::max(1.0, std::fabs(max)),
             qPrintable(QStringLiteral("%1 != %2").arg(axis.second, 0, 'g', 12).arg(max, 0, 'g', 12)));
}

void tst_candleplot::ensureYSampleVisible_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("margins");
    QTest::addColumn<double>("timeUpper");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    // The value axis shows 100..200; margins 0.125 on top and 0.25 below.
    QTest::newRow("inside") << 120.0 << 150.0 << true << 10.0 << 100.0 << 200.0;
    // Just the end that the bar crosses moves. The other one stays where it was.
    QTest::newRow("no margins, below") << 90.0 << 150.0 << false << 10.0 << 90.0 << 200.0;
    QTest::newRow("no margins, above") << 120.0 << 250.0 << false << 10.0 << 100.0 << 250.0;
    // The margin is a share of the widened range: 300 + (300 - 100) * 0.125 = 325. The lower end
    // was not crossed and gets no margin.
    QTest::newRow("margins, above") << 120.0 << 300.0 << true << 10.0 << 100.0 << 325.0;
    // 50 - (200 - 50) * 0.25 = 12.5, and the upper end stays at 200.
    QTest::newRow("margins, below") << 50.0 << 150.0 << true << 10.0 << 12.5 << 200.0;
    // With both ends crossed the range is 300 - 50 = 250, so the margins are 62.5 below and 31.25
    // above.
    QTest::newRow("margins, both") << 50.0 << 300.0 << true << 10.0 << -12.5 << 331.25;
    // The last bar has index 2 and the view ends at 1.5, so its prices do not count.
    QTest::newRow("last bar right of the view") << 50.0 << 300.0 << true << 1.5 << 100.0 << 200.0;
}

void tst_candleplot::ensureYSampleVisible()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, margins);
    QFETCH(double, timeUpper);
    QFETCH(double, min);
    QFETCH(double, max);

    CandlePlot pane;
    // The call under test has to widen the range even with auto-scale off.
    pane.setAutoScale(false);
    pane.setUseMargins(margins);
    pane.setMarginTop(0.125f);
    pane.setMarginBottom(0.25f);
    // The first two bars lie within 100..200, so a change of the range can only come from the
    // third.
    pane.setSamples(makeBars({110, 120, low}, {190, 180, high}));
    pane.setAxisScale(QwtPlot::xBottom, 0, timeUpper);
    pane.setAxisScale(QwtPlot::yRight, 100, 200);
    pane.replot();
    pane.ensureYSampleVisible();
    QCOMPARE(bounds(pane, QwtPlot::yRight), qMakePair(min, max));
}

void tst_candleplot::resetPriceScale()
{
    CandlePlot pane;
    pane.setSamples(makeBars(50));
    pane.setAxisScale(QwtPlot::xBottom, 10, 20);
    pane.setAxisScale(QwtPlot::yRight, 0, 1);
    pane.replot();
    // The range in view ends at 20, and bar 20 itself is left out: it would raise the maximum from
    // 39 to 40.
    pane.resetPriceScale();
    // Bars 10 to 19.
    QCOMPARE(bounds(pane, QwtPlot::yRight), qMakePair(20.0, 39.0));
    pane.setChartType(Orvane::Line);
    pane.setAxisScale(QwtPlot::yRight, 0, 1);
    pane.replot();
    pane.resetPriceScale();
    // A line chart is fitted to what it draws, the closes: 18 + 10 = 28 to 18 + 19 = 37, narrower
    // than the range of the lows and highs.
    QCOMPARE(bounds(pane, QwtPlot::yRight), qMakePair(28.0, 37.0));
}

void tst_candleplot::barWidth()
{
    CandlePlot pane;
    showPane(pane);
    // The default width arrives from the event loop.
    QTRY_VERIFY(std::fabs(pane.barWidth() - 11.0) < 1e-9);
    // Setting a width keeps the left edge and moves the right one, so the left edge is remembered
    // for comparison.
    const double left = bounds(pane, QwtPlot::xBottom).first;

    pane.setBarWidth(20.0);
    // The width is worked out from the canvas width and the span of the axis, so it is compared
    // with a tolerance.
    QVERIFY(std::fabs(pane.barWidth() - 20.0) < 1e-9);
    QCOMPARE(bounds(pane, QwtPlot::xBottom).first, left);
    QCOMPARE(pane.property("barWidth").toDouble(), pane.barWidth());

    // A width that is no number of pixels leaves the axis alone.
    for (double bad : {0.0, -3.0, std::nan("")}) {
        // NaN is false in every ordered comparison, so a guard that merely asks for width <= 0
        // would let it through to the axis.
        pane.setBarWidth(bad);
        QVERIFY(std::fabs(pane.barWidth() - 20.0) < 1e-9);
    }

    // Once a width was set, the default no longer applies; a reset always does.
    QMetaObject::invokeMethod(&pane, "zoomDefault");
    // zoomDefault() is the queued call behind the default width. If it arrives after a width was
    // chosen, it must not overwrite the choice.
    QVERIFY(std::fabs(pane.barWidth() - 20.0) < 1e-9);
    pane.resetTimeScale();
    QVERIFY(std::fabs(pane.barWidth() - 11.0) < 1e-9);

    // A zero span has no width.
    pane.setAxisScale(QwtPlot::xBottom, 5, 5);
    pane.replot();
    // Exactly 0, where dividing by the span would give infinity.
    QCOMPARE(pane.barWidth(), 0.0);

    // Resizing keeps the width of a bar.
    pane.resetTimeScale();
    pane.resize(900, 400);
    QTRY_VERIFY(std::fabs(pane.barWidth() - 11.0) < 0.05);
}

// Three ways in which a study depends on the last bar: as it is, worked out from the bar before it
// as well, and through its close alone.
void tst_candleplot::liveLastBar_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("candlestick") << 0;
    QTest::newRow("Heikin-Ashi") << 9;
    QTest::newRow("line") << 3;
}

// Plays three live prices into a long series and checks two things: that neither side copies the
// series on every tick, and that updating just the last bar gives the same study as loading
// everything again.
void tst_candleplot::liveLastBar()
{
    QFETCH(int, type);

    CandlePlot pane;
    pane.setChartType(type);
    // The stream's series: the pane is handed it, then the stream writes its last bar in
    // place, as a candle stream does on a live price.
    TACandles stream = makeBars(500);
    // The columns are implicitly shared Qt vectors, so from here on the pane and the stream may
    // use the same storage. The first write below then gives the stream storage of its own.
    pane.setSamples(stream);
    QSignalSpy changed(&pane, &CandlePlot::samplesChanged);

    const double *ownClose = nullptr;
    for (int tick = 0; tick < 3; ++tick) {
        // 600 and 650 are well above the close of 517 and the high of 519 that makeBars() gave
        // this bar, so a study left with old values would show it.
        stream.close[499] = 600.0 + tick;
        stream.high[499] = 650.0 + tick;
        stream.volume[499] += 1.0;
        pane.updateLastBar(stream);

        // The pane keeps none of the stream's storage, so its next write stays in place.
        QVERIFY(stream.close.isDetached());
        // isDetached() is true when nobody else shares the storage. If the pane assigned the whole
        // series on a tick, the columns would be shared again and the stream's next write would
        // copy all 500 values.
        QVERIFY(stream.high.isDetached());
        QVERIFY(stream.volume.isDetached());
        QCOMPARE(pane.samples(), stream);
        QCOMPARE(pane.quoteScaleDraw()->lastPrice(), 600.0 + tick);
        // After the first tick the pane writes its own series in place.
        if (tick == 0)
            ownClose = pane.samples().close.constData();
        // The first tick may still make the pane copy its series, so the address is taken then. An
        // unchanged address on later ticks shows that the column was not allocated anew.
        QCOMPARE(pane.samples().close.constData(), ownClose);
    }
    // One signal per tick: the short path must still tell listeners about the change.
    QCOMPARE(changed.count(), 3);

    // The study shows what a fresh study over the same bars shows.
    CandlePlot fresh;
    // The fresh pane computes everything from the start, which gives a reference for the values
    // that were updated in place.
    fresh.setChartType(type);
    fresh.setSamples(stream);
    QCOMPARE(pane.study()->size(), 500);
    // Both ends, a bar in the middle, and bar 498, the neighbour that a last-bar update must leave
    // alone.
    for (int i : {0, 1, 250, 498, 499})
        QCOMPARE(pane.study()->valueMap(i), fresh.study()->valueMap(i));
    // The end of the range is the size, 500, one past the last bar. It covers the ranges that a
    // fit of the value axis relies on.
    QCOMPARE(pane.study()->valueRange(495, 500), fresh.study()->valueRange(495, 500));
}

void tst_candleplot::liveLastBarOtherChangesReload()
{
    CandlePlot pane;
    pane.setChartType(Orvane::HeikinAshi);
    pane.setSamples(makeBars(10));
    // A new bar, a new series and an empty one are whole new series.
    for (const TACandles &next : {makeBars(11), makeBars(5), TACandles()}) {
        // Each pass starts from the series of the one before: 10 bars grow to 11, shrink to 5 and
        // then become none. None of these steps keeps the length, so the short path does not
        // apply.
        pane.updateLastBar(next);
        QCOMPARE(pane.samples(), next);
        QCOMPARE(pane.study()->size(), next.size());
    }
    // The same length with another last bar time is no live change either.
    TACandles shifted = makeBars(10);
    // Moves the whole series on by one minute. The length stays 10, so the time of the last bar is
    // the one thing that gives the new series away.
    for (double &t : shifted.timestamp)
        t += kMinute;
    // The loop above left the pane empty. Without ten bars to start from, the lengths would differ
    // and the time would not be tested.
    pane.setSamples(makeBars(10));
    pane.updateLastBar(shifted);
    QCOMPARE(pane.samples(), shifted);
    // Looks at the first bar on purpose: an update of the last bar alone would have left it at
    // kStart.
    QCOMPARE(pane.study()->timeAt(0), kStart + kMinute);
}

void tst_candleplot::dataTipsOfLineChart()
{
    CandlePlot pane;
    pane.setDisplayDigits(3);
    pane.setChartType(Orvane::Line);
    pane.setSamples(makeBars(5));
    const QVector<DataTipItem> rows = pane.dataTipItems(2);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name(), QStringLiteral("Close"));
    // A line chart lists a single row, the close of bar 2: 18 + 2 = 20.
    QCOMPARE(rows.first().value(), 20.0);
    QCOMPARE(rows.first().digits(), 3);
    // Outside the series: 0.
    QCOMPARE(pane.dataTipItems(9).first().value(), 0.0);

    const QVariantMap values = pane.valuesAt(2);
    // The line study reports its number under the key "value", where the candle study uses keys
    // such as "high" and "close".
    QCOMPARE(values.value(QStringLiteral("value")).toDouble(), 20.0);
}

void tst_candleplot::overlays()
{
    CandlePlot pane;
    pane.setSamples(makeBars(50));
    // An unusual range, so that finding it on the overlay's own time axis cannot be chance.
    pane.setAxisScale(QwtPlot::xBottom, 7, 33);
    pane.replot();
    TestOverlay study(QStringLiteral("MA"), {QStringLiteral("EMA 5"), QStringLiteral("SMA 8")}, 30.0);
    // QSignalSpy stores arguments as QVariant, so the pointer type has to be registered before the
    // spy can record it.
    qRegisterMetaType<IndicatorPlot *>();
    QSignalSpy removing(&pane, &QTAChartPlot::removingOverlayIndicator);

    pane.addOverlayIndicator(&study);
    QCOMPARE(pane.overlayIndicators(), QVector<IndicatorPlot *>({&study}));
    for (QwtPlotItem *curve : study.curves()) {
        QCOMPARE(curve->plot(), static_cast<QwtPlot *>(&pane));
        QVERIFY(curve->isVisible());
    }
    QCOMPARE(study.shared->plot(), static_cast<QwtPlot *>(&pane));
    QVERIFY(study.shared->isVisible());
    // The overlay is a plot too. Its time axis is brought in line with the pane's when it is
    // added.
    QCOMPARE(bounds(study, QwtPlot::xBottom), qMakePair(7.0, 33.0));
    pane.setDisplayDigits(5);
    QCOMPARE(study.displayDigits(), 5);

    // Removing takes the curves and the shared item off the pane but does not delete them; they
    // still belong to the study, as the checks below show by using them.
    pane.removeOverlayIndicator(&study);
    QVERIFY(pane.overlayIndicators().isEmpty());
    QVERIFY(!study.isEnabled());
    for (QwtPlotItem *curve : study.curves())
        QVERIFY(!curve->plot());
    QVERIFY(!study.shared->plot());
    QCOMPARE(removing.count(), 1);
    QCOMPARE(removing.last().first().value<IndicatorPlot *>(), static_cast<IndicatorPlot *>(&study));

    // A study that is not overlaid is still disabled and announced.
    TestOverlay stranger(QStringLiteral("X"), {QStringLiteral("x")}, 1.0);
    // Never added, so there is nothing to detach, yet listeners still need to hear of it and the
    // count goes to 2.
    pane.removeOverlayIndicator(&stranger);
    QVERIFY(!stranger.isEnabled());
    QCOMPARE(removing.count(), 2);

    // A study deleted while overlaid is forgotten, its curves gone with it.
    auto *doomed = new TestOverlay(QStringLiteral("Y"), {QStringLiteral("y")}, 2.0);
    pane.addOverlayIndicator(doomed);
    // The pane shows candles, whose study is a trading curve, so the overlay's line is the only
    // plain curve.
    QCOMPARE(pane.itemList(PlotItemType::Curve).size(), 1);
    delete doomed;
    QVERIFY(pane.overlayIndicators().isEmpty());
    // A curve left in the list here would be a dangling pointer at the next redraw.
    QVERIFY(pane.itemList(PlotItemType::Curve).isEmpty());
}

void tst_candleplot::overlayValuesAndDataTips()
{
    CandlePlot pane;
    pane.setSamples(makeBars(50));
    // The curve title "close" is also a key of the bars, and the name "MA" is used again by a
    // second overlay: the two collisions this test is about.
    TestOverlay first(QStringLiteral("MA"), {QStringLiteral("close")}, 30.0);
    TestOverlay ichimoku(QStringLiteral("ICHIMOKU"), {QStringLiteral("Tenkan"), QStringLiteral("Kijun"),
                                                      QStringLiteral("Span A")}, 40.0);
    TestOverlay second(QStringLiteral("MA"), {QStringLiteral("EMA 21")}, 31.0);
    TestOverlay alpha(QStringLiteral("Alpha"), {QStringLiteral("a")}, 5.0);
    TestOverlay empty(QStringLiteral("Empty"), {}, 0.0);
    for (TestOverlay *study : {&first, &ichimoku, &second, &alpha, &empty})
        pane.addOverlayIndicator(study);

    // Keys of the bars stay; an overlay's equal key is added beside them.
    const QMultiMap<QString, QVariant> values(pane.valuesAt(4));
    // Bar 4 closes at 18 + 4 = 22 and the overlay has 30. Both must be found under "close", which
    // an ordinary map insert would not allow.
    QCOMPARE(values.values(QStringLiteral("close")).size(), 2);
    QVERIFY(values.values(QStringLiteral("close")).contains(QVariant(22.0)));
    QVERIFY(values.values(QStringLiteral("close")).contains(QVariant(30.0)));
    QCOMPARE(values.value(QStringLiteral("Span A")).toDouble(), 40.0);
    QCOMPARE(values.value(QStringLiteral("high")).toDouble(), 24.0);

    // Bar rows; single-row studies grouped under their name in name order; then each study
    // with several rows under its own heading.
    const QVector<DataTipItem> rows = pane.dataTipItems(4);
    QStringList names;
    QVector<bool> headings;
    for (const DataTipItem &row : rows) {
        names << row.name();
        headings << row.isHeader();
        // A heading row never has a value, and the other rows have one, here checked for the whole
        // list.
        QCOMPARE(row.isValueSet(), !row.isHeader());
    }
    // The overlays were added as MA, ICHIMOKU, MA, Alpha, Empty. Alpha moves ahead of MA, the two
    // MA studies share one heading, ICHIMOKU comes last because it has three rows, and Empty adds
    // nothing, not even a heading.
    QCOMPARE(names, QStringList({"Open", "High", "Low", "Close", "Alpha", "a", "MA", "close", "EMA 21",
                                 "ICHIMOKU", "Tenkan", "Kijun", "Span A"}));
    QCOMPARE(headings, QVector<bool>({false, false, false, false, true, false, true, false, false, true,
                                      false, false, false}));
    // Row 8 is "EMA 21", so the second study's value of 31 did not get mixed up with the first
    // one's 30.
    QCOMPARE(rows.at(8).value(), 31.0);
}

void tst_candleplot::scrollToEndButton()
{
    CandlePlot pane;
    showPane(pane);
    QSignalSpy clicked(&pane, &CandlePlot::scrollToEndButtonClicked);
    pane.setScrollToEndVisible(true);
    QVERIFY(pane.isScrollToEndVisible());
    QToolButton *button = pane.scrollToEndButton();
    QVERIFY(button->autoRaise());
    // The button's geometry is compared in the coordinates of the pane, so the canvas corner is
    // mapped into them.
    const QRect canvasRect(pane.canvas()->mapTo(&pane, QPoint(0, 0)), pane.canvas()->size());
    QCOMPARE(button->geometry().bottomRight(), canvasRect.bottomRight() - QPoint(8, 8));
    button->click();
    QCOMPARE(clicked.count(), 1);

    pane.resize(700, 500);
    // The button has to follow the canvas after a resize. The offset is 9 here and 8 above because
    // QRect::bottomRight() is the last pixel inside, while the point (width, height) lies one
    // beyond it.
    QTRY_COMPARE(pane.canvas()->mapTo(&pane, QPoint(pane.canvas()->width(), pane.canvas()->height())),
                 button->geometry().bottomRight() + QPoint(9, 9));
    pane.setScrollToEndVisible(false);
    QVERIFY(!pane.isScrollToEndVisible());
}

void tst_candleplot::countdownText()
{
    CandlePlot pane;
    pane.setCountdownText(QStringLiteral("04:59"));
    QCOMPARE(pane.quoteScaleDraw()->countdownText(), QStringLiteral("04:59"));
    pane.setCountdownText(QString());
    QCOMPARE(pane.quoteScaleDraw()->countdownText(), QString());
}

void tst_candleplot::lastPriceTagStaysOnTheAxis_data()
{
    // Each bar rises from its low to its high, so the last price is the last high.
    QTest::addColumn<QVector<double>>("lows");
    QTest::addColumn<QVector<double>>("highs");
    QTest::addColumn<QString>("countdown");

    // The last high of 100 is also the highest price in view, so the price sits right at the upper
    // end of the fitted axis, where a tag centred on it would lose its upper half.
    QTest::newRow("last price tops the range") << QVector<double>{10, 20, 30} << QVector<double>{50, 60, 100} << QString();
    QTest::newRow("last price tops the range, countdown below")
        << QVector<double>{10, 20, 30} << QVector<double>{50, 60, 100} << QStringLiteral("04:59");
    // The last bar is flat at 10, the lowest price, which puts the tag at the lower end of the
    // axis.
    QTest::newRow("last price at the bottom of the range")
        << QVector<double>{50, 60, 10} << QVector<double>{100, 110, 10} << QString();
    // The tightest case: the price is at the lower end and the countdown needs room below its tag.
    QTest::newRow("last price at the bottom, countdown below")
        << QVector<double>{50, 60, 10} << QVector<double>{100, 110, 10} << QStringLiteral("04:59");
}

void tst_candleplot::lastPriceTagStaysOnTheAxis()
{
    QFETCH(QVector<double>, lows);
    QFETCH(QVector<double>, highs);
    QFETCH(QString, countdown);

    CandlePlot pane;
    showPane(pane);
    pane.setSamples(makeBars(lows, highs));
    pane.setCountdownText(countdown);
    // A colour meant to stand out, so that its pixels can be taken for tag area.
    const QColor tagColor(255, 0, 255);
    pane.quoteScaleDraw()->setTagBrush(QBrush(tagColor));
    pane.replot();
    QwtScaleWidget *axis = pane.axisWidget(QwtPlot::yRight);
    axis->update();
    QCoreApplication::processEvents();

    // Every tag shows whole: its full box height in the colour of the tag, in one column
    // just right of the backbone.
    const QImage image = axis->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Two pixels beyond the backbone, near the edge of the tag box, so that the column is meant to
    // meet the box and not the text.
    const int x = int(pane.quoteScaleDraw()->pos().x()) + 2;
    // Heights of the unbroken stretches of tag colour from top to bottom, one per tag. A cut-off
    // tag shows as a short run.
    QVector<int> runs;
    int run = 0;
    // Runs one row past the image so that a tag touching the lower edge still ends its run and is
    // counted. The check of y comes first, which keeps pixel() within the image.
    for (int y = 0; y <= image.height(); ++y) {
        if (y < image.height() && image.pixel(x, y) == tagColor.rgb()) {
            ++run;
        } else if (run > 0) {
            runs.append(run);
            run = 0;
        }
    }
    // A tag is as high as its text, rounded up, plus 10 pixels: a text 15.2 high needs a box of
    // 26.
    const auto boxHeight = [&axis](const QString &text) {
        return int(std::ceil(QwtText(text).textSize(axis->font()).height())) + 10;
    };
    QVector<int> expected{boxHeight(pane.quoteScaleDraw()->lastPriceText())};
    if (!countdown.isEmpty())
        expected.append(boxHeight(countdown));
    // Checked before the loop, which reads both lists with one index.
    QCOMPARE(runs.size(), expected.size());
    // One row of tolerance allows for rounding. A tag cut off at the end of the axis would miss
    // far more.
    for (int i = 0; i < runs.size(); ++i)
        QVERIFY2(qAbs(runs.at(i) - expected.at(i)) <= 1,
                 qPrintable(QStringLiteral("tag %1: %2 of %3 rows shown").arg(i).arg(runs.at(i)).arg(expected.at(i))));
}

void tst_candleplot::colorSchemeReachesEveryPart()
{
    CandlePlot pane;
    const ChartColorScheme s = probeScheme();
    pane.setColorScheme(s);
    QCOMPARE(pane.colorScheme(), s);

    QCOMPARE(pane.palette().brush(QPalette::Window).color(), schemeColor(2));
    QVERIFY(pane.autoFillBackground());
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yRight)}) {
        QCOMPARE(pane.axisWidget(axis)->palette().brush(QPalette::WindowText).color(), schemeColor(3));
        QCOMPARE(pane.axisWidget(axis)->palette().brush(QPalette::Text).color(), schemeColor(3));
    }
    QCOMPARE(pane.canvas()->palette().brush(QPalette::Window).color(), schemeColor(0));
    QCOMPARE(pane.grid()->majorPen(), s.pen(0));
    QCOMPARE(pane.grid()->minorPen(), s.pen(1));
    QCOMPARE(pane.sessionBreakGrid()->majorPen(), s.pen(2));
    QCOMPARE(pane.legendItem()->textPen(), QPen(schemeColor(9)));
    // The legend uses the canvas background at half opacity, so the curves behind it stay visible.
    QColor legendBackground = schemeColor(0);
    legendBackground.setAlphaF(0.5);
    QCOMPARE(pane.legendItem()->backgroundBrush().color(), legendBackground);
    QCOMPARE(pane.timeScaleDraw()->cursorBrush(), s.brush(3));
    QCOMPARE(pane.valueScaleDraw()->cursorBrush(), s.brush(3));
    QCOMPARE(pane.picker()->trackerPen(), QPen(schemeColor(5)));
    QCOMPARE(pane.picker()->trackerBrush(), s.brush(2));
    // The measuring band, and the zoom band below, take just a colour from the scheme; the width
    // of 3 and the solid line are fixed. The crosshair uses the scheme's pen as it is.
    QCOMPARE(pane.measurePicker()->rubberBandPen(), QPen(brushColor(2), 3, Qt::SolidLine));
    QCOMPARE(pane.measurePicker()->trackerPen(), QPen(schemeColor(5)));
    QCOMPARE(pane.measurePicker()->trackerBrush(), s.brush(2));
    QCOMPARE(pane.crossHairPicker()->rubberBandPen(), s.pen(9));
    QCOMPARE(pane.zoomer()->rubberBandPen(), QPen(penColor(9), 3, Qt::SolidLine));
    QCOMPARE(pane.displayNameItem()->brush(), s.brush(4));
    QCOMPARE(pane.draftingScale()->pen(), s.pen(10));
    // The price pane's own parts.
    QCOMPARE(pane.quoteScaleDraw()->tagBrush(), s.brush(2));
    QCOMPARE(pane.quoteScaleDraw()->tagPen().color(), schemeColor(5));
    QCOMPARE(pane.study()->colorScheme(), s);
    // A study made later gets it too.
    pane.setChartType(Orvane::ColoredLine);
    // The pane has to remember the scheme, because this study did not exist when it was set.
    QCOMPARE(pane.study()->colorScheme(), s);
}

void tst_candleplot::equalSchemeIsNotReapplied()
{
    CountingCandlePlot pane;
    pane.setColorScheme(ChartColorScheme(6));
    // A pen set by hand serves as a marker: it survives if the scheme is skipped and is
    // overwritten if it is applied.
    pane.grid()->setMajorPen(QPen(Qt::magenta));
    const int replots = pane.replots;

    // A different object with the same content, so the comparison has to go by value.
    pane.setColorScheme(ChartColorScheme(6));
    QCOMPARE(pane.replots, replots);
    QCOMPARE(pane.grid()->majorPen(), QPen(Qt::magenta));

    // One pen apart: everything is applied again, with one redraw.
    ChartColorScheme other(6);
    // Pen 11 is not one the grid uses. If the grid's marker pen disappears all the same, the whole
    // scheme was applied and not just the changed entry.
    other.setPen(11, QPen(Qt::cyan));
    pane.setColorScheme(other);
    // Many parts change, yet the pane must redraw once and not once per part.
    QCOMPARE(pane.replots, replots + 1);
    QCOMPARE(pane.grid()->majorPen(), other.pen(0));
    QCOMPARE(pane.colorScheme(), other);
}

void tst_candleplot::watermark()
{
    CandlePlot pane;
    // The item is created with the first text; until then the accessor returns null.
    QVERIFY(!pane.watermarkItem());
    pane.setWatermark(QStringLiteral("BTC-USD\nH1"), true);
    WatermarkPlotItem *item = pane.watermarkItem();
    QVERIFY(item);
    QCOMPARE(item->z(), 9.0);
    QCOMPARE(item->plot(), static_cast<QwtPlot *>(&pane));
    QVERIFY(item->isVisible()); // forced while the property is off
    const QwtText text = item->text();
    QCOMPARE(text.text(), QStringLiteral("BTC-USD\nH1"));
    QCOMPARE(text.renderFlags(), int(Qt::AlignHCenter | Qt::AlignTop));
    QCOMPARE(text.font().weight(), int(QFont::Black));
    QColor gray(Qt::gray);
    gray.setAlpha(155);
    QCOMPARE(text.color(), gray);

    // The property re-applies the text without force.
    pane.setShowWatermark(true);
    // The item is reused, so a pointer to it stays valid when the watermark is hidden and shown
    // again.
    QCOMPARE(pane.watermarkItem(), item);
    QVERIFY(item->isVisible());
    pane.setShowWatermark(false);
    QVERIFY(!item->isVisible());
    QCOMPARE(item->text().text(), QStringLiteral("BTC-USD\nH1"));

    // An empty text keeps the font's size: there is no width to scale to.
    pane.setWatermark(QString(), true);
    QCOMPARE(item->text().font().pointSizeF(), QFont().pointSizeF());
}

// The ratio is the canvas width divided by the width of the longest line. Between 1.0 and 1.25 the
// font is kept; outside that it is scaled by the ratio, but not below 8 points.
void tst_candleplot::watermarkFontFit_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("fits: kept") << 1.1;
    QTest::newRow("too wide: smaller") << 0.5;
    QTest::newRow("far too wide: 8 points") << 0.05;
    QTest::newRow("too narrow: larger") << 2.0;
}

void tst_candleplot::watermarkFontFit()
{
    QFETCH(double, ratio);

    CandlePlot pane;
    showPane(pane);
    const int width = pane.canvas()->width();
    const QFont font;
    const double m = QFontMetricsF(font).horizontalAdvance(QStringLiteral("M"));
    // Turns the wanted ratio into a line length. With a canvas of 550 pixels and an M of 11, a
    // ratio of 0.5 gives 550 / 5.5 = 100 letters, a line twice as wide as the canvas.
    const int letters = std::max(1, int(std::lround(width / (ratio * m))));
    // A shorter line first and last: only the longest counts.
    const QString text = QStringLiteral("ab\n") + QString(letters, QLatin1Char('x')) + QStringLiteral("\n");
    pane.setWatermark(text, true);

    // The text is made of x but measured as if it were M: the fit goes by the number of letters,
    // each as wide as an M. The ratio is worked out again because rounding to whole letters has
    // shifted it a little.
    const double actual = width / QFontMetricsF(font).horizontalAdvance(QString(letters, QLatin1Char('M')));
    const double size = pane.watermarkItem()->text().font().pointSizeF();
    if (actual >= 1.0 && actual <= 1.25)
        QCOMPARE(size, font.pointSizeF());
    else
        QVERIFY2(std::fabs(size - std::max(font.pointSizeF() * actual, 8.0)) < 0.01, qPrintable(QString::number(size)));
    // States the lower limit as a number, so that this row does not depend on the formula above.
    if (ratio < 0.1)
        QCOMPARE(size, 8.0);

    // A wider canvas fits the font again.
    pane.resize(1200, 400);
    // The pane grew by 1200 - 600, and what lies beside the canvas keeps its width. QTRY waits for
    // the layout to follow.
    QTRY_COMPARE(pane.canvas()->width(), width + 600);
    // The line stays the same while the canvas grows, so the ratio rises and a line that fitted
    // before can now call for a larger font.
    const double wider = (width + 600) / QFontMetricsF(font).horizontalAdvance(QString(letters, QLatin1Char('M')));
    const double expected = wider >= 1.0 && wider <= 1.25 ? font.pointSizeF() : std::max(font.pointSizeF() * wider, 8.0);
    QVERIFY(std::fabs(pane.watermarkItem()->text().font().pointSizeF() - expected) < 0.01);
}

void tst_candleplot::sessionBreaks()
{
    CandlePlot pane;
    pane.setShowGrid(false);
    // Keeps the pane from moving the time axis to hold the last bar in view, since the pixel
    // positions below assume 0..30.
    pane.setEnsureLastVisible(false);
    pane.setColorScheme(probeScheme());
    // No bars are drawn, so nothing can cover the lines or share their colour.
    pane.setChartType(Orvane::Invisible);
    pane.setSamples(makeBars(30));
    // Positions are in units of the time axis and need not fall on a bar: 20.5 lies between bars
    // 20 and 21.
    pane.setSessionBreaks({10.0, 20.5});
    QCOMPARE(pane.sessionBreaks(), QList<double>({10.0, 20.5}));
    showPane(pane);
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    pane.setAxisScale(QwtPlot::xBottom, 0, 30);
    pane.replot();
    QCOMPARE(bounds(pane, QwtPlot::xBottom), qMakePair(0.0, 30.0));
    // Setting the positions alone draws nothing. The lines have their own switch, which is off at
    // first.
    QCOMPARE(countPixels(pane.canvas()->grab().toImage(), penColor(2)), 0);

    pane.setShowSessionBreaks(true);
    const QImage image = pane.canvas()->grab().toImage();
    const QwtScaleMap map = pane.canvasMap(QwtPlot::xBottom);
    for (double position : {10.0, 20.5}) {
        // Uses the canvas map to find the pixel column in which the line must be drawn.
        const int x = qRound(map.transform(position));
        // Top to bottom of the canvas.
        for (int y : {1, image.height() / 2, image.height() - 2})
            QCOMPARE(image.pixelColor(x, y), penColor(2));
    }
    // No horizontal lines.
    const int between = qRound(map.transform(15.0));
    // Column 15 lies between the breaks at 10 and 20.5. A horizontal line anywhere would cross it
    // and show up as a pixel that is not background.
    for (int y = 0; y < image.height(); ++y)
        QCOMPARE(image.pixelColor(between, y), schemeColor(0));
}

void tst_candleplot::priceCurveController()
{
    CandlePlot pane;
    PriceCurveController controller(&pane, nullptr);
    QwtPlotTextLabel *label = controller.label();
    HorizontalLineMarker *line = controller.priceLine();
    // 0x41 is Qt::AlignLeft (0x01) together with Qt::AlignBottom (0x40).
    QCOMPARE(label->text().renderFlags(), 0x41);
    QCOMPARE(label->text().font().pixelSize(), 13);
    QCOMPARE(line->z(), 21.0);
    QCOMPARE(line->yAxis(), int(QwtPlot::yRight));
    // plot() is null while an item is detached. The label and the line are attached when there is
    // something to show and detached again afterwards, and the checks below follow that.
    QVERIFY(!label->plot());
    QVERIFY(!line->plot());

    // The label shows while there is a text.
    controller.setLabelText(QStringLiteral("Delayed"));
    QCOMPARE(label->plot(), static_cast<QwtPlot *>(&pane));
    QCOMPARE(label->text().text(), QStringLiteral("Delayed"));
    controller.setLabelText(QString());
    QVERIFY(!label->plot());
    controller.setLabelText(QStringLiteral("Closed"));
    QCOMPARE(label->plot(), static_cast<QwtPlot *>(&pane));

    QSignalSpy shown(&controller, &PriceCurveController::showPriceLineChanged);
    controller.setShowPriceLine(true);
    // Repeated on purpose: a value that does not change must not send the signal again.
    controller.setShowPriceLine(true);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(line->plot(), static_cast<QwtPlot *>(&pane));
    controller.setShowPriceLine(false);
    QCOMPARE(shown.count(), 2);
    QVERIFY(!line->plot());

    controller.setSamples(makeBars(4));
    // The close of the last of four bars, 18 + 3 = 21.
    QCOMPARE(line->value(), 21.0);
    controller.setSamples(TACandles());
    // An empty series leaves the line where it was, unlike the last price on the value axis, which
    // goes back to 0.
    QCOMPARE(line->value(), 21.0);

    const ChartColorScheme s = probeScheme();
    controller.setColorScheme(s);
    QColor background = schemeColor(0);
    background.setAlphaF(0.5);
    QCOMPARE(label->text().backgroundBrush(), QBrush(background, Qt::SolidPattern));
    QCOMPARE(label->text().color(), schemeColor(1));
    // The line takes its pen from entry 11 of the scheme.
    QCOMPARE(line->pen(), s.pen(11));
}

void tst_candleplot::priceCurveControllerOutlivesPane()
{
    // The pane deletes what is attached to it; the controller must not delete it again.
    auto *pane = new CandlePlot;
    // On the stack and created after the pane, so the controller is still alive when the pane is
    // deleted below.
    PriceCurveController controller(pane, nullptr);
    // This attaches the label, and Qwt deletes attached items along with the plot.
    controller.setLabelText(QStringLiteral("Delayed"));
    controller.setShowPriceLine(false);
    delete pane;
    // The controller has to notice that the label is gone and return null, not an old pointer.
    QVERIFY(!controller.label());
    QVERIFY(controller.priceLine()); // never attached: still the controller's
    // Both calls would normally attach an item to the pane. With the pane gone they must simply
    // return; the test passes if nothing crashes, here or when the controller is destroyed.
    controller.setLabelText(QStringLiteral("again"));
    controller.setShowPriceLine(true);
}

void tst_candleplot::paneGoesWhileRepaintingItself()
{
    // A shown pane that repaints itself on changes, with a new layout still to do (wider
    // value labels): deleting it must not lay it out and replot it while its study goes.
    auto *pane = new CandlePlot;
    // The series gives the pane a filled study, which is what a late replot would reach for while
    // it is being destroyed.
    pane->setSamples(makeBars(200));
    showPane(*pane);
    {
        // With automatic redraws held back, the new range is stored but the wider labels are not
        // laid out, and so the layout is still pending when the pane is deleted.
        AutoReplotGuard guard(pane, false);
        pane->setAxisScale(QwtPlot::yRight, 0, 123456789.0);
    }
    // Automatic redraws have to be on during the deletion, because items that detach from the plot
    // then ask it to redraw.
    pane->setAutoReplot(true);
    // There is nothing to compare afterwards: the test passes if the destructor finishes without a
    // crash.
    delete pane;
}

// Creates the application object that the widgets need and runs the slots. The class is declared
// in a .cpp file, so the moc output has to be included below for its meta-object to be built in.
QTEST_MAIN(tst_candleplot)
#include "tst_candleplot.moc"
