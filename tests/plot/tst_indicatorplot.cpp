// The study pane base: its meta-object, flags, shared items, dirty flag and input
// bookkeeping, the value-axis fit, values and data tips, level lines, parameter lists in
// titles, and the moving-average kernels with their incremental forms.

#include <QImage>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <limits>
#include <memory>

#include "marketdata/tacandles.h"
#include "plot/indicatorplot.h"
#include "plot/joinparameters.h"
#include "plot/linedata.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/movingaverages.h"
#include "plot/plotcurve.h"
#include "plot/plotitemtypes.h"
#include "plot/plotlevelsitem.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/volumeindicator.h"

namespace {

// Marks a gap inside a line. It compares unequal even to itself, so a test has to ask whether a
// value is set instead of comparing with this.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A study with two line curves ("A", "B") and one curve over plain points ("P").
class TestStudy : public IndicatorPlot
{
public:
    explicit TestStudy(QWidget *parent = nullptr)
        : IndicatorPlot(parent)
    {
        a = new PlotCurve;
        a->setTitle(QStringLiteral("A"));
        a->setPen(QPen(Qt::red));
        b = new PlotCurve;
        b->setTitle(QStringLiteral("B"));
        b->setPen(QPen(Qt::blue));
        points = new QwtPlotCurve(QStringLiteral("P"));
        // Far above the values the tests give A and B, so a fit that took these points in would
        // show at once in the axis bounds.
        points->setSamples(QVector<QPointF>{{0, 1000.0}, {1, 2000.0}});
        // The casts give the braced list a single element type, which the range-for needs. The
        // order A, B, P becomes the order of curves() and of the data tip rows.
        for (QwtPlotCurve *curve : {static_cast<QwtPlotCurve *>(a), static_cast<QwtPlotCurve *>(b), points}) {
            curve->setYAxis(yRight);
            // Two separate steps: appendCurve puts the curve into curves(), and attach puts it on
            // the plot that draws it.
            appendCurve(curve);
            curve->attach(this);
        }
    }

    QString indicatorName() const override { return QStringLiteral("Test"); }
    QString indicatorType() const override { return QStringLiteral("b"); }
    bool updateAll() override
    {
        // Counts the calls, so that a test can tell a series that was only stored from one that
        // led to a recalculation.
        ++updates;
        return true;
    }
    cxta::IndicatorParameters parameters() const override { return cxta::IndicatorParameters(); }
    // Computes nothing; tests that need a calculated state call markCalculated themselves and set
    // the curve data by hand.
    void calculate() override {}
    void replot() override
    {
        // Counted in the virtual override, so the repaints the base class starts on its own are
        // counted too, and then passed on so the plot still behaves normally.
        ++replots;
        IndicatorPlot::replot();
    }

    using IndicatorPlot::emitDataChangedInRange;
    using IndicatorPlot::markCalculated;
    using IndicatorPlot::Refresh;
    using IndicatorPlot::refreshNeeded;

    PlotCurve *a = nullptr;
    PlotCurve *b = nullptr;
    QwtPlotCurve *points = nullptr;
    int updates = 0;
    int replots = 0;
};

// Fully determined by its arguments: with the default start, bar i closes at 100 + i, and a longer
// series begins with exactly the bars of a shorter one. The refresh test relies on this when it
// "appends" bars by asking for 21 or 22 instead of 20.
TACandles risingBars(int count, double start = 100.0)
{
    TACandles bars;
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.close = start + i;
        bar.open = bar.close - 0.5;
        bar.high = bar.close + 1.0;
        bar.low = bar.close - 1.0;
        bar.volume = 10.0 + i;
        bar.timestamp = 1.5e12 + 60000.0 * i;
        bars.append(bar);
    }
    return bars;
}

// A random walk from 100 with steps from -1 up to, but not including, 1. The same seed gives the
// same series on each run, so a failure can be repeated, and two seeds give two unrelated series.
QVector<double> randomSeries(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    QVector<double> values(count);
    double v = 100.0;
    for (double &x : values) {
        v += random.bounded(2.0) - 1.0;
        x = v;
    }
    return values;
}

// A wandering price with volumes, one-minute bars.
TACandles wanderingBars(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    TACandles bars;
    double close = 1000.0;
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        // Each bar opens at the close of the one before, and the wicks are added outside the body,
        // so low <= open, close <= high holds for each bar.
        bar.open = close;
        bar.close = close + random.bounded(4.0) - 2.0;
        bar.high = std::max(bar.open, bar.close) + random.bounded(1.0);
        bar.low = std::min(bar.open, bar.close) - random.bounded(1.0);
        bar.volume = random.bounded(1000.0);
        bar.timestamp = 1.5e12 + 60000.0 * i;
        close = bar.close;
        bars.append(bar);
    }
    return bars;
}

// A live price inside the last bar, written in place as the candle stream writes it: the
// close, an extreme when it is passed, and the volume.
void tickLastBar(TACandles &bars, QRandomGenerator &random)
{
    // Reads go through at(): a non-const operator[] would detach what is only read.
    const int last = bars.size() - 1;
    // The price is drawn around the bar's open, not around the last price, so it stays within 3 of
    // the open. It passes the high or the low on some ticks only, which leaves those columns
    // unwritten on the others.
    const double price = bars.open.at(last) + random.bounded(6.0) - 3.0;
    // The non-const operator[] detaches the column if anyone else still shares it. That is the
    // copy the in-place test counts.
    bars.close[last] = price;
    if (price > bars.high.at(last))
        bars.high[last] = price;
    if (price < bars.low.at(last))
        bars.low[last] = price;
    // Grows by at least 1, so the volume column is written with a new value on every tick.
    bars.volume[last] = bars.volume.at(last) + 1.0 + random.bounded(10.0);
}

// Where the columns a tick may write are stored.
QVector<const double *> tickedColumns(const TACandles &bars)
{
    // constData() never detaches, so taking the addresses changes nothing. A different address
    // later means the column was copied in between. The order is close, high, low, volume, and the
    // counters in the in-place test follow it.
    return {bars.close.constData(), bars.high.constData(), bars.low.constData(), bars.volume.constData()};
}

// The caller owns the new study. A name not listed gives a null pointer, which the callers don't
// check, so the names in the data rows must match the ones here.
IndicatorPlot *createBuiltinStudy(const QString &name)
{
    if (name == QLatin1String("MACD"))
        return new MacdPlot;
    if (name == QLatin1String("RSI"))
        return new RelativeStrengthIndexPlot;
    if (name == QLatin1String("Stoch"))
        return new StochasticOscillatorPlot;
    if (name == QLatin1String("MA"))
        return new MovingAveragePlot;
    if (name == QLatin1String("Volume"))
        return new VolumeIndicator;
    return nullptr;
}

// Gives null when the curve's data is of another kind than LineData. The first cast is unchecked:
// it relies on the entry in curves() being a QwtPlotCurve.
LineData *lineAt(const IndicatorPlot *study, int index)
{
    return dynamic_cast<LineData *>(static_cast<QwtPlotCurve *>(study->curves().at(index))->data());
}

// Every curve of `live` holds bit for bit the values of a study of the same kind computed
// afresh from `bars`.
bool equalsFullRecalculation(const IndicatorPlot *live, const QString &name, const TACandles &bars)
{
    // The fresh study keeps its default parameters, so the comparison only makes sense for a live
    // study whose parameters were not changed either.
    std::unique_ptr<IndicatorPlot> full(createBuiltinStudy(name));
    full->setSamples(bars);
    full->updateAll();
    for (int i = 0; i < full->curves().size(); ++i) {
        const LineData *a = lineAt(live, i);
        const LineData *b = lineAt(full.get(), i);
        // The sizes are compared before std::equal, which reads as many values from the second
        // range as the first one has. A NaN on both sides would count as a difference, because NaN
        // == NaN is false.
        if (!a || !b || a->startIndex() != b->startIndex() || a->sampleOffset() != b->sampleOffset()
            || a->values().size() != b->values().size()
            || !std::equal(a->values().cbegin(), a->values().cend(), b->values().cbegin())) {
            qWarning("curve %d differs", i);
            return false;
        }
    }
    return true;
}

} // namespace

// Exercises the study base through TestStudy, whose counters and hand-set curve data make its
// bookkeeping visible, and the tick path through the built-in studies. Expected results are either
// small numbers worked out by hand or a full recalculation of the same input, against which the
// incremental paths must match exactly. Each test builds its own study and series and random data
// comes from fixed seeds, so the tests need no order among themselves. Those that check repainting
// show a real window and wait for it, since a hidden study ignores changes.
class tst_indicatorplot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metaObjectOrder();
    void construction();
    void dirtyFlag();
    void sourceAndOffset();
    void indicatorPlotItems();
    void samplesAreStoredOnly();
    void refreshNeeded();
    void axisFitOverNegativeValues();
    void updatePlotWhileHiddenOrWithoutChange();
    void partialChangeOutsideViewIsNotRepainted();
    void valuesAndDataTips();
    void updateLastBarWritesInPlace_data();
    void updateLastBarWritesInPlace();
    void updateLastBarFallsBack_data();
    void updateLastBarFallsBack();
    void updateLastBarWithoutChange();

    void levelsText_data();
    void levelsText();
    void levelsItem();
    void levelsDraw();

    void joinParametersByLocale_data();
    void joinParametersByLocale();

    void kernels_data();
    void kernels();
    void kernelsRejectShortSeries_data();
    void kernelsRejectShortSeries();
    void movingAverageOfSource();
    void incrementalKernels_data();
    void incrementalKernels();
    void fullRecalculationReusesResult();
    void windowExtremes_data();
    void windowExtremes();
};

void tst_indicatorplot::metaObjectOrder()
{
    const QMetaObject &mo = IndicatorPlot::staticMetaObject;
    QCOMPARE(mo.className(), "IndicatorPlot");
    QCOMPARE(mo.superClass(), &QTAChartPlot::staticMetaObject);

    struct Entry
    {
        const char *signature;
        QMetaMethod::MethodType type;
    };
    // The order is part of the check: signals, then slots, then invokable methods, as moc lays
    // them out. setDirty stands twice because moc adds a second entry, without the argument, for a
    // parameter with a default. Signatures are in normalized form, so a const reference parameter
    // appears as the plain type.
    const QVector<Entry> expected = {
        {"dataChanged()", QMetaMethod::Signal},
        {"indicatorPlotItemAdded(QSharedPointer<QwtPlotItem>)", QMetaMethod::Signal},
        {"indicatorPlotItemRemoved(QSharedPointer<QwtPlotItem>)", QMetaMethod::Signal},
        {"dirtyChanged(bool)", QMetaMethod::Signal},
        {"priceSourceChanged(Orvane::AppliedPrice)", QMetaMethod::Signal},
        {"barsOffsetChanged(int)", QMetaMethod::Signal},
        {"updatePlot()", QMetaMethod::Slot},
        {"setSamples(TACandles)", QMetaMethod::Slot},
        {"calculate()", QMetaMethod::Slot},
        {"updateYAxisScaleToVisibleSamples()", QMetaMethod::Slot},
        {"setDirty(bool)", QMetaMethod::Slot},
        {"setDirty()", QMetaMethod::Slot},
        {"setLevels(QString)", QMetaMethod::Slot},
        {"open()", QMetaMethod::Method},
        {"high()", QMetaMethod::Method},
        {"low()", QMetaMethod::Method},
        {"close()", QMetaMethod::Method},
        {"volume()", QMetaMethod::Method},
        {"openInterest()", QMetaMethod::Method},
        {"timestamp()", QMetaMethod::Method},
        {"update(bool)", QMetaMethod::Method},
        {"updateAll()", QMetaMethod::Method},
    };
    // Checked before the loop, so an added or removed method fails here and not as a run of
    // shifted names. The offset skips the methods inherited from the base classes.
    QCOMPARE(mo.methodCount() - mo.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = mo.method(mo.methodOffset() + i);
        QCOMPARE(method.methodSignature(), QByteArray(expected[i].signature));
        QCOMPARE(method.methodType(), expected[i].type);
    }

    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 1);
    const QMetaProperty dirty = mo.property(mo.propertyOffset());
    QCOMPARE(dirty.name(), "isDirty");
    QCOMPARE(dirty.type(), QVariant::Bool);
    QVERIFY(dirty.isWritable());
    QCOMPARE(dirty.notifySignal().methodSignature(), QByteArray("dirtyChanged(bool)"));

    // Scripts reach the input series by name.
    TestStudy study;
    study.setSamples(risingBars(3));
    QVector<double> closes;
    // The lookup goes by name and also by the name of the return type, so changing either breaks
    // callers that the compiler can't warn about.
    QVERIFY(QMetaObject::invokeMethod(&study, "close", Q_RETURN_ARG(QVector<double>, closes)));
    QCOMPARE(closes, (QVector<double>{100, 101, 102}));
    bool result = false;
    QVERIFY(QMetaObject::invokeMethod(&study, "update", Q_RETURN_ARG(bool, result), Q_ARG(bool, true)));
    QVERIFY(result);
    QCOMPARE(study.updates, 1); // the base runs updateAll
}

void tst_indicatorplot::construction()
{
    TestStudy study;
    QVERIFY(study.autoReplot());
    QVERIFY(study.axisEnabled(QwtPlot::yRight));
    QVERIFY(!study.axisEnabled(QwtPlot::yLeft));
    QVERIFY(study.axisAutoScale(QwtPlot::yRight));
    QVERIFY(!study.axisAutoScale(QwtPlot::xBottom));
    QVERIFY(study.axisAutoMaxMajor(QwtPlot::xBottom));
    QVERIFY(study.axisAutoMaxMajor(QwtPlot::yRight));
    QVERIFY(!study.grid()->yEnabled());
    QVERIFY(!study.grid()->yMinEnabled());
    QVERIFY(study.isDirty());
    QCOMPARE(study.flags(), 0u);
    QCOMPARE(study.size(), 0);
    QCOMPARE(study.priceSource(), Orvane::PriceClose);
    QCOMPARE(study.barsOffset(), 0);
    QVERIFY(study.levels().isEmpty());
    QVERIFY(study.pens().isEmpty());
    QCOMPARE(study.curves().size(), 3);
    QCOMPARE(study.curves().first(), static_cast<QwtPlotItem *>(study.a));

    study.setFlag(IndicatorPlot::Overlay);
    study.setFlag(IndicatorPlot::FitValueAxis);
    // The two flags are separate bits, and together they are 16 + 1 = 17. Clearing one below must
    // leave the other set.
    QCOMPARE(study.flags(), 17u);
    study.setFlag(IndicatorPlot::Overlay, false);
    QVERIFY(!study.testFlag(IndicatorPlot::Overlay));
    QVERIFY(study.testFlag(IndicatorPlot::FitValueAxis));
}

// The signal marks only the change from clean to dirty. A study starts dirty, so it has to be
// cleared before setting the flag can be seen.
void tst_indicatorplot::dirtyFlag()
{
    TestStudy study;
    QSignalSpy spy(&study, &IndicatorPlot::dirtyChanged);
    study.setDirty(false); // clearing is silent
    QVERIFY(!study.isDirty());
    QCOMPARE(spy.count(), 0);
    study.setDirty(false);
    QCOMPARE(spy.count(), 0);
    QVERIFY(QMetaObject::invokeMethod(&study, "setDirty")); // the argument defaults to true
    QVERIFY(study.isDirty());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // Already dirty, so the count stays at 1.
    study.setDirty(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(study.setProperty("isDirty", false));
    QCOMPARE(study.property("isDirty").toBool(), false);
}

void tst_indicatorplot::sourceAndOffset()
{
    TestStudy study;
    QSignalSpy sources(&study, &IndicatorPlot::priceSourceChanged);
    QSignalSpy offsets(&study, &IndicatorPlot::barsOffsetChanged);
    // These are the values a new study already holds, and setting them again must not announce a
    // change. The repeated calls further down check the same for values set later.
    study.setPriceSource(Orvane::PriceClose);
    study.setBarsOffset(0);
    QCOMPARE(sources.count(), 0);
    QCOMPARE(offsets.count(), 0);
    study.setPriceSource(Orvane::PriceTypical);
    study.setPriceSource(Orvane::PriceTypical);
    study.setBarsOffset(-5);
    study.setBarsOffset(-5);
    QCOMPARE(sources.count(), 1);
    QCOMPARE(offsets.count(), 1);
    QCOMPARE(study.priceSource(), Orvane::PriceTypical);
    QCOMPARE(offsets.at(0).at(0).toInt(), -5);
}

void tst_indicatorplot::indicatorPlotItems()
{
    QwtPlot other;
    QSharedPointer<QwtPlotItem> item(new QwtPlotCurve);
    QSharedPointer<QwtPlotItem> stranger(new QwtPlotCurve);
    item->attach(&other);
    {
        // The inner scope ends the two spies as well as the study. The spies keep the signal
        // arguments, which are shared pointers to the items, so a spy that lived on would hold the
        // item and the weak pointer at the end would not become null.
        TestStudy study;
        QSignalSpy added(&study, &IndicatorPlot::indicatorPlotItemAdded);
        QSignalSpy removed(&study, &IndicatorPlot::indicatorPlotItemRemoved);
        study.addIndicatorPlotItem(item);
        // A second add of the same item is ignored: one entry, one signal.
        study.addIndicatorPlotItem(item);
        QCOMPARE(study.indicatorPlotItems().size(), 1);
        QCOMPARE(added.count(), 1);
        QCOMPARE(item->plot(), &other); // not attached here

        // Never added, so there is nothing to remove and nothing to announce.
        study.removeIndicatorPlotItem(stranger);
        QCOMPARE(removed.count(), 0);
        study.removeIndicatorPlotItem(item);
        QCOMPARE(removed.count(), 1);
        QVERIFY(!item->plot()); // detached from whatever held it
        QVERIFY(study.indicatorPlotItems().isEmpty());

        item->attach(&other);
        study.addIndicatorPlotItem(item);
        study.addIndicatorPlotItem(stranger);
        study.removeAllIndicatorPlotItems();
        // One signal from the single removal and two from the clearing, 1 + 2 = 3, in the order
        // the items were added.
        QCOMPARE(removed.count(), 3);
        QCOMPARE(removed.at(1).at(0).value<QSharedPointer<QwtPlotItem>>(), item);
        QCOMPARE(removed.at(2).at(0).value<QSharedPointer<QwtPlotItem>>(), stranger);
        QVERIFY(!item->plot());

        // The study hands its items back when it goes.
        item->attach(&other);
        study.addIndicatorPlotItem(item);
    }
    QVERIFY(!item->plot());
    // and keeps no reference to it.
    const QWeakPointer<QwtPlotItem> weak = item;
    // This is the test's own last reference; if the study had kept another, the item would still
    // be alive.
    item.reset();
    QVERIFY(weak.isNull());
}

void tst_indicatorplot::samplesAreStoredOnly()
{
    TestStudy study;
    QSignalSpy changed(&study, &IndicatorPlot::dataChanged);
    QSignalSpy dirty(&study, &IndicatorPlot::dirtyChanged);
    const TACandles bars = risingBars(5);
    study.setSamples(bars);
    QCOMPARE(study.size(), 5);
    // Before anything is calculated, both accessors give back the series as it was set.
    QCOMPARE(study.samples(), bars);
    QCOMPARE(study.inputSamples(), bars);
    QCOMPARE(study.timestamp(), bars.timestamp);
    QCOMPARE(study.updates, 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(dirty.count(), 0);
}

// The answer comes from comparing the stored series with the one that was current at the last
// markCalculated. Nothing means no change, Tail means that only the bars from `from` on need work,
// and All means start over. The first argument permits a Tail answer; with false, the same change
// gives All.
void tst_indicatorplot::refreshNeeded()
{
    using R = TestStudy::Refresh;
    TestStudy study;
    int from = -7;
    QCOMPARE(study.refreshNeeded(true, &from), R::Nothing); // no bars

    TACandles bars = risingBars(20);
    study.setSamples(bars);
    QCOMPARE(study.refreshNeeded(true), R::All); // never calculated
    // These 20 bars are now the basis. Until markCalculated is called again, each series set below
    // is judged against them and not against the series set just before it.
    study.markCalculated();
    QVERIFY(study.isDirty());
    QCOMPARE(study.refreshNeeded(true), R::Nothing); // the dirty flag does not enter
    study.setDirty(false);
    QCOMPARE(study.refreshNeeded(true), R::Nothing);
    study.setSamples(bars); // the same shared series again
    QCOMPARE(study.refreshNeeded(false), R::Nothing);

    // A live tick on the last bar.
    TACandles ticked = bars;
    // Writing detaches `ticked`, so `bars` keeps its old values. Index 19 is the last of the 20
    // bars.
    ticked.close[19] += 0.25;
    study.setSamples(ticked);
    QCOMPARE(study.refreshNeeded(false), R::All);
    QCOMPARE(study.refreshNeeded(true, &from), R::Tail);
    QCOMPARE(from, 19);
    study.setDirty(true);
    QCOMPARE(study.refreshNeeded(true), R::Tail);
    study.setDirty(false);

    // One bar appended: the previous last bar may have closed differently.
    TACandles appended = risingBars(21);
    // The first 20 bars equal the basis and one is new. The answer starts at 19, the old last bar,
    // and not at 20, the new one.
    study.setSamples(appended);
    QCOMPARE(study.refreshNeeded(true, &from), R::Tail);
    QCOMPARE(from, 19);

    // More than the tail changed: two bars appended, an older bar changed, another series.
    study.setSamples(risingBars(22));
    QCOMPARE(study.refreshNeeded(true), R::All);
    TACandles older = bars;
    // Index 18 is the bar before the last, so a tail starting at 19 would miss the change.
    older.close[18] += 1.0;
    study.setSamples(older);
    QCOMPARE(study.refreshNeeded(true), R::All);
    TACandles shifted = bars;
    // The prices are the same, but another first time means another series, so nothing calculated
    // earlier may be kept.
    shifted.timestamp[0] -= 60000.0;
    study.setSamples(shifted);
    QCOMPARE(study.refreshNeeded(true), R::All);

    // Recalculated from the ticked series, the next tick is a tail again.
    study.setSamples(ticked);
    // Moves the basis to the ticked series. The next one differs from it in bar 19 only, which
    // makes it a tail.
    study.markCalculated();
    QCOMPARE(study.refreshNeeded(true), R::Nothing);
    TACandles again = ticked;
    again.close[19] -= 0.5;
    study.setSamples(again);
    QCOMPARE(study.refreshNeeded(true, &from), R::Tail);
    QCOMPARE(from, 19);
}

void tst_indicatorplot::axisFitOverNegativeValues()
{
    TestStudy study;
    // The curve takes over the LineData and deletes it when it is replaced. The -100 stands at bar
    // 4, just outside the view, and must not count.
    study.a->setData(new LineData(QVector<double>{-5, -3, -8, -1, -100}));
    study.b->setData(new LineData(QVector<double>{-2, -9}, 2)); // at bars 2 and 3
    study.setAxisScale(QwtPlot::xBottom, -0.4, 3.4);            // bars 0 to 3
    study.updateYAxisScaleToVisibleSamples();
    const QwtScaleDiv &div = study.axisScaleDiv(QwtPlot::yRight);
    // The values in view are -5, -3, -8, -1 from A and -2, -9 from B, which gives -9 to -1. A
    // search that started from 0 would put the upper bound at 0 instead.
    QCOMPARE(div.lowerBound(), -9.0);
    QCOMPARE(div.upperBound(), -1.0); // the plain-points curve at 1000 does not count
    QVERIFY(!study.axisAutoScale(QwtPlot::yRight));

    // Without a line curve the axis stays; values that are all one number widen to half of it
    // either side (half a unit about 0), so the line stands between numbers, not on an edge.
    TestStudy noLines;
    // An interval no fit would produce here, so finding it unchanged shows that the call left the
    // axis alone.
    noLines.setAxisScale(QwtPlot::yRight, 3.0, 4.0);
    noLines.updateYAxisScaleToVisibleSamples();
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).lowerBound(), 3.0);
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).upperBound(), 4.0);
    noLines.a->setData(new LineData(QVector<double>{5.0}, 50));
    noLines.updateYAxisScaleToVisibleSamples();
    // The only value is 5 and half of it is 2.5, so the axis runs from 5 - 2.5 to 5 + 2.5.
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).lowerBound(), 2.5);
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).upperBound(), 7.5);
    noLines.a->setData(new LineData(QVector<double>{-4.0, -4.0}, 50));
    noLines.updateYAxisScaleToVisibleSamples();
    // The half is taken of the size and not of the signed value: 4 / 2 = 2, giving -6 to -2. With
    // the sign kept, the bounds would come out reversed.
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).lowerBound(), -6.0);
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).upperBound(), -2.0);
    noLines.a->setData(new LineData(QVector<double>{0.0}, 50));
    noLines.updateYAxisScaleToVisibleSamples();
    // Half of 0 would leave an interval without height, so half a unit is used.
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).lowerBound(), -0.5);
    QCOMPARE(noLines.axisScaleDiv(QwtPlot::yRight).upperBound(), 0.5);
}

void tst_indicatorplot::updatePlotWhileHiddenOrWithoutChange()
{
    TestStudy study;
    study.setFlag(IndicatorPlot::FitValueAxis);
    study.a->setData(new LineData(QVector<double>{10, 20, 30}));
    study.b->setData(new LineData(QVector<double>()));
    study.setAxisScale(QwtPlot::xBottom, 0.0, 2.0);
    // The data ends at 30, so a bound still at 100 proves that no fit took place.
    study.setAxisScale(QwtPlot::yRight, 0.0, 100.0);
    // With auto replot on, setting an axis scale repaints by itself. The counter is cleared so
    // that only the signal's effect is left to count.
    study.replots = 0;

    emit study.dataChanged(); // hidden: nothing
    QCOMPARE(study.axisScaleDiv(QwtPlot::yRight).upperBound(), 100.0);
    QCOMPARE(study.replots, 0);

    study.resize(400, 300);
    study.show();
    // The signal is ignored while the widget is hidden, so the rest has to wait until the window
    // is really on screen. Repaints from that time are cleared afterwards.
    QVERIFY(QTest::qWaitForWindowExposed(&study));
    study.replots = 0;
    emit study.dataChanged();
    QCOMPARE(study.axisScaleDiv(QwtPlot::yRight).lowerBound(), 0.0); // B's empty range folds 0 in
    QCOMPARE(study.axisScaleDiv(QwtPlot::yRight).upperBound(), 30.0);
    // The handler both changes the axis and repaints, yet only one replot is expected: the axis
    // change must not trigger one of its own.
    QCOMPARE(study.replots, 1);

    // An overlay never fits: its widget stays hidden.
    TestStudy overlay;
    overlay.setFlag(IndicatorPlot::Overlay);
    overlay.setFlag(IndicatorPlot::FitValueAxis);
    overlay.a->setData(new LineData(QVector<double>{10, 20, 30}));
    overlay.setAxisScale(QwtPlot::xBottom, 0.0, 2.0);
    overlay.setAxisScale(QwtPlot::yRight, 0.0, 100.0);
    // The overlay is never shown, so its old axis must stand although the fit flag is set too.
    emit overlay.dataChanged();
    QCOMPARE(overlay.axisScaleDiv(QwtPlot::yRight).upperBound(), 100.0);
}

void tst_indicatorplot::partialChangeOutsideViewIsNotRepainted()
{
    TestStudy study;
    study.setFlag(IndicatorPlot::FitValueAxis);
    // The values cycle through 0 to 9, so any ten neighbouring bars span the same range and the
    // fitted axis is 0 to 9 wherever the view stands.
    QVector<double> values(1000);
    for (int i = 0; i < values.size(); ++i)
        values[i] = i % 10;
    study.a->setData(new LineData(values));
    study.b->setData(new LineData(values));
    study.resize(400, 300);
    study.show();
    QVERIFY(QTest::qWaitForWindowExposed(&study));
    study.setAxisScale(QwtPlot::xBottom, 100.0, 200.0);
    // Fits the axis once in full. The partial changes below then leave it where it is, and whether
    // they repaint depends only on the bars they name.
    emit study.dataChanged();
    study.replots = 0;

    study.emitDataChangedInRange(998, 999); // far right of the view
    QCOMPARE(study.replots, 0);
    // Bar 201 lies outside the view, but the line is drawn from bar to bar and its value shapes
    // the segment that leaves bar 200.
    study.emitDataChangedInRange(201, 201); // the neighbour of the last bar in view
    QCOMPARE(study.replots, 1);
    study.emitDataChangedInRange(150, 150);
    QCOMPARE(study.replots, 2);

    // A change outside the view that moves the fitted axis still repaints.
    study.setAxisScale(QwtPlot::yRight, 0.0, 50.0);
    // Cleared after the axis was set, because setting it repaints as well. The 0 to 50 is wrong on
    // purpose, so the next fit has something to move.
    study.replots = 0;
    study.emitDataChangedInRange(998, 999);
    QCOMPARE(study.replots, 1);
    QCOMPARE(study.axisScaleDiv(QwtPlot::yRight).upperBound(), 9.0);
}

void tst_indicatorplot::valuesAndDataTips()
{
    TestStudy study;
    study.setDisplayDigits(3);
    // The line starts at bar 10: 1.5 at bar 10, 2.5 at bar 11, a gap at bar 12 and 4.5 at bar 13.
    auto *line = new LineData(QVector<double>{1.5, 2.5, NaN, 4.5}, 10);
    study.a->setData(line);
    // Has one value, at bar 0, so B has none at the bars asked for below.
    study.b->setData(new LineData(QVector<double>{7.0}));

    QVariantMap values = study.valuesAt(11);
    QCOMPARE(values.value(QStringLiteral("A")).toDouble(), 2.5);
    // A line without a value at the bar keeps its row, empty, for the data window's "n/a".
    QVERIFY(values.contains(QStringLiteral("B")));
    QVERIFY(!values.value(QStringLiteral("B")).isValid());
    QVERIFY(!values.contains(QStringLiteral("P")));
    // The plain points have samples at 0 and 1 only. Bar 1 gives the second one, while at bar 11
    // the curve had no entry at all, unlike a line curve, which keeps an empty one.
    values = study.valuesAt(1);
    QCOMPARE(values.value(QStringLiteral("P")).toDouble(), 2000.0);
    QVERIFY(!values.value(QStringLiteral("A")).isValid());

    QVector<DataTipItem> tips = study.dataTipItems(11);
    QCOMPARE(tips.size(), 2); // one row per line curve, in order
    QCOMPARE(tips[0].name(), QStringLiteral("A"));
    QCOMPARE(tips[0].value(), 2.5);
    QCOMPARE(tips[0].digits(), 3);
    QCOMPARE(tips[0].color(), QColor(Qt::red));
    QCOMPARE(tips[1].name(), QStringLiteral("B"));
    // An unset value reads as 0, which could also be a real reading, so callers must ask
    // isValueSet() to tell the two apart. The display digits are likewise given only to a row with
    // a value.
    QCOMPARE(tips[1].value(), 0.0); // no value there
    QVERIFY(!tips[1].isValueSet());
    QVERIFY(tips[0].isValueSet());
    QCOMPARE(tips[1].digits(), 0);
    QCOMPARE(tips[1].color(), QColor(Qt::blue));
    tips = study.dataTipItems(12); // not a number
    QCOMPARE(tips[0].value(), 0.0);
    QVERIFY(!tips[0].isValueSet());
    QCOMPARE(tips[0].digits(), 0);
}

void tst_indicatorplot::updateLastBarWritesInPlace_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"MACD", "RSI", "Stoch", "MA", "Volume"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The stream writes its last bar in place on every tick; the study copies only that bar
// into its own series. A column the stream writes is copied once, by the stream at its first
// write, when the study lets go of it; the study never copies one, and the tail
// recalculations add up to a full one.
void tst_indicatorplot::updateLastBarWritesInPlace()
{
    QFETCH(QString, name);
    TACandles stream = wanderingBars(41, 400);
    std::unique_ptr<IndicatorPlot> study(createBuiltinStudy(name));
    study->setSamples(stream);
    study->updateAll();
    // The addresses of the line objects are kept to see later whether the curves still use the
    // same ones, which tells the tail path from a full recalculation.
    QList<LineData *> lines;
    for (int i = 0; i < study->curves().size(); ++i)
        lines.append(lineAt(study.get(), i));
    QSignalSpy changed(study.get(), &IndicatorPlot::dataChanged);

    // Study and stream share their columns at this point. The stream's first write moves the
    // stream to new memory and leaves the study with the old, so these addresses must hold through
    // all ticks.
    const QVector<const double *> studyColumns = tickedColumns(study->inputSamples());
    // Number of times the stream had to copy each column, in the order close, high, low, volume.
    QVector<int> streamCopies(studyColumns.size(), 0);
    QRandomGenerator random(42);
    constexpr int kTicks = 40;
    for (int tick = 0; tick < kTicks; ++tick) {
        // Taken on each tick just before the write, so an address that differs afterwards is a
        // copy made by that very tick.
        const QVector<const double *> before = tickedColumns(stream);
        tickLastBar(stream, random);
        const QVector<const double *> after = tickedColumns(stream);
        for (int c = 0; c < after.size(); ++c)
            streamCopies[c] += after[c] != before[c] ? 1 : 0;
        QVERIFY(study->updateLastBar(stream));
        // Were the study to take the stream's column, or to write into one it still shared, an
        // address here would change.
        QCOMPARE(tickedColumns(study->inputSamples()), studyColumns);
    }
    // One announcement for each tick. In the check that follows, the high and the low may show 0
    // or 1 copies, as the price may never pass them; qMin(n, 1) accepts both but fails on 2.
    QCOMPARE(changed.count(), kTicks);
    // The close and the volume change on every tick: copied on the first, never again.
    QCOMPARE(streamCopies, (QVector<int>{1, qMin(streamCopies[1], 1), qMin(streamCopies[2], 1), 1}));
    // The stream is the only holder of these columns, so its next write will not copy. Had the
    // study kept a reference, each tick would copy all 400 values.
    QVERIFY(stream.close.isDetached());
    QVERIFY(stream.volume.isDetached());

    QCOMPARE(study->inputSamples(), stream);
    // The tail path kept the curves' line series; a full recalculation replaces them.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lineAt(study.get(), i), lines[i]);
    // After 40 tail steps, any rounding error or state carried from tick to tick would show up
    // here.
    QVERIFY(equalsFullRecalculation(study.get(), name, stream));
}

void tst_indicatorplot::updateLastBarFallsBack_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("first bars") << "first";
    QTest::newRow("a bar appended") << "append";
    QTest::newRow("the last bar removed") << "remove";
    QTest::newRow("another last time") << "last time";
    QTest::newRow("another first time") << "first time";
    QTest::newRow("the bar before the last changed") << "before last";
    QTest::newRow("no bars") << "empty";
}

// Anything but a change of the last bar is a new series, recalculated as setSamples and
// update(true) would, and the curves still show the values of the study's own input.
void tst_indicatorplot::updateLastBarFallsBack()
{
    QFETCH(QString, change);
    const TACandles original = wanderingBars(7, 300);
    TACandles bars = original;
    std::unique_ptr<IndicatorPlot> study(new MacdPlot);
    // The "first bars" row skips this, so updateLastBar is the first call to give the study any
    // bars and must do the whole calculation.
    if (change != QLatin1String("first")) {
        study->setSamples(bars);
        study->updateAll();
    }
    const int last = bars.size() - 1;
    if (change == QLatin1String("append")) {
        // A copy of the last bar, one minute later and one unit higher: 300 bars become 301.
        TACandle bar = bars.value(last);
        bar.timestamp += 60000.0;
        bar.close += 1.0;
        bars.append(bar);
    } else if (change == QLatin1String("remove")) {
        bars.remove(last);
    } else if (change == QLatin1String("last time")) {
        // The count is unchanged, so only the time tells that this is another bar and not a tick
        // in the old one.
        bars.timestamp[last] += 60000.0;
        bars.close[last] += 1.0;
    } else if (change == QLatin1String("first time")) {
        bars.timestamp[0] -= 60000.0;
    } else if (change == QLatin1String("before last")) {
        // Both of the last two bars change. Looking only at the last one would take this for a
        // tick and leave the curves wrong from the bar before it.
        bars.close[last - 1] += 5.0;
        bars.close[last] += 1.0;
    } else if (change == QLatin1String("empty")) {
        bars = TACandles();
    }

    QVERIFY(study->updateLastBar(bars));
    QCOMPARE(study->inputSamples(), bars);
    // With no bars there are no curve values to compare; the checks above still require the call
    // to succeed and the input to be emptied.
    if (bars.isEmpty())
        return;
    // The new series is shared, not copied.
    QCOMPARE(study->inputSamples().close.constData(), bars.close.constData());
    QVERIFY(equalsFullRecalculation(study.get(), QStringLiteral("MACD"), bars));
}

// A tick that leaves the values as they were recalculates nothing (yet is announced, as
// every update is); a curve that shows an input column itself keeps showing the study's
// own, current one.
void tst_indicatorplot::updateLastBarWithoutChange()
{
    TACandles stream = wanderingBars(5, 200);
    VolumeIndicator study;
    study.setSamples(stream);
    study.updateAll();
    QSignalSpy changed(&study, &IndicatorPlot::dataChanged);
    const LineData *shown = lineAt(&study, 0);

    TACandles same = stream;
    // Gives the two columns new memory with the same values, so equal addresses can't reveal that
    // nothing changed and the values have to be compared.
    same.close.detach();
    same.volume.detach();
    QVERIFY(study.updateLastBar(same));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(lineAt(&study, 0), shown);
    // Nothing was written, so nothing was copied.
    QCOMPARE(study.inputSamples().volume.constData(), stream.volume.constData());

    // The study still shares this column, so the write detaches the stream and the study must pick
    // the new volume up from the call.
    stream.volume[199] += 25.0;
    QVERIFY(study.updateLastBar(stream));
    QCOMPARE(changed.count(), 2);
    const LineData *line = lineAt(&study, 0);
    // Curve and study share one column again. Under implicit sharing, writing to the study's
    // column while the curve still held it would split the two and leave the curve on the old
    // volume.
    QCOMPARE(line->values().constData(), study.inputSamples().volume.constData());
    QCOMPARE(line->valueAt(199), stream.volume[199]);
    QVERIFY(line->values().constData() != stream.volume.constData());
}

void tst_indicatorplot::levelsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("levels");
    QTest::newRow("semicolon") << "70;30" << "70,30";
    QTest::newRow("words and empties") << "a, 50,,x" << "50";
    QTest::newRow("every separator") << "1|2\t3:4 5\n6,7;8" << "1,2,3,4,5,6,7,8";
    // The literal is split after \xBD because a hex escape takes every hex digit that follows, and
    // would otherwise swallow the 20.
    QTest::newRow("replacement character") << QString::fromUtf8("10\xEF\xBF\xBD" "20") << "10,20";
    // Levels come back with six significant digits in the shorter of plain and exponent form, so
    // the text is normalized and not kept as typed.
    QTest::newRow("six digits") << "3.14159265 -0.5 1e7" << "3.14159,-0.5,1e+07";
    QTest::newRow("decimal comma is a separator") << "1,5" << "1,5";
    // Both words convert to a double without an error, so a successful conversion is not enough
    // and non-finite results are dropped as well.
    QTest::newRow("not finite") << "inf nan 5" << "5";
    QTest::newRow("empty") << "" << "";
}

void tst_indicatorplot::levelsText()
{
    QFETCH(QString, text);
    QFETCH(QString, levels);
    TestStudy study;
    study.setLevels(text);
    QCOMPARE(study.levels(), levels);
}

void tst_indicatorplot::levelsItem()
{
    // An item on its own, with the defaults it has before a study sets it up. Its grey is partly
    // transparent, while the study's pen below is opaque and two wide.
    PlotLevelsItem plain;
    QCOMPARE(plain.rtti(), int(PlotItemType::Levels));
    QCOMPARE(plain.title().text(), QStringLiteral("Levels"));
    QCOMPARE(plain.z(), 5.0);
    QVERIFY(!plain.testItemAttribute(QwtPlotItem::Legend));
    QVERIFY(!plain.testItemAttribute(QwtPlotItem::AutoScale));
    QCOMPARE(plain.pen().color(), QColor(128, 128, 128, 100));
    QCOMPARE(plain.orientation(), Qt::Horizontal);

    TestStudy study;
    study.setLevels(QStringLiteral("70;30"));
    // The item appears through setLevels, already attached and placed on the right axis.
    PlotLevelsItem *item = study.levelsItem();
    QVERIFY(item);
    QCOMPARE(item->plot(), static_cast<QwtPlot *>(&study));
    QCOMPARE(item->yAxis(), int(QwtPlot::yRight));
    QCOMPARE(item->pen().color(), QColor(128, 128, 128));
    QCOMPARE(item->pen().widthF(), 2.0);
    QCOMPARE(item->pen().capStyle(), Qt::SquareCap);
    QCOMPARE(item->pen().joinStyle(), Qt::BevelJoin);
    study.setLevels(QStringLiteral("20"));
    QCOMPARE(study.levelsItem(), item); // one item, new values
    QCOMPARE(item->levelValues(), (QList<double>{20.0}));
}

void tst_indicatorplot::levelsDraw()
{
    PlotLevelsItem item;
    item.setLevels(QStringLiteral("25 75"));
    item.setPen(QColor(0, 0, 255), 1.0, Qt::SolidLine);
    QwtScaleMap yMap;
    // Image rows grow downwards, so the interval is reversed and a value v lands in row 100 - v:
    // level 25 in row 75, level 75 in row 25. The image has 101 rows to hold both 0 and 100.
    yMap.setPaintInterval(100, 0); // value 0 at the bottom
    yMap.setScaleInterval(0, 100);
    QImage image(50, 101, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The scope ends the painter before the pixels are read.
        QPainter painter(&image);
        item.draw(&painter, QwtScaleMap(), yMap, QRectF(0, 0, 50, 101));
    }
    // Across the whole canvas at each level, and nowhere else.
    for (int x : {0, 25, 49}) {
        QCOMPARE(image.pixelColor(x, 75), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(x, 25), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(x, 50), QColor(Qt::white));
    }

    item.setPen(QColor(0, 0, 255), 1.0, Qt::NoPen);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        item.draw(&painter, QwtScaleMap(), yMap, QRectF(0, 0, 50, 101));
    }
    QCOMPARE(image.pixelColor(25, 75), QColor(Qt::white));
}

void tst_indicatorplot::joinParametersByLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QChar>("separator");
    // German and French write decimals with a comma, so a comma between parameters would be
    // ambiguous and a semicolon takes its place.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "12, 26, 9" << QChar(',');
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "12; 26; 9" << QChar(';');
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "12; 26; 9" << QChar(';');
}

void tst_indicatorplot::joinParametersByLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, joined);
    QFETCH(QChar, separator);
    // The joined text has a space after each separator, while parameterSeparator gives the bare
    // character.
    QCOMPARE(joinParameters({QStringLiteral("12"), QStringLiteral("26"), QStringLiteral("9")}, locale), joined);
    QCOMPARE(parameterSeparator(locale), separator);
    QCOMPARE(joinParameters({}, locale), QString());
}

// For n = 2 over 1, 2, 3, 4 the simple average is (2 + 3) / 2 = 2.5 at index 2. The exponential
// one is seeded there with (1 + 2) / 2 = 1.5, so the value at index 2 itself does not enter, and
// goes on with weight 2 / (n + 1) = 2/3: 1.5 + (4 - 1.5) * 2/3 = 19/6.
void tst_indicatorplot::kernels_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("period");
    QTest::addColumn<QVector<double>>("sma");
    QTest::addColumn<QVector<double>>("ema");
    // The first value stands at index n; the exponential one is seeded there with the mean
    // of the first n values.
    QTest::newRow("n 2") << QVector<double>{1, 2, 3, 4} << 2 << QVector<double>{0, 0, 2.5, 3.5}
                         << QVector<double>{0, 0, 1.5, 19.0 / 6.0};
    // With n = 1 the weight is 2/2 = 1, so after the seed, the first value 4, the exponential
    // average just follows the input. Index 0 stays 0 even here.
    QTest::newRow("n 1") << QVector<double>{4, 2, 6} << 1 << QVector<double>{0, 2, 6}
                         << QVector<double>{0, 4, 6};
    // Simple: (6 + 9 + 12) / 3 = 9, then (9 + 12 + 0) / 3 = 7. Exponential: the seed (3 + 6 + 9) /
    // 3 = 6, then with weight 1/2, 6 + (0 - 6) / 2 = 3.
    QTest::newRow("n 3") << QVector<double>{3, 6, 9, 12, 0} << 3 << QVector<double>{0, 0, 0, 9, 7}
                         << QVector<double>{0, 0, 0, 6, 3};
}

void tst_indicatorplot::kernels()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, period);
    QFETCH(QVector<double>, sma);
    QFETCH(QVector<double>, ema);
    QCOMPARE(simpleMovingAverage(values, period), sma);
    QCOMPARE(exponentialMovingAverage(values, period), ema);
    QCOMPARE(movingAverage(values, period, 0), sma);
    QCOMPARE(movingAverage(values, period, 1), ema);
    // Only types 0 and 1 exist; any other gives an empty result and not a silent default.
    QVERIFY(movingAverage(values, period, 2).isEmpty());
    QVERIFY(movingAverage(values, period, -1).isEmpty());
}

void tst_indicatorplot::kernelsRejectShortSeries_data()
{
    QTest::addColumn<int>("period");
    // The first average stands at index n. Four values end at index 3, so a period of 4 has no
    // place for one.
    QTest::newRow("n = N") << 4;
    QTest::newRow("n > N") << 9;
    QTest::newRow("n 0") << 0;
    QTest::newRow("n negative") << -2;
}

void tst_indicatorplot::kernelsRejectShortSeries()
{
    QFETCH(int, period);
    const QVector<double> values{1, 2, 3, 4};
    QVERIFY(simpleMovingAverage(values, period).isEmpty());
    QVERIFY(exponentialMovingAverage(values, period).isEmpty());
    QVERIFY(simpleMovingAverage(QVector<double>(), period).isEmpty());
}

void tst_indicatorplot::movingAverageOfSource()
{
    const TACandles bars = risingBars(6); // open = close - 0.5, high = close + 1, low = close - 1
    // The third argument picks the kind of average and the last one the price. Each price column
    // has its own offset from the close, so a mixed-up column would change the numbers.
    QCOMPARE(movingAverageOf(bars, 2, 0, 0), simpleMovingAverage(bars.close, 2));
    QCOMPARE(movingAverageOf(bars, 2, 0, 1), simpleMovingAverage(bars.open, 2));
    QCOMPARE(movingAverageOf(bars, 2, 1, 2), exponentialMovingAverage(bars.high, 2));
    QCOMPARE(movingAverageOf(bars, 2, 0, 3), simpleMovingAverage(bars.low, 2));
    QCOMPARE(movingAverageOf(bars, 2, 0, 6), simpleMovingAverage(bars.close, 2)); // unknown: closes
}

// A full calculation into a result of the same length writes over its memory (no new pages),
// and leaves nothing of the old values; a result held elsewhere as well is not written.
void tst_indicatorplot::fullRecalculationReusesResult()
{
    const QVector<double> a{5, 1, 8, 2, 9, 3, 7, 4, 6, 0};
    const QVector<double> b{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QVector<double> result;
    // Starting from 0 makes this a full calculation, here into an empty vector.
    exponentialMovingAverageFrom(a, 3, &result, 0);
    const double *memory = result.constData();
    // Same length, and `result` is the only holder of its memory, so the address has to stay. This
    // must come before `held` exists, because a second holder forces new memory.
    exponentialMovingAverageFrom(b, 3, &result, 0);
    QCOMPARE(result.constData(), memory);
    QCOMPARE(result, exponentialMovingAverage(b, 3));

    const QVector<double> held = result;
    // `held` shares the memory, so writing through `result` has to detach first and leave `held`
    // with the old averages.
    simpleMovingAverageFrom(a, 4, &result, 0);
    QCOMPARE(held, exponentialMovingAverage(b, 3));
    QCOMPARE(result, simpleMovingAverage(a, 4));
}

void tst_indicatorplot::incrementalKernels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("grow");
    QTest::newRow("sma tail") << 0 << 8 << 500 << 499 << 0;
    QTest::newRow("sma appended") << 0 << 8 << 500 << 499 << 1;
    QTest::newRow("sma middle") << 0 << 9 << 500 << 250 << 3;
    // Bar 10 lies before the first average at index 30, so the recalculation has to begin at 30
    // with a window that already contains changed values.
    QTest::newRow("sma inside the warm-up") << 0 << 30 << 500 << 10 << 0;
    QTest::newRow("ema tail") << 1 << 12 << 500 << 499 << 0;
    QTest::newRow("ema appended") << 1 << 200 << 500 << 499 << 1;
    // The seed at index 26 is the mean of values 0 to 25. Those are unchanged, so it must come out
    // the same although the recalculation starts right at it.
    QTest::newRow("ema at the seed") << 1 << 26 << 500 << 26 << 0;
    // 200 values are too few for period 200, so the old result is empty. With 201 there is one
    // average, at index 200, and no earlier state to continue from.
    QTest::newRow("ema was empty") << 1 << 200 << 200 << 199 << 1;
    // The way back: 201 values had one average, 200 have none, so the result must be emptied and
    // not just cut by one.
    QTest::newRow("ema shrinks to empty") << 1 << 200 << 201 << 200 << -1;
}

void tst_indicatorplot::incrementalKernels()
{
    QFETCH(int, type);
    QFETCH(int, period);
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, grow);
    QVector<double> values = randomSeries(7, count);
    QVector<double> result = movingAverage(values, period, type);

    // Everything from `from` on changes, and the series grows or shrinks at the end.
    QVector<double> changed = values;
    // Growing appends zeros, which the loop below overwrites, since `from` is never beyond the old
    // end.
    changed.resize(count + grow);
    const QVector<double> fresh = randomSeries(11, changed.size());
    for (int i = from; i < changed.size(); ++i)
        changed[i] = fresh[i];

    movingAverageFrom(changed, period, type, &result, from);
    // The incremental form must do its sums in the same way as the full one. A running sum picked
    // up at another point would round differently and fail the exact comparison.
    const QVector<double> full = movingAverage(changed, period, type);
    QCOMPARE(result.size(), full.size());
    // Bit for bit, not within a tolerance.
    QVERIFY(std::equal(result.cbegin(), result.cend(), full.cbegin()));
}

void tst_indicatorplot::windowExtremes_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("from");
    QTest::newRow("period 1") << 1 << 0;
    QTest::newRow("period 8") << 8 << 0;
    // Bar 51 is the first with a full window, bars 0 to 51.
    QTest::newRow("period 52 from its window") << 52 << 51;
    QTest::newRow("period 3 tail") << 3 << 299;
    QTest::newRow("period 26 middle") << 26 << 150;
    // Up to bar 24 the window is cut short at the start of the series: at bar 5 it holds bars 0 to
    // 5 only.
    QTest::newRow("period 26 from inside the first window") << 26 << 5;
    QTest::newRow("period longer than the series") << 500 << 0;
}

void tst_indicatorplot::windowExtremes()
{
    QFETCH(int, period);
    QFETCH(int, from);
    const QVector<double> values = randomSeries(3, 300);
    const int n = values.size();
    // The output holds only the bars from `from` on, so its slot 0 belongs to bar `from`. The NaN
    // filling makes any slot the kernel leaves unwritten fail the comparison.
    QVector<double> lowest(n - from, NaN);
    QVector<double> highest(n - from, NaN);
    windowLowest(values.constData(), n, period, from, lowest.data());
    windowHighest(values.constData(), n, period, from, highest.data());
    for (int i = from; i < n; ++i) {
        // The expected window is searched afresh for each bar. With period 26, bar 30 covers bars
        // 5 to 30, while bar 5 would start at -20 and is held at 0.
        const auto first = values.cbegin() + std::max(0, i - period + 1);
        const auto last = values.cbegin() + i + 1;
        QCOMPARE(lowest[i - from], *std::min_element(first, last));
        QCOMPARE(highest[i - from], *std::max_element(first, last));
    }
}

QTEST_MAIN(tst_indicatorplot)
#include "tst_indicatorplot.moc"
