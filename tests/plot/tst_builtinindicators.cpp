// The six built-in studies: what they are (names, flags, titles, pens, markers), where
// their curves start, their values on small hand-checked series, when they recalculate,
// and that a live update of the last bar gives exactly what a full recalculation gives.

#include <QLocale>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <qwt_plot_intervalcurve.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>

#include "marketdata/tacandles.h"
#include "plot/datatipitem.h"
#include "plot/ichimokustudy.h"
#include "plot/linedata.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/movingaverages.h"
#include "plot/plotcurve.h"
#include "plot/plotdisplayname.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/volumeindicator.h"

namespace {

// Both constants are whole numbers far below the limit up to which a double holds integers
// exactly, so the timestamps kStart + i * kMinute carry no rounding error. Bar 2, for instance,
// lies exactly 120000 after bar 0.
constexpr double kStart = 1.5e12;
constexpr double kMinute = 60000.0;

// Bars around the closes: open half a point below, high and low one point off.
TACandles barsOf(const QVector<double> &closes)
{
    TACandles bars;
    for (int i = 0; i < closes.size(); ++i) {
        TACandle bar;
        bar.close = closes[i];
        bar.open = closes[i] - 0.5;
        bar.high = closes[i] + 1.0;
        bar.low = closes[i] - 1.0;
        // The volume differs from bar to bar, and the half and whole points used for the prices
        // are exact in binary, so expected values can be worked out by hand and compared directly.
        bar.volume = 10.0 + i;
        bar.timestamp = kStart + i * kMinute;
        bars.append(bar);
    }
    return bars;
}

// Closes that climb one point per bar, 100, 101, 102 and so on. Each close is the highest so far
// and there are no losses, which pins the stochastic and the RSI at 100 and makes the averages
// easy to check by hand.
QVector<double> rising(int count)
{
    QVector<double> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = 100.0 + i;
    return v;
}

// One step of a random walk: the bar opens at the close handed in and closes less than or exactly
// two points away. High and low are measured outward from the body, so low <= open, close <= high
// holds for whatever is drawn. The order of the four draws is part of the result; reordering them
// changes the series each seed yields.
TACandle randomBar(QRandomGenerator &random, double previousClose, double time)
{
    TACandle bar;
    bar.open = previousClose;
    bar.close = previousClose + random.bounded(4.0) - 2.0;
    bar.high = std::max(bar.open, bar.close) + random.bounded(1.0);
    bar.low = std::min(bar.open, bar.close) - random.bounded(1.0);
    bar.volume = random.bounded(1000.0);
    bar.timestamp = time;
    return bar;
}

// The generator is seeded here, so a seed names one fixed series. A longer series with the same
// seed begins with the shorter one: randomBars(21, 70) repeats the 60 bars of randomBars(21, 60)
// and adds ten.
TACandles randomBars(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    TACandles bars;
    double close = 1000.0;
    for (int i = 0; i < count; ++i) {
        const TACandle bar = randomBar(random, close, kStart + i * kMinute);
        close = bar.close;
        bars.append(bar);
    }
    return bars;
}

// The names are the ones the studies report as indicatorName(), which identity() verifies. The
// caller owns the result. An unknown name gives null, and the tests use the pointer without
// checking it, so a new data row needs its branch here.
IndicatorPlot *createStudy(const QString &name)
{
    if (name == QLatin1String("MACD"))
        return new MacdPlot;
    if (name == QLatin1String("Stoch"))
        return new StochasticOscillatorPlot;
    if (name == QLatin1String("RSI"))
        return new RelativeStrengthIndexPlot;
    if (name == QLatin1String("MA"))
        return new MovingAveragePlot;
    if (name == QLatin1String("ICHIMOKU"))
        return new IchimokuStudy;
    if (name == QLatin1String("Volume"))
        return new VolumeIndicator;
    return nullptr;
}

// The cast is unchecked and rests on each item in curves() being a PlotCurve; identity() checks
// the rtti of every curve. The index is the position in curves(), the same one that curves_data()
// lists beside the titles.
PlotCurve *curveAt(IndicatorPlot *study, int index)
{
    return static_cast<PlotCurve *>(study->curves().at(index));
}

// The result is null if the curve holds some other kind of series. The pointer also serves as an
// identity: a study that recalculates in full installs a new LineData, while a tail update keeps
// the old one.
LineData *lineOf(IndicatorPlot *study, int index)
{
    return dynamic_cast<LineData *>(curveAt(study, index)->data());
}

// The x of the first drawn sample, or INT_MIN when nothing is drawn.
int firstX(IndicatorPlot *study, int index)
{
    const PlotCurve *curve = curveAt(study, index);
    return curve->dataSize() == 0 ? INT_MIN : int(curve->sample(0).x());
}

// This counts samples the curve draws, not entries in the study's vectors, which may be longer
// because they can hold placeholders for the warm-up.
int drawn(IndicatorPlot *study, int index)
{
    return int(curveAt(study, index)->dataSize());
}

// The argument is a bar number, not a sample number. For a curve whose first sample stands at x =
// 26, bar 30 corresponds to sample 4. Bars before the first drawn sample read as NaN.
double valueAtBar(IndicatorPlot *study, int index, int bar)
{
    return lineOf(study, index)->valueAt(bar);
}

// Sets a default locale for the studies made in one test and restores the old one.
class DefaultLocale
{
public:
    // m_previous is default-constructed before this body runs, so it captures the default locale
    // that was in force until now. The object must be created before the study whose titles are to
    // follow the locale.
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    // Restoring in the destructor also covers a failed QCOMPARE or QVERIFY, which returns from the
    // test function early; later tests would otherwise inherit the locale.
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

// Each test builds its own studies, so the tests do not depend on one another's order. Qt Test
// pairs a slot with the one of the same name ending in _data and runs it once per row; QFETCH
// reads the row's columns by name.
class tst_builtinindicators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity_data();
    void identity();
    void curves_data();
    void curves();
    void titles_data();
    void titles();
    void markers_data();
    void markers();

    void macdWarmUp_data();
    void macdWarmUp();
    void macdValuesAndAxis();
    void rsiValues();
    void stochastic();
    void movingAverages();
    void ichimoku();
    void warmUpHasNoValue_data();
    void warmUpHasNoValue();
    void ichimokuRecomputesOnlyWhenDirty();
    void volume();

    void recalculatesOnlyOnChange_data();
    void recalculatesOnlyOnChange();
    void incrementalEqualsFull_data();
    void incrementalEqualsFull();
};

void tst_builtinindicators::identity_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    // Qt Test requires a streamed value to have the type of its column, hence the quint32 casts
    // and the 0u in the rows below.
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("curveCount");
    QTest::newRow("MACD") << "MACD" << QByteArray("MacdPlot") << quint32(IndicatorPlot::FitValueAxis) << 4 << 3;
    QTest::newRow("Stoch") << "Stoch" << QByteArray("StochasticOscillatorPlot") << 0u << 2 << 2;
    QTest::newRow("RSI") << "RSI" << QByteArray("RelativeStrengthIndexPlot") << 0u << 2 << 1;
    QTest::newRow("MA") << "MA" << QByteArray("MovingAveragePlot") << quint32(IndicatorPlot::Overlay) << 0 << 5;
    QTest::newRow("ICHIMOKU") << "ICHIMOKU" << QByteArray("IchimokuStudy") << quint32(IndicatorPlot::Overlay) << 0 << 5;
    // Volume is the only row with digits of -1, and it has a single curve. Overlay and
    // FitValueAxis do not occur together in these rows: the two overlays share the price pane and
    // have no value axis of their own to fit.
    QTest::newRow("Volume") << "Volume" << QByteArray("VolumeIndicator") << quint32(IndicatorPlot::FitValueAxis) << -1 << 1;
}

void tst_builtinindicators::identity()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(quint32, flags);
    QFETCH(int, digits);
    QFETCH(int, curveCount);
    std::unique_ptr<IndicatorPlot> study(createStudy(name));
    QCOMPARE(study->indicatorName(), name);
    QCOMPARE(study->indicatorType(), QStringLiteral("b"));
    QVERIFY(study->parameters().isEmpty());
    QVERIFY(study->pens().isEmpty());
    QCOMPARE(study->flags(), flags);
    QCOMPARE(study->displayDigits(), digits);
    QCOMPARE(study->curves().size(), curveCount);

    const QMetaObject *mo = study->metaObject();
    QCOMPARE(QByteArray(mo->className()), className);
    QCOMPARE(mo->superClass(), &IndicatorPlot::staticMetaObject);
    // methodOffset() is the number of inherited methods, so the difference counts only what the
    // class itself declares. Another signal, slot or invokable in a study changes this count and
    // may shift the two positions checked next.
    QCOMPARE(mo->methodCount() - mo->methodOffset(), 2);
    QCOMPARE(mo->method(mo->methodOffset()).methodSignature(), QByteArray("calculate()"));
    QCOMPARE(mo->method(mo->methodOffset() + 1).methodSignature(), QByteArray("updateAll()"));
    QCOMPARE(mo->method(mo->methodOffset() + 1).methodType(), QMetaMethod::Slot);

    // Panes draw their own curves; an overlay's wait for the price pane.
    const bool overlay = flags & IndicatorPlot::Overlay;
    for (QwtPlotItem *curve : study->curves()) {
        QCOMPARE(curve->rtti(), int(PlotItemType::Curve));
        QCOMPARE(curve->yAxis(), int(QwtPlot::yRight));
        // An overlay's curves must not be attached to the study itself, so their plot() is null
        // here. A pane study is its own plot and already has its curves attached after
        // construction.
        QCOMPARE(curve->plot(), overlay ? nullptr : static_cast<QwtPlot *>(study.get()));
        if (!overlay)
            QVERIFY(curve->isVisible());
    }

    // Without bars nothing is computed and nothing announced.
    QSignalSpy changed(study.get(), &IndicatorPlot::dataChanged);
    // Both calls report success on an empty series, so having no bars counts as nothing to do and
    // not as a failure. The spy is created beforehand so that it would catch an announcement from
    // either call.
    QVERIFY(study->updateAll());
    QVERIFY(study->update(true));
    QCOMPARE(changed.count(), 0);
}

void tst_builtinindicators::curves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("penStyle");
    QTest::addColumn<int>("curveStyle");
    // The enum values are held as int because the columns are int; an enum streamed directly would
    // not match the column type. That is also why Steps and Sticks are cast in their rows.
    const int lines = QwtPlotCurve::Lines;
    const int solid = Qt::SolidLine;
    const int dashed = Qt::DashLine;
    QTest::newRow("MACD line") << "MACD" << 0 << "MACD" << QColor("#ff6a00") << dashed << lines;
    QTest::newRow("MACD signal") << "MACD" << 1 << "Signal Line" << QColor("#0094ff") << solid << lines;
    QTest::newRow("MACD histogram") << "MACD" << 2 << "MACD Histogram" << QColor("#ff006e") << solid
                                    << int(QwtPlotCurve::Steps);
    QTest::newRow("Stoch %K Slow") << "Stoch" << 0 << "%K Slow" << QColor("#ff6a00") << dashed << lines;
    QTest::newRow("Stoch %D") << "Stoch" << 1 << "%D" << QColor("#0094ff") << dashed << lines;
    QTest::newRow("RSI") << "RSI" << 0 << "RSI (14)" << QColor("#0094ff") << solid << lines;
    QTest::newRow("EMA 5") << "MA" << 0 << "EMA (5)" << QColor("#800000") << solid << lines;
    // This title is the one here that depends on the locale, through the separator after the
    // period. The expected text is the English form, which is why curves() fixes the locale.
    QTest::newRow("SMA 8") << "MA" << 1 << "SMA (8, Open)" << QColor("#000000") << solid << lines;
    QTest::newRow("EMA 21") << "MA" << 2 << "EMA (21)" << QColor("#ff0000") << solid << lines;
    QTest::newRow("EMA 55") << "MA" << 3 << "EMA (55)" << QColor("#0000ff") << solid << lines;
    QTest::newRow("EMA 200") << "MA" << 4 << "EMA (200)" << QColor("#008000") << solid << lines;
    QTest::newRow("Tenkan-sen") << "ICHIMOKU" << 0 << "Tenkan-sen" << QColor("#ff0000") << solid << lines;
    QTest::newRow("Kijun-sen") << "ICHIMOKU" << 1 << "Kijun-sen" << QColor("#800000") << solid << lines;
    QTest::newRow("Span A") << "ICHIMOKU" << 2 << "Senkou Span A" << QColor("#008000") << solid << lines;
    QTest::newRow("Span B") << "ICHIMOKU" << 3 << "Senkou Span B" << QColor("#0000ff") << solid << lines;
    QTest::newRow("Chikou") << "ICHIMOKU" << 4 << "Chikou Span" << QColor("#ff1493") << solid << lines;
    QTest::newRow("Volume") << "Volume" << 0 << "Volume" << QColor("#0094ff") << solid
                            << int(QwtPlotCurve::Sticks);
}

void tst_builtinindicators::curves()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QColor, color);
    QFETCH(int, penStyle);
    QFETCH(int, curveStyle);
    // The locale is set before the study is made, so the expected titles hold on a machine with
    // any system locale.
    DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    std::unique_ptr<IndicatorPlot> study(createStudy(name));
    const PlotCurve *curve = curveAt(study.get(), index);
    QCOMPARE(curve->title().text(), title);
    QCOMPARE(curve->pen().color(), color);
    QCOMPARE(int(curve->pen().style()), penStyle);
    QCOMPARE(curve->pen().widthF(), 2.0);
    QCOMPARE(curve->pen().capStyle(), Qt::SquareCap);
    QCOMPARE(curve->pen().joinStyle(), Qt::BevelJoin);
    QCOMPARE(int(curve->style()), curveStyle);
    // Only the histogram has its fill checked: it takes the red, green and blue of its pen,
    // #ff006e, with an alpha of 155 out of 255, so what lies behind the steps shows through.
    if (title == QLatin1String("MACD Histogram")) {
        QCOMPARE(curve->brush().color(), QColor(0xff, 0x00, 0x6e, 155));
        QCOMPARE(curve->brush().style(), Qt::SolidPattern);
    }
}

// A locale with a decimal comma separates the periods with semicolons, so a list of numbers cannot
// be read as one decimal number. Only the separators within the brackets change: in the German MA
// title the comma before SMA stays.
void tst_builtinindicators::titles_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("MACD en") << en << "MACD" << "MACD (12, 26, 9)";
    QTest::newRow("MACD de") << de << "MACD" << "MACD (12; 26; 9)";
    QTest::newRow("Stoch en") << en << "Stoch" << "Stoch (8, 3, 5)";
    QTest::newRow("Stoch de") << de << "Stoch" << "Stoch (8; 3; 5)";
    QTest::newRow("RSI de") << de << "RSI" << "RSI (14)";
    QTest::newRow("MA en") << en << "MA" << "EMA (5, 21, 55, 200), SMA (8)";
    QTest::newRow("MA de") << de << "MA" << "EMA (5; 21; 55; 200), SMA (8)";
    QTest::newRow("ICHIMOKU de") << de << "ICHIMOKU" << "Ichimoku (9; 26; 52)";
    QTest::newRow("Volume de") << de << "Volume" << "Volume";
}

void tst_builtinindicators::titles()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QFETCH(QString, title);
    DefaultLocale scope(locale);
    std::unique_ptr<IndicatorPlot> study(createStudy(name));
    QCOMPARE(study->displayNameItem()->text().text(), title);
    // The curve title of the SMA follows the same separator rule as the study title. The expected
    // text is chosen by the locale's decimal point, so a further locale row needs no change here.
    if (name == QLatin1String("MA")) {
        const QString sma = locale.decimalPoint() == QLatin1Char(',') ? QStringLiteral("SMA (8; Open)")
                                                                       : QStringLiteral("SMA (8, Open)");
        QCOMPARE(curveAt(study.get(), 1)->title().text(), sma);
    }
}

void tst_builtinindicators::markers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("Stoch") << "Stoch" << QList<double>{80.0, 20.0};
    QTest::newRow("RSI") << "RSI" << QList<double>{70.0, 30.0};
    // The empty list makes this row check that MACD has no markers at all: the size comparison
    // expects zero, and the loop and the axis checks are then skipped.
    QTest::newRow("MACD") << "MACD" << QList<double>{};
}

void tst_builtinindicators::markers()
{
    QFETCH(QString, name);
    QFETCH(QList<double>, values);
    std::unique_ptr<IndicatorPlot> study(createStudy(name));
    const QwtPlotItemList items = study->itemList(PlotItemType::Marker);
    QCOMPARE(items.size(), values.size());
    // Markers and values are compared by position, so the upper level has to come first in the
    // item list: 80 before 20, 70 before 30.
    for (int i = 0; i < values.size(); ++i) {
        const auto *marker = static_cast<const PlotMarker *>(items[i]);
        QCOMPARE(marker->yValue(), values[i]);
        QCOMPARE(marker->lineStyle(), QwtPlotMarker::HLine);
        QCOMPARE(marker->linePen().color(), QColor(128, 128, 128));
        QCOMPARE(marker->linePen().widthF(), 2.0);
        // An empty text: the label shows the value as the axis wrote it when the marker was
        // made, before the study set its display digits.
        QCOMPARE(marker->label().text(), QString::number(values[i]));
    }
    if (!values.isEmpty()) {
        // The levels are markers, not level lines of the base.
        QVERIFY(study->levels().isEmpty());
        // Both oscillators range from 0 to 100, so their axis is fixed there and autoscaling is
        // off. Otherwise the scale would follow the curve and the levels would move about in the
        // pane.
        QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).lowerBound(), 0.0);
        QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).upperBound(), 100.0);
        QVERIFY(!study->axisAutoScale(QwtPlot::yRight));
    }
}

void tst_builtinindicators::macdWarmUp_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("macdFirst");
    QTest::addColumn<int>("macdSize");
    QTest::addColumn<int>("signalFirst");
    QTest::addColumn<int>("signalSize");
    // 13 bars are enough for the 12-bar average but not for the 26-bar one, so there must be no
    // line yet.
    QTest::newRow("13 bars") << 13 << INT_MIN << 0 << INT_MIN << 0;
    QTest::newRow("26 bars") << 26 << INT_MIN << 0 << INT_MIN << 0;
    // The MACD line starts at bar 26, so 26 bars (0 to 25) draw nothing and the 27th gives the
    // first sample. From there on the line has count - 26 samples, 74 of them for 100 bars.
    QTest::newRow("27 bars") << 27 << 26 << 1 << INT_MIN << 0;
    QTest::newRow("35 bars") << 35 << 26 << 9 << INT_MIN << 0;
    // The signal starts nine bars after the MACD line, at 26 + 9 = 35. So 35 bars leave it empty,
    // 36 give one sample and 100 give 65.
    QTest::newRow("36 bars") << 36 << 26 << 10 << 35 << 1;
    QTest::newRow("100 bars") << 100 << 26 << 74 << 35 << 65;
}

void tst_builtinindicators::macdWarmUp()
{
    QFETCH(int, count);
    QFETCH(int, macdFirst);
    QFETCH(int, macdSize);
    QFETCH(int, signalFirst);
    QFETCH(int, signalSize);
    MacdPlot macd;
    macd.setSamples(randomBars(5, count));
    QVERIFY(macd.updateAll());
    QCOMPARE(firstX(&macd, 0), macdFirst);
    QCOMPARE(drawn(&macd, 0), macdSize);
    QCOMPARE(firstX(&macd, 1), signalFirst);
    QCOMPARE(drawn(&macd, 1), signalSize);
    // The histogram is the MACD line minus the signal, so it can start no earlier than the signal
    // and shares its first bar and its size.
    QCOMPARE(firstX(&macd, 2), signalFirst);
    QCOMPARE(drawn(&macd, 2), signalSize);
    // The vectors stay aligned with the bars.
    QCOMPARE(macd.macd().size(), count);
    // This holds in the short rows too: with 13 bars nothing is drawn, yet the vectors have 13
    // entries. Code that indexes them by bar relies on it.
    QCOMPARE(macd.histogram().size(), count);
}

void tst_builtinindicators::macdValuesAndAxis()
{
    MacdPlot macd;
    const TACandles bars = randomBars(9, 60);
    macd.setSamples(bars);
    macd.updateAll();
    const QVector<double> fast = exponentialMovingAverage(bars.close, 12);
    const QVector<double> slow = exponentialMovingAverage(bars.close, 26);
    const QVector<double> m = macd.macd();
    // Bar 25 is the last one before the line starts, and its entry is a zero placeholder. The
    // vector itself does not mark it as missing; only the curve's start does.
    QCOMPARE(m[25], 0.0);
    QCOMPARE(m[40], fast[40] - slow[40]);
    // The signal averages the MACD line, its leading zeros included in the early windows.
    double sum = 0.0;
    // The nine-bar window that ends at bar 33 covers bars 25 to 33, so it takes in one placeholder
    // zero and eight computed values. Bar 33 is still before the first drawn signal at 35, which
    // is why the vector is read and not the curve.
    for (int j = 25; j <= 33; ++j)
        sum += m[j];
    QCOMPARE(macd.signal()[33], sum / 9.0);
    QCOMPARE(macd.histogram()[50], m[50] - macd.signal()[50]);
    QCOMPARE(valueAtBar(&macd, 2, 50), m[50] - macd.signal()[50]);

    // The map is keyed by the curve titles, so renaming a curve also changes the keys by which its
    // values are found.
    const QVariantMap values = macd.valuesAt(50);
    QCOMPARE(values.value(QStringLiteral("MACD")).toDouble(), m[50]);
    QCOMPARE(values.value(QStringLiteral("Signal Line")).toDouble(), macd.signal()[50]);
    QCOMPARE(macd.dataTipItems(50).size(), 3);
    // The tip rows carry the study's own display digits, the 4 that identity_data() lists for
    // MACD.
    QCOMPARE(macd.dataTipItems(50)[0].digits(), 4);

    // Shown, the value axis follows the visible values.
    macd.resize(600, 300);
    macd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&macd));
    // Bars 40 to 59 are the last 20 of the 60. All three curves have left their warm-up by bar 35,
    // so no placeholder zero enters the expected range.
    macd.setAxisScale(QwtPlot::xBottom, 40, 59);
    macd.setDirty(true);
    macd.updateAll();
    // Starting from the infinities lets the first value replace both bounds, whatever its sign.
    double lo = qInf();
    double hi = -qInf();
    for (int i = 40; i < 60; ++i) {
        for (const QVector<double> &v : {m, macd.signal(), macd.histogram()}) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
    }
    // ... to ends on whole steps of its ticks, at most a step and the tags' step beyond them.
    const QwtScaleDiv div = macd.axisScaleDiv(QwtPlot::yRight);
    const QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
    // Two ticks are needed before the step can be taken from the first pair.
    QVERIFY(ticks.size() >= 2);
    const double step = ticks.at(1) - ticks.at(0);
    QVERIFY(div.lowerBound() <= lo && div.upperBound() >= hi);
    // With a lowest value of -1.3 and a step of 0.5, for example, the lower end may be -1.5 or
    // -2.0 but not -2.5, because it must lie above -2.3. The upper end is bounded in the same way.
    QVERIFY(div.lowerBound() > lo - 2.0 * step && div.upperBound() < hi + 2.0 * step);
    QCOMPARE(ticks.constFirst(), div.lowerBound());
    QCOMPARE(ticks.constLast(), div.upperBound());
}

void tst_builtinindicators::rsiValues()
{
    RelativeStrengthIndexPlot rsi;
    // Ten bars are fewer than the 14 changes the RSI needs. Its vector is then empty, unlike the
    // MACD vectors, which are padded to the number of bars.
    rsi.setSamples(barsOf(rising(10)));
    rsi.updateAll();
    QVERIFY(rsi.rsi().isEmpty());
    QCOMPARE(drawn(&rsi, 0), 0);

    // Alternating closes: seven gains and seven losses of one point.
    QVector<double> closes;
    for (int i = 0; i < 16; ++i)
        closes.append(i % 2 ? 11.0 : 10.0);
    // The first 15 closes give 14 changes, so exactly one value exists, at bar 14. Average gain
    // and average loss are both 7 / 14 = 0.5, their ratio is 1, and 100 - 100 / 2 = 50.
    rsi.setSamples(barsOf(closes.mid(0, 15)));
    rsi.updateAll();
    QCOMPARE(drawn(&rsi, 0), 1);
    QCOMPARE(firstX(&rsi, 0), 14);
    QCOMPARE(valueAtBar(&rsi, 0, 14), 50.0);
    // Wilder smoothing: (0.5 * 13 + 1) / 14 against (0.5 * 13) / 14.
    rsi.setSamples(barsOf(closes));
    rsi.updateAll();
    // The 16th close rises from 10 to 11, a gain of one. The common divisor 14 cancels, leaving a
    // ratio of 7.5 / 6.5 and an RSI of about 53.57.
    QCOMPARE(valueAtBar(&rsi, 0, 15), 100.0 - 100.0 / (7.5 / 6.5 + 1.0));

    // Only gains give 100; no change at all is not a number.
    rsi.setSamples(barsOf(rising(20)));
    rsi.updateAll();
    // With no losses the ratio of the formula above divides by zero and becomes infinite, so 100 /
    // (ratio + 1) vanishes. A flat series makes the ratio 0 / 0, which is the NaN case checked
    // below.
    QCOMPARE(valueAtBar(&rsi, 0, 19), 100.0);
    rsi.setSamples(barsOf(QVector<double>(20, 5.0)));
    rsi.updateAll();
    QVERIFY(std::isnan(valueAtBar(&rsi, 0, 19)));
}

void tst_builtinindicators::stochastic()
{
    StochasticOscillatorPlot stoch;
    stoch.setSamples(barsOf(rising(30)));
    stoch.updateAll();
    const QVector<double> raw = stoch.rawK();
    QCOMPARE(raw[7], 0.0); // the window is complete, but the first value stands at bar 8
    // Each close is the highest of its eight-bar window, hence 100. Highs and lows would give
    // another result: the range would run from 8 below the close to 1 above it, and the value
    // would be 8 / 9 * 100, about 88.9.
    for (int i = 8; i < 30; ++i)
        QCOMPARE(raw[i], 100.0);
    // The raw %K starts at bar 8, and each average starts its own length later: %D over 3 bars at
    // 11, %K Slow over 5 bars at 13. The curve order is the reverse, with %K Slow at index 0. Of
    // 30 bars, 30 - 13 = 17 remain for %K Slow.
    QCOMPARE(firstX(&stoch, 1), 11); // %D
    QCOMPARE(firstX(&stoch, 0), 13); // %K Slow
    QCOMPARE(valueAtBar(&stoch, 1, 11), 100.0);
    QCOMPARE(valueAtBar(&stoch, 0, 13), 100.0);
    QCOMPARE(drawn(&stoch, 0), 17);

    // The extremes are those of the closes over bars 1 to 8: lowest 9, highest 16.
    stoch.setSamples(barsOf({10, 12, 11, 15, 13, 9, 14, 16, 12}));
    stoch.updateAll();
    // Bar 8 closes at 12, so the value is 3 / 7 * 100, about 42.86. Bar 0, with its close of 10,
    // has already left the window.
    QCOMPARE(stoch.rawK()[8], (12.0 - 9.0) / (16.0 - 9.0) * 100.0);

    // No spread: not a number.
    stoch.setSamples(barsOf(QVector<double>(20, 7.0)));
    stoch.updateAll();
    QVERIFY(std::isnan(stoch.rawK()[10]));

    // Over many passes of the raw %K (a chunk is 4096 bars), %D and %K Slow are bit for bit
    // the averages of the whole raw %K column.
    const TACandles bars = randomBars(31, 10000);
    // 10000 bars span two full chunks and a third of 1808, so the averages have to carry their
    // window across two chunk borders.
    stoch.setSamples(bars);
    stoch.updateAll();
    const QVector<double> allRaw = stoch.rawK();
    QCOMPARE(allRaw.size(), bars.size());
    const QVector<double> d = simpleMovingAverage(allRaw, StochasticOscillatorPlot::DPeriod);
    const QVector<double> kSlow = simpleMovingAverage(allRaw, StochasticOscillatorPlot::KSmoothing);
    // The sizes are compared first because memcmp below reads as many bytes from both columns as
    // the expected one holds.
    QCOMPARE(stoch.d().size(), d.size());
    QCOMPARE(stoch.kSlow().size(), kSlow.size());
    QVERIFY(std::memcmp(stoch.d().constData(), d.constData(), sizeof(double) * size_t(d.size())) == 0);
    QVERIFY(std::memcmp(stoch.kSlow().constData(), kSlow.constData(), sizeof(double) * size_t(kSlow.size())) == 0);
}

void tst_builtinindicators::movingAverages()
{
    MovingAveragePlot ma;
    const TACandles bars = barsOf(rising(100));
    ma.setSamples(bars);
    ma.updateAll();
    // Each average is first drawn at the bar whose number equals its period, so of 100 bars 100
    // minus the period are drawn: 95, 92, 79 and 45.
    const QVector<int> firsts{5, 8, 21, 55};
    for (int i = 0; i < firsts.size(); ++i) {
        QCOMPARE(firstX(&ma, i), firsts[i]);
        QCOMPARE(drawn(&ma, i), 100 - firsts[i]);
    }
    QCOMPARE(drawn(&ma, 4), 0); // EMA 200 on 100 bars

    // EMA 5 of the closes is seeded at bar 5 with the mean of bars 0 to 4; SMA 8 of the opens.
    QCOMPARE(valueAtBar(&ma, 0, 5), 102.0);
    // Unlike the EMA seed, the SMA window includes its own bar: at bar 8 it covers bars 1 to 8.
    // Their closes average 104.5 and the opens lie half a point lower, so 104.0 is expected.
    QCOMPARE(valueAtBar(&ma, 1, 8), (101 + 102 + 103 + 104 + 105 + 106 + 107 + 108) / 8.0 - 0.5);
    // The whole column is compared, including the entries before bar 55 that are not drawn.
    QCOMPARE(lineOf(&ma, 3)->values(), exponentialMovingAverage(bars.close, 55));
}

void tst_builtinindicators::ichimoku()
{
    IchimokuStudy ichimoku;
    // The spy is attached after construction, so the single announcement counted at the end comes
    // from feeding or updating the study, not from its constructor.
    QSignalSpy added(&ichimoku, &IndicatorPlot::indicatorPlotItemAdded);
    const TACandles bars = randomBars(21, 60);
    ichimoku.setSamples(bars);
    ichimoku.updateAll();
    QCOMPARE(firstX(&ichimoku, 0), 9);   // Tenkan-sen
    QCOMPARE(firstX(&ichimoku, 1), 26);  // Kijun-sen
    QCOMPARE(firstX(&ichimoku, 2), 52);  // Span A
    QCOMPARE(firstX(&ichimoku, 3), 78);  // Span B, beyond the last bar
    QCOMPARE(firstX(&ichimoku, 4), -26); // Chikou
    // Span B needs 52 bars and is drawn 26 bars ahead: 60 - 52 = 8 samples, from 52 + 26 = 78 to
    // 85. The Chikou span needs no warm-up and is drawn 26 bars back, so all 60 closes appear, the
    // first at x = -26.
    QCOMPARE(drawn(&ichimoku, 3), 8);
    QCOMPARE(drawn(&ichimoku, 4), 60);
    QCOMPARE(curveAt(&ichimoku, 4)->sample(0).y(), bars.close[0]);

    // The end iterator is exclusive, so this range is bars 1 to 9, the nine bars ending at the one
    // tested.
    const double high = *std::max_element(bars.high.cbegin() + 1, bars.high.cbegin() + 10);
    const double low = *std::min_element(bars.low.cbegin() + 1, bars.low.cbegin() + 10);
    QCOMPARE(valueAtBar(&ichimoku, 0, 9), (high + low) / 2.0);
    const QVector<double> tenkan = lineOf(&ichimoku, 0)->values();
    const QVector<double> kijun = lineOf(&ichimoku, 1)->values();
    const QVector<double> spanA = lineOf(&ichimoku, 2)->values();
    const QVector<double> spanB = lineOf(&ichimoku, 3)->values();
    // The span values stay in the slot of the bar they were computed for; only the drawing is
    // shifted. The sample at x = 52 therefore comes from slot 26, the first bar for which both
    // lines exist.
    QCOMPARE(curveAt(&ichimoku, 2)->sample(0), QPointF(52, (tenkan[26] + kijun[26]) * 0.5));

    // The cloud: bars 78 to 85, from Span A to Span B, offered once to the price pane.
    QwtPlotIntervalCurve *cloud = ichimoku.cloud();
    QCOMPARE(int(cloud->dataSize()), 8);
    QCOMPARE(cloud->sample(0).value, 78.0);
    QCOMPARE(cloud->sample(7).value, 85.0);
    // The same shift applies to the cloud: its first interval stands at x = 78 and takes slot 52
    // of both spans. The cloud starts where Span B does, because Span A alone cannot bound it.
    QCOMPARE(cloud->sample(0).interval.minValue(), spanA[52]);
    QCOMPARE(cloud->sample(0).interval.maxValue(), spanB[52]);
    QCOMPARE(cloud->style(), QwtPlotIntervalCurve::Tube);
    QCOMPARE(cloud->brush().color(), QColor(QStringLiteral("lime")));
    QCOMPARE(cloud->brush().style(), Qt::Dense6Pattern);
    QCOMPARE(cloud->pen().style(), Qt::NoPen);
    QCOMPARE(cloud->z(), 10.0);
    QVERIFY(cloud->testItemAttribute(QwtPlotItem::Legend));
    QCOMPARE(added.count(), 1);
    QCOMPARE(ichimoku.indicatorPlotItems().size(), 1);
    // This study recomputes only while its flag is set, so the flag is needed to force a second
    // calculation. That calculation must reuse the cloud and not offer it again.
    ichimoku.setDirty(true);
    ichimoku.updateAll();
    QCOMPARE(added.count(), 1);
}

void tst_builtinindicators::warmUpHasNoValue_data()
{
    QTest::addColumn<QString>("study");
    QTest::addColumn<int>("curve");
    // Volume has no rows here because its curve starts at bar 0 and has no warm-up.
    for (int i = 0; i < 3; ++i)
        QTest::addRow("MACD %d", i) << "MACD" << i;
    for (int i = 0; i < 2; ++i)
        QTest::addRow("Stoch %d", i) << "Stoch" << i;
    QTest::newRow("RSI") << "RSI" << 0;
    for (int i = 0; i < 5; ++i)
        QTest::addRow("MA %d", i) << "MA" << i;
    for (int i = 0; i < 5; ++i)
        QTest::addRow("ICHIMOKU %d", i) << "ICHIMOKU" << i;
}

// Before a curve's first drawn sample (the warm-up of an average, a span not projected yet)
// the study computed nothing: the tip and the data window say so and never show the
// placeholder the vectors hold there; the first drawn sample is the value they read.
void tst_builtinindicators::warmUpHasNoValue()
{
    QFETCH(QString, study);
    QFETCH(int, curve);
    std::unique_ptr<IndicatorPlot> plot(createStudy(study));
    // 300 bars are enough for the longest warm-up, that of the EMA 200, so every curve has at
    // least one drawn sample.
    plot->setSamples(randomBars(31, 300));
    plot->updateAll();
    const PlotCurve *c = curveAt(plot.get(), curve);
    const QString title = c->title().text();
    QVERIFY(c->dataSize() > 0);
    const int first = int(c->sample(0).x());
    // Tip rows are found by curve title. If no row has the title, a default item is returned,
    // which is why the later checks also ask for isValueSet().
    const auto tipRow = [&](int bar) {
        for (const DataTipItem &item : plot->dataTipItems(bar)) {
            if (item.name() == title)
                return item;
        }
        return DataTipItem();
    };
    // At most the three bars before the first sample are checked; for Span B these are 75 to 77.
    // The Chikou span starts at -26, so its loop runs from 0 to below -26 and does nothing.
    for (int bar = std::max(0, first - 3); bar < first; ++bar) {
        QVERIFY2(std::isnan(valueAtBar(plot.get(), curve, bar)), qPrintable(QString::number(bar)));
        QVERIFY(!tipRow(bar).isValueSet());
        // The title stays in the map with an invalid QVariant, so a reader can tell a curve
        // without a value from a curve that does not exist.
        QVERIFY(plot->valuesAt(bar).contains(title));
        QVERIFY(!plot->valuesAt(bar).value(title).isValid());
    }
    // A curve that starts left of bar 0 is tested at bar 0 instead. For the Chikou span that is
    // sample 0 - (-26) = 26.
    const int bar = std::max(first, 0);
    const double expected = c->sample(size_t(bar - first)).y();
    QCOMPARE(valueAtBar(plot.get(), curve, bar), expected);
    QVERIFY(tipRow(bar).isValueSet());
    QCOMPARE(tipRow(bar).value(), expected);
    QCOMPARE(plot->valuesAt(bar).value(title).toDouble(), expected);
}

void tst_builtinindicators::ichimokuRecomputesOnlyWhenDirty()
{
    IchimokuStudy ichimoku;
    QSignalSpy changed(&ichimoku, &IndicatorPlot::dataChanged);
    ichimoku.setSamples(randomBars(21, 60));
    ichimoku.updateAll();
    // The test never sets the flag before this first update, so a new study starts out dirty. It
    // clears the flag itself once it has computed.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!ichimoku.isDirty());

    // New bars alone, or a live tick, do not make it recompute.
    ichimoku.setSamples(randomBars(21, 70));
    ichimoku.updateAll();
    ichimoku.update(true);
    QCOMPARE(changed.count(), 1);
    // The Chikou span has one sample per bar, so its size tells which series was last computed:
    // still the 60 bars, although 70 have been handed over.
    QCOMPARE(drawn(&ichimoku, 4), 60);

    ichimoku.setDirty(true);
    ichimoku.updateAll();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(drawn(&ichimoku, 4), 70);
    // With the flag clear, the call neither computes nor announces anything. The other five
    // studies differ: they announce on each call, as recalculatesOnlyOnChange() shows.
    ichimoku.updateAll();
    QCOMPARE(changed.count(), 2);
}

void tst_builtinindicators::volume()
{
    VolumeIndicator volume;
    const TACandles bars = randomBars(2, 40);
    volume.setSamples(bars);
    volume.updateAll();
    QCOMPARE(firstX(&volume, 0), 0);
    // Equal values alone would also hold for a copy, so the next check compares the storage
    // addresses.
    QCOMPARE(lineOf(&volume, 0)->values(), bars.volume);
    // The bars' own series, not a copy.
    QCOMPARE(lineOf(&volume, 0)->values().constData(), bars.volume.constData());
}

void tst_builtinindicators::recalculatesOnlyOnChange_data()
{
    QTest::addColumn<QString>("name");
    // ICHIMOKU is missing because it follows the dirty flag instead of comparing its input;
    // ichimokuRecomputesOnlyWhenDirty() covers it.
    for (const char *name : {"MACD", "Stoch", "RSI", "MA", "Volume"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_builtinindicators::recalculatesOnlyOnChange()
{
    QFETCH(QString, name);
    std::unique_ptr<IndicatorPlot> study(createStudy(name));
    QSignalSpy changed(study.get(), &IndicatorPlot::dataChanged);
    const TACandles bars = randomBars(4, 120);
    study->setSamples(bars);
    study->updateAll();
    QCOMPARE(changed.count(), 1);
    // The dirty flag is the chart window's: these studies neither read nor clear it.
    QVERIFY(study->isDirty());
    // A full recalculation hands every curve a new line series.
    const LineData *computed = lineOf(study.get(), 0);

    // The same series again, shared or handed over anew: nothing is computed, yet every
    // call announces the data once, and the flag stays as it is.
    study->updateAll();
    QCOMPARE(changed.count(), 2);
    study->update(true);
    QCOMPARE(changed.count(), 3);
    // Copying the bars shares the storage of their columns, so this series is a new object with
    // the same data behind it. That is enough for the study to see that nothing changed.
    const TACandles copy = bars;
    study->setSamples(copy);
    study->updateAll();
    QCOMPARE(changed.count(), 4);
    QCOMPARE(lineOf(study.get(), 0), computed);
    QVERIFY(study->isDirty());
    // The calls above ran with the flag set and the next ones run with it clear. The outcome must
    // be the same both ways: one announcement per call, no new line series, and the flag left as
    // the caller set it.
    study->setDirty(false);
    study->updateAll();
    QCOMPARE(changed.count(), 5);
    QVERIFY(!study->isDirty());
    QCOMPARE(lineOf(study.get(), 0), computed);

    // Equal values in other storage cannot be told apart cheaply: recomputed.
    TACandles rebuilt;
    // Appending bar by bar builds columns with storage of their own, while every value equals the
    // original.
    for (int i = 0; i < bars.size(); ++i)
        rebuilt.append(bars.value(i));
    study->setSamples(rebuilt);
    study->updateAll();
    QCOMPARE(changed.count(), 6);
    QVERIFY(lineOf(study.get(), 0) != computed);
    QVERIFY(!study->isDirty());
}

void tst_builtinindicators::incrementalEqualsFull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("scenario");
    for (const char *name : {"MACD", "Stoch", "RSI", "MA", "Volume"}) {
        for (const char *scenario : {"tick", "new bar", "ticks and bars"}) {
            // 400 bars are past the longest warm-up, the 200 of the EMA, so every curve already
            // has values when the live updates begin.
            QTest::addRow("%s, %s", name, scenario) << QString::fromLatin1(name) << 17u << 400 << scenario;
        }
        // Growing through the warm-up: the averages go from empty to their first values.
        QTest::addRow("%s, warm-up", name) << QString::fromLatin1(name) << 23u << 3 << "ticks and bars";
        // The same mix of ticks and bars runs on a longer series from another seed, so agreement
        // does not hang on one particular set of prices.
        QTest::addRow("%s, other series", name) << QString::fromLatin1(name) << 29u << 1000 << "ticks and bars";
    }
}

void tst_builtinindicators::incrementalEqualsFull()
{
    QFETCH(QString, name);
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(QString, scenario);

    TACandles bars = randomBars(seed, count);
    std::unique_ptr<IndicatorPlot> live(createStudy(name));
    live->setSamples(bars);
    live->updateAll();
    // The spy starts after the initial full calculation, so it counts the live updates alone.
    QSignalSpy changed(live.get(), &IndicatorPlot::dataChanged);

    // A different seed keeps the live bars from repeating the draws that made the starting series.
    QRandomGenerator random(seed + 1);
    // The single scenarios isolate one kind of update. The mixed one takes 300 steps, so an error
    // carried in a running average would have time to build up.
    const int steps = scenario == QLatin1String("tick") ? 1 : scenario == QLatin1String("new bar") ? 1 : 300;
    QList<LineData *> lines;
    for (int i = 0; i < live->curves().size(); ++i)
        lines.append(lineOf(live.get(), i));
    for (int step = 0; step < steps; ++step) {
        // In the mixed scenario one step in four adds a bar, about 75 of 300 on average. A warm-up
        // row that starts with 3 bars thus usually grows past the starts of the shorter averages
        // while it is updated live.
        const bool newBar = scenario == QLatin1String("new bar")
                            || (scenario == QLatin1String("ticks and bars") && random.bounded(4) == 0);
        const int last = bars.size() - 1;
        if (newBar) {
            bars.append(randomBar(random, bars.close[last], bars.timestamp[last] + kMinute));
        } else {
            // The last bar ticks: close, extremes and volume move.
            const TACandle bar = randomBar(random, bars.open[last], bars.timestamp[last]);
            // The open is left alone and the extremes can only widen, as within a real bar; the
            // volume adds up. The new close is drawn around the bar's open, so repeated ticks do
            // not carry it away from there.
            bars.close[last] = bar.close;
            bars.high[last] = std::max(bars.high[last], bar.high);
            bars.low[last] = std::min(bars.low[last], bar.low);
            bars.volume[last] += bar.volume;
        }
        live->setSamples(bars);
        QVERIFY(live->update(true));
    }
    // Each update must announce itself exactly once: 300 in the mixed scenario, one in the others.
    QCOMPARE(changed.count(), steps);
    // The tail path kept the curves' line series; a full recalculation would have replaced them.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lineOf(live.get(), i), lines[i]);

    // Bars in storage of their own, so the full recalculation is the study's own work.
    TACandles copy;
    for (int i = 0; i < bars.size(); ++i)
        copy.append(bars.value(i));
    std::unique_ptr<IndicatorPlot> full(createStudy(name));
    full->setSamples(copy);
    full->updateAll();
    for (int i = 0; i < full->curves().size(); ++i) {
        const LineData *a = lineOf(live.get(), i);
        const LineData *b = lineOf(full.get(), i);
        QCOMPARE(a->startIndex(), b->startIndex());
        QCOMPARE(a->sampleOffset(), b->sampleOffset());
        // The sizes must match before the values are compared, since std::equal walks the second
        // column for as many entries as the first one has.
        QCOMPARE(a->values().size(), b->values().size());
        // Bit for bit.
        QVERIFY2(std::equal(a->values().cbegin(), a->values().cend(), b->values().cbegin()),
                 qPrintable(curveAt(full.get(), i)->title().text()));
    }
}

// The studies are widgets and need a QApplication, which this macro creates along with main(). The
// moc output is included below because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(tst_builtinindicators)
#include "tst_builtinindicators.moc"
