// A chart's panes following the candle stream's bar series: a live tick reaches every pane
// and study without a column being copied, whatever the chart type; appended, merged and
// reset bars reach them too; the time axis and the pane's own readers see the same object.

#include <QSignalSpy>
#include <QtTest/QTest>

#include <qwt_plot_curve.h>

#include <cstring>
#include <memory>

#include "marketdata/barseries.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "plot/abstractstudy.h"
#include "plot/candleplot.h"
#include "plot/ichimokustudy.h"
#include "plot/linedata.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/orvane.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/timescaledraw.h"
#include "plot/volumeindicator.h"
#include "support/candlestreamrig.h"

using namespace streamtest;

namespace {

QVector<const double *> columnData(const TACandles &bars)
{
    return {bars.open.constData(),   bars.high.constData(),         bars.low.constData(),
            bars.close.constData(),  bars.volume.constData(),       bars.openInterest.constData(),
            bars.timestamp.constData()};
}

const LineData *lineAt(IndicatorPlot *study, int index)
{
    const auto *curve = dynamic_cast<const QwtPlotCurve *>(study->curves().at(index));
    return curve ? dynamic_cast<const LineData *>(curve->data()) : nullptr;
}

// The bars in storage of their own: a study on them computes its results itself rather than
// taking those of an identical study on the same columns.
TACandles copyOf(const TACandles &bars)
{
    TACandles copy;
    for (int i = 0; i < bars.size(); ++i)
        copy.append(bars.value(i));
    return copy;
}

// Whether the study shows, bit for bit, what a fresh one computes from the bars.
bool showsFullRecalculation(IndicatorPlot *live, IndicatorPlot *fresh, const TACandles &bars)
{
    fresh->setSamples(copyOf(bars));
    fresh->updateAll();
    for (int i = 0; i < fresh->curves().size(); ++i) {
        const LineData *a = lineAt(live, i);
        const LineData *b = lineAt(fresh, i);
        if (!a || !b || a->values().size() != b->values().size() || a->startIndex() != b->startIndex()
            || std::memcmp(a->values().constData(), b->values().constData(), sizeof(double) * size_t(a->values().size()))
                   != 0) {
            qWarning("curve %d differs", i);
            return false;
        }
    }
    return true;
}

// A price pane and three studies on one stream of 300 one-minute bars.
struct Chart
{
    CandleStreamRig rig;
    std::unique_ptr<CandleStream> stream;
    CandlePlot price;
    MacdPlot macd;
    VolumeIndicator volume;
    MovingAveragePlot averages;

    explicit Chart(int chartType)
    {
        stream = rig.loadedStream(makeBars(kBase, 300, kMinute), QStringLiteral("m1"));
        price.setChartType(chartType);
        for (QTAChartPlot *pane : panes())
            pane->setBarSeries(stream->series());
    }

    std::vector<QTAChartPlot *> panes() { return {&price, &macd, &volume, &averages}; }
    std::vector<IndicatorPlot *> studies() { return {&macd, &volume, &averages}; }
    qint64 lastBarTime() const { return qint64(stream->samples().timestamp.constLast()); }
};

} // namespace

class tst_barseries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void liveTickCopiesNoColumn_data();
    void liveTickCopiesNoColumn();
    void appendedMergedAndResetBarsReachThePanes();
    void oneObjectBehindEveryReader();
    void lastBarWritesOnlyWhatDiffers();
    void identicalAveragesShareResults();
    void batchLeavesStudiesAsPricesOneByOne_data();
    void batchLeavesStudiesAsPricesOneByOne();
};

void tst_barseries::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_barseries::liveTickCopiesNoColumn_data()
{
    QTest::addColumn<int>("chartType");
    QTest::newRow("candlestick") << int(Orvane::Candlestick);
    QTest::newRow("Heikin-Ashi") << int(Orvane::HeikinAshi);
    QTest::newRow("line") << int(Orvane::Line);
}

// The stream writes every tick into its series in place: no pane or study holds a column
// across the write, so not one column is copied, and each of them shows the tick.
void tst_barseries::liveTickCopiesNoColumn()
{
    QFETCH(int, chartType);
    Chart chart(chartType);
    QVERIFY(chart.stream);
    for (IndicatorPlot *study : chart.studies())
        study->updateAll();
    QSignalSpy priceChanged(&chart.price, &CandlePlot::samplesChanged);
    QSignalSpy macdChanged(&chart.macd, &IndicatorPlot::dataChanged);
    const QVector<const double *> before = columnData(chart.stream->series()->bars());
    const LineData *macdLine = lineAt(&chart.macd, 0);

    const qint64 t = chart.lastBarTime();
    const double prices[] = {410.0, 380.0, 395.5, 395.5, 402.25};
    for (int i = 0; i < 5; ++i)
        chart.rig.feed.pushPrice(quote(t + 1000 * (i + 1), prices[i]));

    const TACandles &bars = chart.stream->series()->bars();
    QCOMPARE(columnData(bars), before);
    QCOMPARE(bars.close.constLast(), 402.25);
    QCOMPARE(bars.high.constLast(), 410.0);
    // The repeated price (with the same minute volume) writes nothing and announces nothing.
    QCOMPARE(priceChanged.count(), 4);
    QCOMPARE(macdChanged.count(), 4);
    // The studies took the tail path, and it adds up to a full recalculation.
    QCOMPARE(lineAt(&chart.macd, 0), macdLine);
    MacdPlot freshMacd;
    VolumeIndicator freshVolume;
    MovingAveragePlot freshAverages;
    QVERIFY(showsFullRecalculation(&chart.macd, &freshMacd, bars));
    QVERIFY(showsFullRecalculation(&chart.volume, &freshVolume, bars));
    QVERIFY(showsFullRecalculation(&chart.averages, &freshAverages, bars));

    // The price pane draws the tick.
    AbstractStudy *study = chart.price.study();
    const int last = bars.size() - 1;
    if (study->isBar()) {
        double open = 0, high = 0, low = 0, close = 0;
        QVERIFY(static_cast<AbstractBarStudy *>(study)->ohlcAt(last, &open, &high, &low, &close));
        if (chartType == Orvane::HeikinAshi)
            QCOMPARE(close, (bars.open.at(last) + bars.high.at(last) + bars.low.at(last) + 402.25) * 0.25);
        else
            QCOMPARE(close, 402.25);
    } else {
        QCOMPARE(static_cast<AbstractTickStudy *>(study)->valueAt(last), 402.25);
    }
    QCOMPARE(chart.price.samples(), bars);
}

void tst_barseries::appendedMergedAndResetBarsReachThePanes()
{
    Chart chart(Orvane::Candlestick);
    QVERIFY(chart.stream);
    QSignalSpy changes(chart.stream->series(), &BarSeries::barsChanged);
    IchimokuStudy ichimoku;
    ichimoku.setBarSeries(chart.stream->series());
    QVERIFY(!ichimoku.isDirty()); // computed once on taking the series

    // A price of the next minute opens a bar.
    chart.rig.feed.pushPrice(quote(chart.lastBarTime() + kMinute + 500, 333.0));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<BarSeries::Change>(), BarSeries::Change::Appended);
    TACandles bars = chart.stream->samples();
    QCOMPARE(bars.size(), 301);
    QCOMPARE(chart.price.samples(), bars);
    QCOMPARE(chart.price.lastBarIndex(), 300);
    MacdPlot fresh;
    QVERIFY(showsFullRecalculation(&chart.macd, &fresh, bars));
    // A new bar marks Ichimoku dirty through the series and it recomputes; its closes follow.
    QCOMPARE(lineAt(&ichimoku, 4)->values(), bars.close);

    // Older bars merge in front.
    chart.stream->loadOlderData(10);
    chart.rig.feed.finishRequest(chart.rig.lastRequest().id, makeBars(kBase - 10 * kMinute, 11, kMinute));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).value<BarSeries::Change>(), BarSeries::Change::Merged);
    bars = chart.stream->samples();
    QCOMPARE(bars.size(), 311);
    QCOMPARE(chart.macd.samples(), bars);
    MacdPlot again;
    QVERIFY(showsFullRecalculation(&chart.macd, &again, bars));
    QCOMPARE(chart.price.samples(), bars);

    // A reload empties every pane.
    chart.stream->reloadData();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(changes.at(2).at(0).value<BarSeries::Change>(), BarSeries::Change::Reset);
    QVERIFY(chart.price.samples().isEmpty());
    QCOMPARE(chart.volume.size(), 0);
}

// The time axis, the pickers and markers (through the pane's candles()) and the pane read
// the one series object; it stays the same object as the bars change.
void tst_barseries::oneObjectBehindEveryReader()
{
    Chart chart(Orvane::Candlestick);
    QVERIFY(chart.stream);
    const QSharedPointer<TACandles> handle = chart.stream->series()->handle();
    for (QTAChartPlot *pane : chart.panes()) {
        QCOMPARE(pane->candles(), handle);
        QCOMPARE(pane->timeScaleDraw()->candles(), handle);
    }
    chart.rig.feed.pushPrice(quote(chart.lastBarTime() + kMinute, 333.0));
    QCOMPARE(handle->size(), 301);
    QCOMPARE(chart.volume.lastBarIndex(), 300);

    // Letting go of the series keeps what the pane shows.
    chart.price.setBarSeries(nullptr);
    chart.rig.feed.pushPrice(quote(chart.lastBarTime() + kMinute, 334.0));
    QCOMPARE(chart.price.samples().size(), 301);
    QCOMPARE(chart.stream->samples().size(), 302);
}

// A second moving-average set on the same bars takes the first one's results instead of
// computing its own; live ticks still reach both, written in place without a copy, and a set
// given other bars goes its own way.
void tst_barseries::identicalAveragesShareResults()
{
    Chart chart(Orvane::Candlestick);
    QVERIFY(chart.stream);
    MovingAveragePlot twin;
    twin.setBarSeries(chart.stream->series());
    chart.averages.updateAll();
    twin.updateAll();
    const auto sharesResults = [&] {
        for (int i = 0; i < chart.averages.curves().size(); ++i) {
            if (lineAt(&twin, i)->values().isEmpty()
                || lineAt(&twin, i)->values().constData() != lineAt(&chart.averages, i)->values().constData())
                return false;
        }
        return true;
    };
    QVERIFY(sharesResults());
    const double *ema5 = lineAt(&chart.averages, 0)->values().constData();
    QSignalSpy twinChanged(&twin, &IndicatorPlot::dataChanged);

    const qint64 t = chart.lastBarTime();
    const double prices[] = {410.0, 380.0, 395.5, 402.25};
    for (int i = 0; i < 4; ++i) {
        chart.rig.feed.pushPrice(quote(t + 1000 * (i + 1), prices[i]));
        const TACandles &bars = chart.stream->series()->bars();
        MovingAveragePlot fresh;
        QVERIFY(showsFullRecalculation(&chart.averages, &fresh, bars));
        QVERIFY(showsFullRecalculation(&twin, &fresh, bars));
        QVERIFY(sharesResults());
        // Written in place: the tick copied no result.
        QCOMPARE(lineAt(&chart.averages, 0)->values().constData(), ema5);
    }
    QCOMPARE(twinChanged.count(), 4);

    // A new bar, then a set that leaves for other bars: each shows its own bars' averages.
    chart.rig.feed.pushPrice(quote(t + kMinute + 500, 333.0));
    MovingAveragePlot fresh;
    QVERIFY(showsFullRecalculation(&twin, &fresh, chart.stream->series()->bars()));
    QVERIFY(sharesResults());
    twin.setBarSeries(nullptr);
    const TACandles other = makeBars(kBase, 250, kMinute);
    twin.setSamples(other);
    twin.updateAll();
    QVERIFY(showsFullRecalculation(&twin, &fresh, other));
    chart.rig.feed.pushPrice(quote(t + kMinute + 1500, 340.0));
    QVERIFY(showsFullRecalculation(&chart.averages, &fresh, chart.stream->series()->bars()));
    QVERIFY(showsFullRecalculation(&twin, &fresh, other));
}

void tst_barseries::lastBarWritesOnlyWhatDiffers()
{
    BarSeries series;
    QSignalSpy about(&series, &BarSeries::barsAboutToChange);
    QSignalSpy changed(&series, &BarSeries::barsChanged);
    QVERIFY(!series.setLastBar(1, 2, 0, 1, 5)); // no bars
    series.reset(makeBars(kBase, 3));
    QCOMPARE(changed.count(), 1);

    const TACandle last = series.bars().value(2);
    const TACandles reader = series.bars();
    QVERIFY(!series.setLastBar(last.open, last.high, last.low, last.close, last.volume));
    QCOMPARE(about.count(), 1);
    QCOMPARE(changed.count(), 1);
    // A reader that keeps the columns through a write keeps the old values; only the
    // columns written are copied.
    QVERIFY(series.setLastBar(last.open, last.high, last.low, last.close + 1.0, last.volume));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<BarSeries::Change>(), BarSeries::Change::LastBar);
    QCOMPARE(reader.close.constLast(), last.close);
    QCOMPARE(series.bars().close.constLast(), last.close + 1.0);
    QCOMPARE(series.bars().open.constData(), reader.open.constData());
    QVERIFY(series.bars().close.constData() != reader.close.constData());
}

using PriceSteps = QVector<QPair<qint64, double>>; // after the last bar's time (ms), price
Q_DECLARE_METATYPE(PriceSteps)

void tst_barseries::batchLeavesStudiesAsPricesOneByOne_data()
{
    QTest::addColumn<PriceSteps>("steps");
    QTest::addColumn<int>("notifications"); // of the batch, each a recalculation of every study

    QTest::newRow("one bar") << PriceSteps{{1000, 410.0}, {2000, 380.0}, {3000, 395.5}, {4000, 402.25}} << 1;
    QTest::newRow("repeats and an older price") << PriceSteps{{1000, 410.0}, {1000, 410.0}, {-kMinute, 1.0}, {2000, 409.0}}
                                                << 1;
    QTest::newRow("into the next bar") << PriceSteps{{1000, 410.0}, {kMinute + 10, 420.0}, {kMinute + 20, 350.0}} << 3;
    QTest::newRow("starts in the next bar") << PriceSteps{{kMinute, 300.0}, {kMinute + 5000, 301.0}} << 2;
    QTest::newRow("two bars on") << PriceSteps{{1000, 410.0}, {kMinute, 420.0}, {2 * kMinute, 430.0}, {2 * kMinute + 1, 1.5}}
                                 << 4;
}

// The studies recalculate once per batch and end where the same prices one by one leave them.
void tst_barseries::batchLeavesStudiesAsPricesOneByOne()
{
    QFETCH(PriceSteps, steps);
    QFETCH(int, notifications);

    struct Studies
    {
        Chart chart{Orvane::Candlestick};
        RelativeStrengthIndexPlot rsi;
        StochasticOscillatorPlot stochastic;
        Studies()
        {
            rsi.setBarSeries(chart.stream->series());
            stochastic.setBarSeries(chart.stream->series());
            for (IndicatorPlot *study : all())
                study->updateAll();
        }
        std::vector<IndicatorPlot *> all() { return {&chart.macd, &chart.volume, &chart.averages, &rsi, &stochastic}; }
    };
    Studies batched;
    Studies single;
    QVERIFY(batched.chart.stream && single.chart.stream);

    const qint64 t = batched.chart.lastBarTime();
    QVector<cxdata::marketdata::PriceUpdate> batch;
    for (const auto &step : qAsConst(steps))
        batch.append(quote(t + step.first, step.second));
    std::vector<std::unique_ptr<QSignalSpy>> recalculations;
    for (IndicatorPlot *study : batched.all())
        recalculations.push_back(std::make_unique<QSignalSpy>(study, &IndicatorPlot::dataChanged));

    batched.chart.rig.feed.pushPrices(batch);
    for (const cxdata::marketdata::PriceUpdate &update : qAsConst(batch))
        single.chart.rig.feed.pushPrice(update);

    for (const auto &spy : recalculations)
        QCOMPARE(spy->count(), notifications);
    const TACandles &bars = batched.chart.stream->series()->bars();
    QCOMPARE(bars, single.chart.stream->series()->bars());
    const std::vector<IndicatorPlot *> a = batched.all();
    const std::vector<IndicatorPlot *> b = single.all();
    for (size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i]->curves().size(), b[i]->curves().size());
        for (int c = 0; c < a[i]->curves().size(); ++c) {
            const LineData *x = lineAt(a[i], c);
            const LineData *y = lineAt(b[i], c);
            QVERIFY(x && y);
            QCOMPARE(x->values(), y->values());
            QCOMPARE(x->startIndex(), y->startIndex());
        }
    }
}

QTEST_MAIN(tst_barseries)
#include "tst_barseries.moc"
