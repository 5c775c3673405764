// The TA-Lib study pane and the attributes it applies: points and their x positions, pens,
// titles, candlestick markers, the value axis, price sources, failures and the attributes a
// chart file restores. Panes run offscreen over fixture bars; updateAll is called directly
// instead of waiting for the queued one.

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "chart/chartstudyrestore.h"
#include "plot/appliedprice.h"
#include "plot/datatipitem.h"
#include "plot/numberformat.h"
#include "plot/plotcurve.h"
#include "plot/scaledraw.h"
#include "studies/indicatorattributes.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "studies/talib/tacustominfo.h"
#include "studies/talib/taoptinputmodel.h"
#include "studies/talib/tafunction.h"
#include "studies/talib/talib.h"
#include "studies/talib/talibindicatorplot.h"
#include "talibrig.h"

namespace {

using Pane = std::unique_ptr<TaLibIndicatorPlot>;

// Parameters are keyed by the index of the optional input written as text, so {{0, 30.0}} becomes
// "0" with the value 30. The object is returned without a parent: whoever calls this has to hand
// it to a pane, which adopts it, or delete it.
cxta::IndicatorAttributes *attributesWith(std::initializer_list<std::pair<int, QVariant>> values)
{
    auto *attributes = new cxta::IndicatorAttributes;
    cxta::IndicatorParameters parameters;
    for (const auto &value : values)
        parameters.append(QString::number(value.first), value.second);
    attributes->setParameters(parameters);
    return attributes;
}

// Samples go in before the calculation so that the pane returned already has its curves or
// markers. The pane takes over the attributes; callers that keep the pointer may use it only as
// long as the pane holds that object.
Pane pane(const QString &name, cxta::IndicatorAttributes *attributes, const TACandles &bars = talibtest::engulfingBars())
{
    Pane study = std::make_unique<TaLibIndicatorPlot>(name, attributes);
    study->setSamples(bars);
    study->updateAll();
    return study;
}

// The cast is unchecked, and an index past the last curve gives a null pointer that the callers
// would dereference. Use it only for outputs the function is known to have.
PlotCurve *curve(const TaLibIndicatorPlot &study, int i)
{
    return static_cast<PlotCurve *>(study.curves().value(i));
}

// Bars whose closes are no whole numbers and wander up and down, so that sums in another
// order, or averages started elsewhere, round differently.
TACandles wanderingBars(int count)
{
    TACandles bars;
    double close = 100.0;
    for (int i = 0; i < count; ++i) {
        // Each bar opens at the close before it, so the series has no gaps. The first bar opens at
        // 100 and closes at 100 + 0 + 0.45 + 0.01 = 100.46, which with the margins below gives a
        // high of 100.76 and a low of 99.8.
        const double open = close;
        close = open + std::sin(i * 0.37) * 0.9 + std::cos(i * 1.3) * 0.45 + 0.01;
        bars.append(TACandle{open, std::max(open, close) + 0.3, std::min(open, close) - 0.2, close, 1000.0 + i, 0.0,
                             1.6e12 + i * 60000.0});
    }
    return bars;
}

// The first difference between what the study shows and TA-Lib run over all of `bars` from
// the given price source; empty when every output is the same to the last bit.
QString differenceFromAFullRun(const TaLibIndicatorPlot &study, const QVariantList &parameters, int source,
                               const TACandles &bars)
{
    // A fresh function has no state from earlier ticks, which makes it the reference for whatever
    // the study carried on. The position in the parameter list is the index of the optional input.
    TAFunction full(study.funcInfo());
    for (int i = 0; i < parameters.size(); ++i)
        full.setOptInput(i, parameters.at(i));
    // The function is bound to this buffer by pointer, so it has to be a named variable that lives
    // until exec() has returned.
    const QVector<double> input = appliedPriceSeries(bars, Orvane::AppliedPrice(source));
    full.setInputReal(0, input);
    if (!full.exec())
        return QStringLiteral("the full run failed");
    for (int i = 0; i < full.outputCount(); ++i) {
        const QVector<double> &values = full.output(i).first;
        QwtPlotCurve *line = curve(study, i);
        // Comparing the lengths first keeps sample(k) below inside the curve's data.
        if (int(line->dataSize()) != full.outNbElement())
            return QStringLiteral("output %1: %2 values instead of %3").arg(i).arg(line->dataSize()).arg(full.outNbElement());
        for (int k = 0; k < full.outNbElement(); ++k) {
            const QPointF point = line->sample(size_t(k));
            const double expected = values.at(k);
            const double shown = point.y();
            // Comparing the bytes catches a difference in the last bit and does not treat 0.0 and
            // -0.0 as equal, as == would. The position must be the plain bar index, so this helper
            // suits only studies without a bars offset. The message prints 17 significant digits
            // because fewer could show two different doubles as the same number.
            if (point.x() != double(full.outBegIdx() + k) || std::memcmp(&expected, &shown, sizeof(double)) != 0)
                return QStringLiteral("output %1, bar %2: %3 instead of %4")
                    .arg(i)
                    .arg(full.outBegIdx() + k)
                    .arg(shown, 0, 'g', 17)
                    .arg(expected, 0, 'g', 17);
        }
    }
    return QString();
}

// A live price inside the last bar, or at every sixth tick a new bar, as a feed brings them.
void liveTick(TACandles &bars, int tick)
{
    // The bars must not be empty, since the last one is read in either case.
    const int last = bars.size() - 1;
    // The new bar starts flat at the last close, one minute later. Counting from 1, the ticks 6,
    // 12, 18 and 24 add a bar and the ones between change the last bar.
    if (tick % 6 == 0) {
        const double close = bars.close.at(last);
        bars.append(TACandle{close, close + 0.05, close - 0.05, close, 1.0, 0.0, bars.timestamp.at(last) + 60000.0});
        return;
    }
    // Measured from the bar's open and not from its last close, so the price stays within 0.7 of
    // the open however many ticks arrive.
    const double close = bars.open.at(last) + std::sin(tick * 2.1) * 0.7;
    bars.close[last] = close;
    // High and low can only widen, as in a real bar: a price that returns does not take back an
    // extreme already reached.
    bars.high[last] = std::max(bars.high.at(last), close);
    bars.low[last] = std::min(bars.low.at(last), close);
}

// The cast holds for candlestick studies, whose extra plot items are markers. The study keeps
// ownership through its shared pointers, so fetch the list again after a recalculation instead of
// keeping the old one.
QList<QwtPlotMarker *> markers(const TaLibIndicatorPlot &study)
{
    QList<QwtPlotMarker *> result;
    for (const QSharedPointer<QwtPlotItem> &item : study.indicatorPlotItems())
        result << static_cast<QwtPlotMarker *>(item.data());
    return result;
}

} // namespace

class TestTaLibIndicatorPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pointsStandAtTheirBars_data();
    void pointsStandAtTheirBars();
    void defaultPensAndTitles();
    void givenPensAndCurveStyles();
    void engulfingMarkers();
    void priceSourceFeedsTheInput_data();
    void priceSourceFeedsTheInput();
    void valueAxisRange_data();
    void valueAxisRange();
    void failedRunClearsTheCurves();
    void unknownFunction();
    void attributesRefreshFromThePane();
    void attributesFromAChartFile();
    void editOpensTheDialogOnTheAdoptedAttributes();
    void digitsFollowTheValues_data();
    void digitsFollowTheValues();
    void liveTicksMatchAFullRun_data();
    void liveTicksMatchAFullRun();
    void liveTickAfterAnotherPriceSource();
};

// The fixture has 100 bars. SMA 30 starts at bar 29 and gives 71 points; an offset moves the first
// x to 34 or 26 and leaves the number of points alone. RSI 14 starts at bar 14 and gives 86.
void TestTaLibIndicatorPlot::pointsStandAtTheirBars_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("firstX");

    QTest::newRow("SMA 30") << "SMA" << 30 << 0 << 71 << 29;
    QTest::newRow("SMA 30 offset 5") << "SMA" << 30 << 5 << 71 << 34;
    QTest::newRow("SMA 30 offset -3") << "SMA" << 30 << -3 << 71 << 26;
    QTest::newRow("RSI 14") << "RSI" << 14 << 0 << 86 << 14;
}

void TestTaLibIndicatorPlot::pointsStandAtTheirBars()
{
    QFETCH(QString, function);
    QFETCH(int, period);
    QFETCH(int, offset);
    QFETCH(int, points);
    QFETCH(int, firstX);

    auto *attributes = attributesWith({{0, double(period)}});
    attributes->setBarsOffset(offset);
    const TACandles bars = talibtest::engulfingBars();
    Pane study = pane(function, attributes, bars);
    QwtPlotCurve *line = curve(*study, 0);
    QCOMPARE(int(line->dataSize()), points);
    QCOMPARE(line->sample(0).x(), double(firstX));
    // With a positive offset the last point lies beyond the last bar, at 104 for an offset of 5.
    // Points are not cut off there.
    QCOMPARE(line->sample(line->dataSize() - 1).x(), double(99 + offset));
    if (function == QLatin1String("SMA")) {
        double sum = 0.0;
        // The last value averages the bars 70 to 99 in all SMA rows, because the offset moves a
        // point sideways without changing what it was calculated from.
        for (int i = 70; i < 100; ++i)
            sum += bars.close.at(i);
        QVERIFY(std::abs(line->sample(line->dataSize() - 1).y() - sum / 30.0) < 1e-9);
    }

    // A second calculation over the same bars keeps the points where they are.
    study->setSamples(talibtest::engulfingBars());
    study->updateAll();
    // The curve fetched before the second calculation is used again, so the pane must refill its
    // curves and not replace them. An offset applied on top of the earlier one would show here as
    // 39 instead of 34.
    QCOMPARE(int(line->dataSize()), points);
    QCOMPARE(line->sample(0).x(), double(firstX));
}

void TestTaLibIndicatorPlot::defaultPensAndTitles()
{
    Pane sma = pane(QStringLiteral("SMA"), attributesWith({{0, 30.0}}));
    // No pens were given, so the pane falls back to its own colour for the first output, two units
    // wide.
    QCOMPARE(curve(*sma, 0)->pen().color(), QColor(QStringLiteral("#0094FF")));
    QCOMPARE(curve(*sma, 0)->pen().widthF(), 2.0);
    QCOMPARE(curve(*sma, 0)->pen().capStyle(), Qt::SquareCap);
    QCOMPARE(sma->title(), QStringLiteral("SMA (30)"));
    // The curve of a study with a single output carries the study's title. With several outputs,
    // as for MACD below, each curve is named after its output without the leading "out".
    QCOMPARE(curve(*sma, 0)->title().text(), sma->title());
    QCOMPARE(sma->indicatorType(), QStringLiteral("talib"));

    Pane macd = pane(QStringLiteral("MACD"), new cxta::IndicatorAttributes);
    QStringList titles;
    QStringList colors;
    for (int i = 0; i < 3; ++i) {
        titles << curve(*macd, i)->title().text();
        colors << curve(*macd, i)->pen().color().name(QColor::HexRgb).toUpper();
    }
    QCOMPARE(titles, (QStringList{"MACD", "MACDSignal", "MACDHist"}));
    QCOMPARE(colors, (QStringList{"#0094FF", "#FF6A00", "#FF006E"}));
    // Parameters missing from the attributes appear as 0 in the title, one for each optional
    // input. The title therefore does not tell which values the function ran with.
    QCOMPARE(macd->title(), QStringLiteral("MACD (0, 0, 0)"));
    QVERIFY(!macd->testFlag(IndicatorPlot::Overlay));
    QVERIFY(macd->testFlag(IndicatorPlot::FitValueAxis));
    // The histogram draws as sticks, the lines as lines.
    QCOMPARE(curve(*macd, 2)->style(), QwtPlotCurve::Sticks);
    QCOMPARE(curve(*macd, 0)->style(), QwtPlotCurve::Lines);
}

void TestTaLibIndicatorPlot::givenPensAndCurveStyles()
{
    auto *attributes = new cxta::IndicatorAttributes;
    // Only one pen for three outputs: the others get a default pen.
    attributes->setPens({QVariant::fromValue(QPen(QColor(Qt::magenta), 4.0, Qt::DashLine))});
    Pane bands = pane(QStringLiteral("BBANDS"), attributes);
    QCOMPARE(curve(*bands, 0)->pen().color(), QColor(Qt::magenta));
    QCOMPARE(curve(*bands, 0)->pen().widthF(), 4.0);
    // The fallback differs from having no pens at all: once a list is given, the outputs it does
    // not reach get a plain QPen, not the coloured pens seen for MACD.
    QCOMPARE(curve(*bands, 1)->pen(), QPen());
    QVERIFY(bands->testFlag(IndicatorPlot::Overlay));
    // An overlay does not fit the value axis to its own values, while MACD, which is no overlay,
    // does.
    QVERIFY(!bands->testFlag(IndicatorPlot::FitValueAxis));
}

void TestTaLibIndicatorPlot::engulfingMarkers()
{
    const TACandles bars = talibtest::engulfingBars();
    // Both passes expect the markers at the same bars: an offset moves the points of a curve but
    // not the markers of a pattern.
    for (int offset : {0, 7}) {
        auto *attributes = new cxta::IndicatorAttributes;
        attributes->setBarsOffset(offset);
        Pane study = pane(QStringLiteral("CDLENGULFING"), attributes, bars);
        QVERIFY(study->testFlag(IndicatorPlot::Candlestick));
        const QVector<int> &values = study->function()->output(0).second;
        const int begin = study->function()->outBegIdx();
        // The output list starts at the first calculated bar, so bar 40 is found at 40 - begin.
        // The sign gives the direction, 100 for a rising pattern and -100 for a falling one.
        QCOMPARE(values.at(40 - begin), 100);
        QCOMPARE(values.at(57 - begin), -100);

        QList<QwtPlotMarker *> found = markers(*study);
        QCOMPARE(found.size(), 2);
        // The order in which the pane lists its items is no part of what is tested, so the markers
        // are sorted by bar before they are checked one by one.
        std::sort(found.begin(), found.end(), [](QwtPlotMarker *a, QwtPlotMarker *b) { return a->xValue() < b->xValue(); });
        // A rising pattern gets an upward triangle at the bar's low, a falling one a downward
        // triangle at the bar's high, so the symbols stand at the outer ends of the candle.
        QCOMPARE(found.at(0)->value(), QPointF(40, bars.low.at(40)));
        QCOMPARE(found.at(0)->symbol()->style(), QwtSymbol::UTriangle);
        QCOMPARE(found.at(0)->symbol()->brush().color(), QColor(QStringLiteral("lime")));
        QCOMPARE(found.at(1)->value(), QPointF(57, bars.high.at(57)));
        QCOMPARE(found.at(1)->symbol()->style(), QwtSymbol::DTriangle);
        QCOMPARE(found.at(1)->symbol()->brush().color(), QColor(QStringLiteral("tomato")));
        QCOMPARE(found.at(1)->symbol()->size(), QSize(10, 10));

        // Recalculating over bars without the pattern leaves no marker behind.
        TACandles plain;
        for (int i = 0; i < 100; ++i)
            plain.append(talibtest::climbingBar(i));
        study->setSamples(plain);
        study->updateAll();
        QVERIFY(markers(*study).isEmpty());
    }
}

// The digits of weights read open, high, low, close from the left, with missing leading digits as
// 0. Weighted is 112: high and low once, the close twice, divided by 4. Median is 110, high plus
// low divided by 2.
void TestTaLibIndicatorPlot::priceSourceFeedsTheInput_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("weights"); // open, high, low, close as decimal digits

    QTest::newRow("close") << 0 << 1;
    QTest::newRow("open") << 1 << 1000;
    QTest::newRow("high") << 2 << 100;
    QTest::newRow("low") << 3 << 10;
    QTest::newRow("median") << 4 << 110;
    QTest::newRow("typical") << 5 << 111;
    QTest::newRow("weighted") << 6 << 112;
}

void TestTaLibIndicatorPlot::priceSourceFeedsTheInput()
{
    QFETCH(int, source);
    QFETCH(int, weights);

    auto *attributes = attributesWith({{0, 2.0}});
    attributes->setPriceSource(source);
    const TACandles bars = talibtest::engulfingBars();
    Pane study = pane(QStringLiteral("SMA"), attributes, bars);
    // For 112 this gives 0, 1, 1 and 2. The sum of the digits is the divisor in the lambda below,
    // so the weights need no scaling of their own.
    const int wo = weights / 1000, wh = weights / 100 % 10, wl = weights / 10 % 10, wc = weights % 10;
    const auto price = [&](int i) {
        return (wo * bars.open.at(i) + wh * bars.high.at(i) + wl * bars.low.at(i) + wc * bars.close.at(i))
            / double(wo + wh + wl + wc);
    };
    QwtPlotCurve *line = curve(*study, 0);
    // With a period of 2 the first point belongs to bar 1, so bar i is sample i - 1 and averages
    // the prices of the bars i - 1 and i. The bars checked are the first with a result, one in the
    // middle and the last.
    for (int i : {1, 40, 99})
        QVERIFY2(std::abs(line->sample(size_t(i - 1)).y() - (price(i - 1) + price(i)) / 2.0) < 1e-9,
                 qPrintable(QString::number(i)));
}

// One given limit is enough to fix the axis, and the other then counts as 0. Text that is no
// number also counts as 0, so "abc" with "-5" gives -5 to 0. With both empty the axis is
// automatic, and an overlay ignores the limits altogether.
void TestTaLibIndicatorPlot::valueAxisRange_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("yMax");
    QTest::addColumn<QString>("yMin");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");

    QTest::newRow("max alone") << "RSI" << "100" << "" << true << 0.0 << 100.0;
    QTest::newRow("both") << "RSI" << "80" << "20" << true << 20.0 << 80.0;
    QTest::newRow("text reads 0") << "RSI" << "abc" << "-5" << true << -5.0 << 0.0;
    QTest::newRow("automatic") << "RSI" << "" << "" << false << 0.0 << 0.0;
    QTest::newRow("overlay ignores") << "SMA" << "100" << "" << false << 0.0 << 0.0;
}

void TestTaLibIndicatorPlot::valueAxisRange()
{
    QFETCH(QString, function);
    QFETCH(QString, yMax);
    QFETCH(QString, yMin);
    QFETCH(bool, fixed);
    QFETCH(double, lower);
    QFETCH(double, upper);

    auto *attributes = new cxta::IndicatorAttributes;
    attributes->setYMax(yMax);
    attributes->setYMin(yMin);
    // No samples and no calculation are needed, since the constructor already applies the limits
    // to the axis.
    TaLibIndicatorPlot study(function, attributes);
    QCOMPARE(study.testFlag(IndicatorPlot::FitValueAxis), !fixed && !study.testFlag(IndicatorPlot::Overlay));
    // In the rows without fixed limits, lower and upper are mere fillers and must not be compared.
    if (!fixed)
        return;
    QVERIFY(!study.autoScale());
    QCOMPARE(study.axisScaleDiv(QwtPlot::yRight).lowerBound(), lower);
    QCOMPARE(study.axisScaleDiv(QwtPlot::yRight).upperBound(), upper);
}

void TestTaLibIndicatorPlot::failedRunClearsTheCurves()
{
    Pane study = pane(QStringLiteral("SMA"), attributesWith({{0, 10.0}}));
    // The first average over 10 bars stands at bar 9, which leaves 91 of the 100.
    QCOMPARE(int(curve(*study, 0)->dataSize()), 91);
    QVERIFY(!study->lastRunFailed());

    // Has to come before the run that prints the warning. Qt Test also fails the test if the
    // message does not appear, so this checks the text as well.
    QTest::ignoreMessage(QtWarningMsg, "A parameter is out of range (TA_BAD_PARAM)");
    study->setAttributes(attributesWith({{0, 1.0}}));
    study->updateAll();
    QVERIFY(study->lastRunFailed());
    // The 91 points of the good run must go, or the pane would go on showing values that do not
    // belong to its present parameters.
    QCOMPARE(int(curve(*study, 0)->dataSize()), 0);

    // Fewer bars than the period: TA-Lib succeeds with nothing to draw.
    study->setAttributes(attributesWith({{0, 30.0}}));
    study->setSamples(talibtest::engulfingBars(20));
    study->updateAll();
    // Too few bars is a normal state and no failure, although the curve is just as empty as after
    // a refused run. Code that wants to tell the two apart has to ask lastRunFailed().
    QVERIFY(!study->lastRunFailed());
    QCOMPARE(int(curve(*study, 0)->dataSize()), 0);
}

void TestTaLibIndicatorPlot::unknownFunction()
{
    // The QPointer turns null when the object is deleted, which allows the check after the inner
    // block has destroyed the pane.
    QPointer<cxta::IndicatorAttributes> attributes = new cxta::IndicatorAttributes;
    {
        TaLibIndicatorPlot study(QStringLiteral("NOSUCH"), attributes);
        QVERIFY(!study.isEnabled());
        QCOMPARE(study.indicatorName(), QStringLiteral("NOSUCH"));
        QCOMPARE(study.indicatorType(), QStringLiteral("talib"));
        QVERIFY(study.curves().isEmpty());
        study.setSamples(talibtest::engulfingBars());
        QVERIFY(study.updateAll());
        // A pane without a function does not adopt new attributes, and attributes() stays null.
        // Giving the object the study as its parent makes sure it is deleted all the same.
        study.setAttributes(new cxta::IndicatorAttributes(&study));
        QVERIFY(!study.attributes());
    }
    // Kept by the pane so it does not leak, and gone with it.
    QVERIFY(!attributes);
}

void TestTaLibIndicatorPlot::attributesRefreshFromThePane()
{
    auto *attributes = attributesWith({{0, 12.0}});
    attributes->setBarsOffset(2);
    Pane study = pane(QStringLiteral("EMA"), attributes);
    // Adoption means the pane becomes the parent, so attributes that were made without one are
    // deleted together with it.
    QCOMPARE(attributes->parent(), study.get());

    // Another object replaces the adopted one, which goes later.
    QPointer<cxta::IndicatorAttributes> old = attributes;
    auto *next = attributesWith({{0, 20.0}});
    study->setAttributes(next);
    // The replaced object is deleted through deleteLater(), which needs an event loop. None is
    // running here, so the deferred deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);

    cxta::IndicatorAttributes *current = study->attributes();
    QCOMPARE(current, next);
    // No pens were set on this object; attributes() has filled in the one the pane draws with.
    // Whoever reads the attributes thus gets what is shown and not just what was once given.
    QCOMPARE(current->pens().size(), 1);
    QCOMPARE(current->pens().first().value<QPen>().color(), QColor(QStringLiteral("#0094FF")));
    QCOMPARE(current->parameters().value(QStringLiteral("0")).toDouble(), 20.0);
    // The offset of 2 belonged to the replaced object. Nothing is carried over from it, so the new
    // object's own 0 holds.
    QCOMPARE(current->barsOffset(), 0);
    QCOMPARE(study->title(), QStringLiteral("EMA (20)"));
}

void TestTaLibIndicatorPlot::attributesFromAChartFile()
{
    QSettings settings(QFINDTESTDATA("data/talibstudy.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("indicators"));
    // The keys are read relative to the open group, so this has to stand between beginGroup() and
    // endGroup().
    const QVector<StoredStudy> stored = readStoredStudies(settings);
    settings.endGroup();
    QCOMPARE(stored.size(), 1);

    // The result has no parent and belongs to the caller until the pane further down adopts it.
    auto *attributes = cxta::IndicatorAttributes::fromStoredStudy(stored.first());
    QVERIFY(!attributes->parent());
    const cxta::IndicatorParameters parameters = attributes->parameters();
    QCOMPARE(parameters.size(), 2);
    QCOMPARE(parameters.at(0).first, QStringLiteral("0"));
    // The stored keys are kept with their gap: "2" does not move up to take the place of the
    // missing "1", because the key is the index of the optional input.
    QCOMPARE(parameters.at(1).first, QStringLiteral("2"));
    QCOMPARE(attributes->pens().size(), 2);
    QCOMPARE(attributes->pens().at(0).value<QPen>().width(), 2);
    QCOMPARE(attributes->pens().at(1).value<QPen>().width(), 3);
    // A colour channel is stored as an integer, so an opacity of one half does not come back as
    // exactly 0.5.
    QVERIFY(std::abs(attributes->pens().at(1).value<QPen>().color().alphaF() - 0.5) < 0.01);
    QCOMPARE(attributes->yMax(), QStringLiteral("100"));
    QVERIFY(attributes->yMin().isEmpty());
    // The attributes keep the stored number as it is, even though the pane cannot use it; the
    // fallback happens when the pane applies them.
    QCOMPARE(attributes->priceSource(), 7);

    Pane study = pane(QStringLiteral("RSI"), attributes);
    // A price source outside 0..6 leaves the closes in place.
    QCOMPARE(int(study->priceSource()), 0);
    // The file gives a maximum of 100 and no minimum, so the lower end becomes 0.
    QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).lowerBound(), 0.0);
    QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).upperBound(), 100.0);
    QCOMPARE(study->title(), QStringLiteral("RSI (10)"));
    // RSI over 10 needs ten changes, so its first value stands at bar 10 and 90 of the 100 bars
    // have one. The stored parameter "2" has no effect, since RSI has a single optional input.
    QCOMPARE(int(curve(*study, 0)->dataSize()), 90);
    QCOMPARE(curve(*study, 0)->pen().color(), QColor(QStringLiteral("#112233")));
}

// Empty text and "-1" both leave the number of decimals to the values. "0" is a real choice and
// means whole numbers, so it must not be treated as if nothing had been given.
void TestTaLibIndicatorPlot::digitsFollowTheValues_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("expected"); // -1: enough for the values, whatever number that is

    QTest::newRow("ATR, no digits given") << "ATR" << QString() << -1;
    QTest::newRow("MACD, no digits given") << "MACD" << QString() << -1;
    QTest::newRow("RSI, no digits given") << "RSI" << QString() << -1;
    QTest::newRow("ATR, automatic from a chart file") << "ATR" << QStringLiteral("-1") << -1;
    QTest::newRow("ATR, one decimal given") << "ATR" << QStringLiteral("1") << 1;
    QTest::newRow("ATR, none given") << "ATR" << QStringLiteral("0") << 0;
}

// The data tip and the value axis' tags show a study's values with its display digits: without
// digits of its own a study takes enough decimals for its values (four significant digits),
// so an ATR of 2.41 never reads 2; digits the user gave hold.
void TestTaLibIndicatorPlot::digitsFollowTheValues()
{
    QFETCH(QString, function);
    QFETCH(QString, digits);
    QFETCH(int, expected);

    auto *attributes = new cxta::IndicatorAttributes;
    attributes->setDisplayDigits(digits);
    Pane study = pane(function, attributes);
    QCOMPARE(study->digitsFollowValues(), expected < 0);
    // The last bar is asked for because it lies past the start of all three functions, so each of
    // their outputs has a value there.
    const QVector<DataTipItem> tips = study->dataTipItems(99);
    QVERIFY(!tips.isEmpty());
    const auto *scaleDraw = dynamic_cast<const ScaleDraw *>(study->axisScaleDraw(QwtPlot::yRight));
    QVERIFY(scaleDraw);
    for (const DataTipItem &tip : tips) {
        QVERIFY(tip.isValueSet());
        const double value = tip.value();
        const QString tipText = formatNumber(QLocale(), value, tip.digits());
        const QString tagText = scaleDraw->label(value).text();
        // With digits from the user only the number of decimals and the agreement of tip and tag
        // are checked. Nearness cannot be asked for: with 0 decimals a value may be off by as much
        // as 0.5.
        if (expected >= 0) {
            QCOMPARE(tip.digits(), expected);
            QCOMPARE(tagText, tipText);
            continue;
        }
        // Four significant digits of the largest value, so the value read back is that near.
        const double tolerance = std::max(std::abs(value), 1.0) * 1e-3;
        // For a value of 2.41 the text may be off by 0.00241. Below 1 the allowance stays at
        // 0.001, because a line close to zero, as MACD can have, shares its decimals with the
        // larger values of the study.
        QVERIFY2(std::abs(QLocale().toDouble(tipText) - value) <= tolerance,
                 qPrintable(QStringLiteral("%1 shows %2 in the tip").arg(value).arg(tipText)));
        QCOMPARE(tagText, tipText);
        // The upper limit keeps the automatic choice from passing the nearness check simply by
        // showing a long row of decimals.
        QVERIFY(tip.digits() <= 5);
    }
}

// "Edit" on a study: the dialog shows the pane's own attributes with Apply and Close, and Apply
// re-applies them to the pane while the dialog stays open.
void TestTaLibIndicatorPlot::editOpensTheDialogOnTheAdoptedAttributes()
{
    // Declared before the study, so it is destroyed after it. The dialog is a child of this window
    // and not of the study.
    QWidget window;
    Pane study = pane(QStringLiteral("RSI"), attributesWith({{0, 14.0}}));
    QVERIFY(study->editAttributes(&window));
    auto *dialog = window.findChild<IndicatorParameterDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->buttonMode(), 1);
    // Column 1 of the model holds the value of an optional input, and the row is its index.
    QCOMPARE(dialog->optInputModel()->index(0, 1).data().toInt(), 14);

    // Changes the model only. The pane takes the value over when Apply is clicked.
    dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 21.0);
    dialog->buttonBox()->button(QDialogButtonBox::Apply)->click();
    QVERIFY(dialog->isVisible());
    QCOMPARE(study->title(), QStringLiteral("RSI (21)"));
    // Apply changes the title at once, but the points follow with the next calculation: 100 bars
    // less 21 gives 79.
    study->updateAll();
    QCOMPARE(int(curve(*study, 0)->dataSize()), 79);
    // The dialog deletes itself on closing, so the pointer must not be used after this.
    dialog->close();

    // A study whose function is unknown has nothing to edit.
    TaLibIndicatorPlot unknown(QStringLiteral("NOSUCH"), nullptr);
    QVERIFY(!unknown.editAttributes(&window));
}

// The position in a parameter list is the index of the optional input; source 5 is the typical
// price. The rows mix short and long periods, running sums, recursive averages and several
// outputs, and one MACD has its fast period longer than the slow one.
void TestTaLibIndicatorPlot::liveTicksMatchAFullRun_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<int>("source");

    QTest::newRow("SMA 50") << "SMA" << QVariantList{50} << 0;
    QTest::newRow("SMA 2") << "SMA" << QVariantList{2} << 0;
    QTest::newRow("SMA 7 typical") << "SMA" << QVariantList{7} << 5;
    QTest::newRow("RSI 14") << "RSI" << QVariantList{14} << 0;
    QTest::newRow("RSI 2") << "RSI" << QVariantList{2} << 0;
    QTest::newRow("MACD 12 26 9") << "MACD" << QVariantList{12, 26, 9} << 0;
    QTest::newRow("MACD slow given first") << "MACD" << QVariantList{26, 12, 9} << 0;
    QTest::newRow("MACD signal 2") << "MACD" << QVariantList{3, 5, 2} << 0;
    QTest::newRow("EMA 10") << "EMA" << QVariantList{10} << 0;
    QTest::newRow("STDDEV 20") << "STDDEV" << QVariantList{20, 2.0} << 0;
}

void TestTaLibIndicatorPlot::liveTicksMatchAFullRun()
{
    QFETCH(QString, function);
    QFETCH(QVariantList, parameters);
    QFETCH(int, source);

    auto *attributes = new cxta::IndicatorAttributes;
    cxta::IndicatorParameters given;
    for (int i = 0; i < parameters.size(); ++i)
        given.append(QString::number(i), parameters.at(i));
    attributes->setParameters(given);
    attributes->setPriceSource(source);
    // 400 bars are far more than the longest start-up of any row, so plenty of values have been
    // carried along before the first tick.
    TACandles bars = wanderingBars(400);
    Pane study = pane(function, attributes, bars);
    // Checked before the first tick, so that a difference found later comes from updateLastBar()
    // and not from the calculation it started with.
    QCOMPARE(differenceFromAFullRun(*study, parameters, source, bars), QString());

    // 24 ticks contain four new bars and twenty changes inside a bar. Comparing after each of them
    // names the first tick that goes wrong, before later ones cover it up.
    for (int tick = 1; tick <= 24; ++tick) {
        liveTick(bars, tick);
        study->updateLastBar(bars);
        const QString difference = differenceFromAFullRun(*study, parameters, source, bars);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("tick %1: %2").arg(tick).arg(difference)));
    }
}

void TestTaLibIndicatorPlot::liveTickAfterAnotherPriceSource()
{
    // What the ticks before carried on was made from the closes; the typical price is another
    // series from the first bar on.
    TACandles bars = wanderingBars(200);
    Pane study = pane(QStringLiteral("SMA"), attributesWith({{0, 5.0}}), bars);
    // These ticks stay inside the last bar and let the study build up whatever it carries from
    // tick to tick, which the change of source must then make worthless.
    for (int tick = 1; tick <= 3; ++tick) {
        liveTick(bars, tick);
        study->updateLastBar(bars);
    }
    // No updateAll() follows. The next updateLastBar() has to notice the new source by itself and
    // recalculate from the first bar, or old closes would be mixed with typical prices.
    study->setPriceSource(Orvane::PriceTypical);
    liveTick(bars, 4);
    study->updateLastBar(bars);
    QCOMPARE(differenceFromAFullRun(*study, {5}, Orvane::PriceTypical, bars), QString());
}

// The panes and the dialog are widgets, so this test needs a full application object, unlike one
// that runs functions alone.
QTEST_MAIN(TestTaLibIndicatorPlot)
#include "tst_talibindicatorplot.moc"
