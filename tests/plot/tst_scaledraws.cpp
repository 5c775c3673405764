/*
 * Checks the time and price axes of the chart panes: the texts they write, the tags and highlights
 * they paint, and the helpers that format numbers and pick text colours. Text tests set up a scale
 * draw on small bar series and compare label() with a literal; CacheProbe reads the library's
 * cached label instead, where refreshing is the point. Painting tests place the axis at fixed
 * pixels, render it into a white image and measure runs of a pure colour in one row or column. The
 * last test feeds resize events to a rescaler that only records its calls. Expected texts depend
 * on the C locale, which is installed before the first test and replaced after the last.
 */
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QSharedPointer>
#include <QTimeZone>
#include <QVector>
#include <QtTest/QTest>

#include <limits>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "marketdata/barseries.h"
#include "plot/candleplot.h"
#include "plot/contrasttextcolor.h"
#include "plot/numberformat.h"
#include "plot/qtachartplot.h"
#include "plot/quotescaledraw.h"
#include "plot/qwtplotrescalerex.h"
#include "plot/scaledraw.h"
#include "plot/timescaledraw.h"

using cxdata::marketdata::DataIntervalType;

namespace {

// Stands between the number and its K or M suffix in the labels that valueLabel() expects; an
// ordinary space there would fail the comparison.
const QChar ThinSpace(0x2009);

// Months and days count from 1. The time is built in UTC, so the result doesn't depend on the zone
// of the machine that runs the tests.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Hourly bars from 8 Jan 2018 00:00 UTC.
QSharedPointer<TACandles> hourlyBars(int count)
{
    // The price rises by 1 with each bar, and bar i lies exactly i hours after the first, so a bar
    // index reads directly as an hour in the expected labels.
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 100.0 + i;
        // The index is widened before the multiplication: as a 32-bit int, i * 3600000 would
        // overflow from i = 597 on. The sum is far below 2^53, so the double holds it exactly.
        bar.timestamp = double(utcMs(2018, 1, 8, 0, 0) + qint64(i) * 3600000);
        bars->append(bar);
    }
    return bars;
}

// One bar at the time (milliseconds since the epoch).
QSharedPointer<TACandles> barAt(double time)
{
    // The time comes in as a double, not a qint64, so that farAwayAxisValues() can store
    // infinities, NaN and values beyond 64 bits in a bar.
    auto bars = QSharedPointer<TACandles>::create();
    TACandle bar;
    bar.open = bar.high = bar.low = bar.close = 100.0;
    bar.timestamp = time;
    bars->append(bar);
    return bars;
}

// Exposes the library's label cache, which is what the axis actually paints from.
template<typename Draw>
struct CacheProbe : Draw
{
    using Draw::Draw;
    // tickLabel() asks label() only for a value it has not cached yet and then keeps the text. A
    // second call with the same value therefore returns the old text unless the cache was
    // invalidated in between, which is what the refresh tests look for.
    QString cachedLabel(double value) const { return Draw::tickLabel(QFont(), value).text(); }
};

// Vertical runs of one colour in a pixel column: (first row, length) each.
QVector<QPair<int, int>> runsInColumn(const QImage &image, int x, QRgb color)
{
    // A run is open while start is not negative. The colour must match exactly, so blended edge
    // pixels end a run, and glyphs drawn over a box can split it into several.
    QVector<QPair<int, int>> runs;
    int start = -1;
    // Goes one row past the image so that a run touching the bottom edge is closed too. With
    // height 3 and rows 1 and 2 matching, the pass at y = 3 counts as a miss and stores (1, 2).
    for (int y = 0; y <= image.height(); ++y) {
        // The bounds test has to come first: it keeps pixel() from being called for the extra row.
        const bool hit = y < image.height() && image.pixel(x, y) == color;
        if (hit && start < 0)
            start = y;
        if (!hit && start >= 0) {
            runs.append(qMakePair(start, y - start));
            start = -1;
        }
    }
    return runs;
}

// The same scan along a pixel row: each pair is (first column, length), and the extra pass at x =
// width closes a run that reaches the right edge.
QVector<QPair<int, int>> runsInRow(const QImage &image, int y, QRgb color)
{
    QVector<QPair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool hit = x < image.width() && image.pixel(x, y) == color;
        if (hit && start < 0)
            start = x;
        if (!hit && start >= 0) {
            runs.append(qMakePair(start, x - start));
            start = -1;
        }
    }
    return runs;
}

// A right value axis at x 20, from y 40 (100) down to y 340 (0).
constexpr int AxisX = 20;
constexpr int AxisTop = 40;
// Gives 3 pixels per unit for the scale 0 to 100: value v lies at y = 40 + 300 * (1 - v / 100), so
// 25 is at 265 and 50 at 190. The tag tests compute their expected rows this way.
constexpr int AxisLength = 300;

// Right alignment puts labels and tags to the right of the axis line, which is why the tests look
// for boxes at AxisX + 2.
void placeValueAxis(ScaleDraw &draw)
{
    draw.setAlignment(QwtScaleDraw::RightScale);
    draw.move(AxisX, AxisTop);
    draw.setLength(AxisLength);
    // At most five major steps and no minor ones: ticks at 0, 20, 40, 60, 80 and 100.
    draw.setScaleDiv(QwtLinearScaleEngine().divideScale(0.0, 100.0, 5, 0));
}

// Paints the draw on its own, without a plot or a widget, in the painter's default font. The tests
// measure their expected text sizes with a default QFont to match.
QImage paint(const QwtScaleDraw &draw, const QSize &size)
{
    // A format without alpha makes pixel() report full opacity, so its result compares directly
    // with qRgb(). The white fill keeps untouched pixels from matching a tag colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw.draw(&painter, QPalette());
    // Ends painting before the image is handed back, so that no painter is active on it any more.
    painter.end();
    return image;
}

// A curve of the kind the panes draw their lines with, as far as the value axis sees it.
class TaggedCurve : public QwtPlotCurve
{
public:
    // The value axis tells the curves it tags by this number. curveTags() also attaches a plain
    // QwtPlotCurve, which reports the library's own rtti, and expects no tag for it.
    int rtti() const override { return 1102; }
};

// Records what the library's rescaler is asked to do.
class RecordingRescaler : public QwtPlotRescalerEx
{
public:
    using QwtPlotRescalerEx::QwtPlotRescalerEx;
    // Mutable because rescale() is const in the base class and still has to record. Each entry is
    // (old size, new size) in call order.
    mutable QVector<QPair<QSize, QSize>> calls;

protected:
    // Doesn't call the base class, so no axis is changed and the only effect of a resize is the
    // recorded pair.
    void rescale(const QSize &oldSize, const QSize &newSize) const override
    {
        calls.append(qMakePair(oldSize, newSize));
    }
};

} // namespace

// QtTest runs the private slots as tests in the order of their declaration. A slot with a partner
// named *_data runs once for each row of that table, and initTestCase() and cleanupTestCase()
// frame the whole run. A new table needs exactly that name to be found.
class tst_scaledraws : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void formatNumber_data();
    void formatNumber();
    void contrastTextColor_data();
    void contrastTextColor();

    void timeLabel_data();
    void timeLabel();
    void noTimesWithoutBars_data();
    void noTimesWithoutBars();
    void timeLabelsSpacedWhenTheBarsCome();
    void barIndexLabel_data();
    void barIndexLabel();
    void farAwayAxisValues_data();
    void farAwayAxisValues();
    void timeLabelsFollowSettings();
    void timeCursorHighlight_data();
    void timeCursorHighlight();

    void valueLabel_data();
    void valueLabel();
    void priceLabel_data();
    void priceLabel();
    void tickLabelsNeverRepeat_data();
    void tickLabelsNeverRepeat();
    void digitsRefreshLabels();
    void lastPriceTag();
    void priceTags_data();
    void priceTags();
    void cursorTag();
    void curveTags();

    void rescalerChainsSizes();
};

void tst_scaledraws::initTestCase()
{
    // Must happen before any scale draw or QLocale() is created. The literals expect English month
    // names, a decimal point and no group separators, as in "12345.6".
    QLocale::setDefault(QLocale::c());
}

void tst_scaledraws::cleanupTestCase()
{
    QLocale::setDefault(QLocale::system());
}

// Negative digits mean automatic decimals, chosen by magnitude: four below 10, two from 10 up to
// and including 1000, one above. So 10.0 gives "10.00", 1000.0 gives "1000.00" and -1000.5 gives
// "-1000.5". The rows at 10 and 1000 pin which side each limit belongs to.
void tst_scaledraws::formatNumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fixed") << "C" << 1.23456 << 3 << "1.235";
    QTest::newRow("no decimals") << "C" << 7.4 << 0 << "7";
    QTest::newRow("auto below 10") << "C" << 1.23456 << -1 << "1.2346";
    QTest::newRow("auto negative below 10") << "C" << -9.5 << -1 << "-9.5000";
    QTest::newRow("auto at 10") << "C" << 10.0 << -1 << "10.00";
    QTest::newRow("auto middle") << "C" << 123.456 << -1 << "123.46";
    QTest::newRow("auto at 1000") << "C" << 1000.0 << -1 << "1000.00";
    QTest::newRow("auto above 1000") << "C" << 12345.6 << -1 << "12345.6";
    QTest::newRow("auto large negative") << "C" << -1000.5 << -1 << "-1000.5";
    QTest::newRow("locale decimal comma") << "de_DE" << 1.23456 << -1 << "1,2346";
}

void tst_scaledraws::formatNumber()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);

    const QLocale loc(locale);
    // The leading :: is needed: inside this class the plain name finds the test slot, which hides
    // the free function.
    QCOMPARE(::formatNumber(loc, value, digits), expected);
    // With negative digits both entry points must agree, so the automatic rows check the second
    // function as well.
    if (digits < 0)
        QCOMPARE(formatNumberAutoDigits(loc, value), expected);
}

// The two greys pin the limit: 186 still takes white text, 187 takes black. Yellow is pure green
// plus full red, and that red is what moves it over the limit, so the channels have to count
// together and not just by the largest one.
void tst_scaledraws::contrastTextColor_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("grey 186 is not brighter than the limit") << QColor(186, 186, 186) << QColor(Qt::white);
    QTest::newRow("grey 187") << QColor(187, 187, 187) << QColor(Qt::black);
    QTest::newRow("yellow") << QColor(Qt::yellow) << QColor(Qt::black);
    QTest::newRow("pure green") << QColor(0, 255, 0) << QColor(Qt::white);
    QTest::newRow("blue") << QColor(Qt::blue) << QColor(Qt::white);
}

void tst_scaledraws::contrastTextColor()
{
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    QCOMPARE(::contrastTextColor(background), expected);
}

// The unit is the number behind DataIntervalType and the time spec is a Qt::TimeSpec, both carried
// as int. An empty zone means that setTimeZone() is not called for the row.
void tst_scaledraws::timeLabel_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("timeSpec");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("expected");

    const qint64 t = utcMs(2018, 1, 10, 14, 5, 9, 123);
    QTest::newRow("tick") << 0 << int(Qt::UTC) << QByteArray() << t << "14:05:09:123";
    QTest::newRow("second") << 1 << int(Qt::UTC) << QByteArray() << t << "14:05:09";
    QTest::newRow("minute") << 2 << int(Qt::UTC) << QByteArray() << t << "10 Jan 14:05";
    QTest::newRow("hour") << 3 << int(Qt::UTC) << QByteArray() << t << "10 Jan 14:05";
    QTest::newRow("day") << 4 << int(Qt::UTC) << QByteArray() << utcMs(2018, 1, 5, 0, 0) << "05 Jan 2018";
    // Weeks start on Monday, and 1 January 2018 was one. So week 1 begins that day, 10 January
    // falls in week 2, and 24 December, 51 weeks after the first Monday, opens week 52.
    QTest::newRow("week 2 of 2018") << 5 << int(Qt::UTC) << QByteArray() << t << "W02 2018";
    QTest::newRow("week 1 of 2018") << 5 << int(Qt::UTC) << QByteArray() << utcMs(2018, 1, 1, 0, 0) << "W01 2018";
    QTest::newRow("week 52 of 2018") << 5 << int(Qt::UTC) << QByteArray() << utcMs(2018, 12, 24, 0, 0) << "W52 2018";
    QTest::newRow("month") << 6 << int(Qt::UTC) << QByteArray() << t << "Jan 2018";
    // A quarter is named by its month, not by a quarter number.
    QTest::newRow("quarter") << 7 << int(Qt::UTC) << QByteArray() << utcMs(2018, 4, 1, 0, 0) << "Apr 2018";
    QTest::newRow("year") << 8 << int(Qt::UTC) << QByteArray() << t << "2018";
    // A unit without its own format falls back to the one used for minutes and hours.
    QTest::newRow("unit without a format") << 255 << int(Qt::UTC) << QByteArray() << t << "10 Jan 14:05";

    // The test runs with TZ=UTC, so local time and a zero offset read as UTC.
    QTest::newRow("local time") << 3 << int(Qt::LocalTime) << QByteArray() << t << "10 Jan 14:05";
    QTest::newRow("offset from UTC") << 3 << int(Qt::OffsetFromUTC) << QByteArray() << t << "10 Jan 14:05";

    // New York moves from EST to EDT at 2018-03-11 02:00 and back at 2018-11-04 02:00.
    const QByteArray ny("America/New_York");
    const int zone = int(Qt::TimeZone);
    // The change comes at 07:00 UTC: 06:30 UTC is still five hours ahead of New York and reads
    // 01:30.
    QTest::newRow("NY winter") << 3 << zone << ny << utcMs(2018, 3, 11, 6, 30) << "11 Mar 01:30";
    // An hour later the difference is four hours, so the label jumps to 03:30; no label can read
    // between 02:00 and 03:00 that day.
    QTest::newRow("NY spring forward") << 3 << zone << ny << utcMs(2018, 3, 11, 7, 30) << "11 Mar 03:30";
    // In autumn the change comes at 06:00 UTC. 05:30 minus four hours and 06:30 minus five hours
    // both read 01:30, so two hourly bars in a row share one label.
    QTest::newRow("NY summer") << 3 << zone << ny << utcMs(2018, 11, 4, 5, 30) << "4 Nov 01:30";
    QTest::newRow("NY fall back repeats the hour") << 3 << zone << ny << utcMs(2018, 11, 4, 6, 30) << "4 Nov 01:30";
    // 03:00 UTC is 22:00 of the evening before in New York, so the date must be taken after the
    // conversion.
    QTest::newRow("NY day before UTC midnight") << 4 << zone << ny << utcMs(2018, 1, 10, 3, 0) << "09 Jan 2018";
    // 8 January is the Monday that opens week 2 in UTC, but in New York it is still Sunday the
    // 7th, in week 1.
    QTest::newRow("NY week turns back") << 5 << zone << ny << utcMs(2018, 1, 8, 3, 0) << "W01 2018";
    QTest::newRow("NY minute") << 2 << zone << ny << utcMs(2018, 7, 2, 13, 45) << "2 Jul 09:45";
    QTest::newRow("invalid zone shows UTC") << 3 << zone << QByteArray("Nowhere/Atlantis") << t << "10 Jan 14:05";
}

void tst_scaledraws::timeLabel()
{
    QFETCH(int, unit);
    QFETCH(int, timeSpec);
    QFETCH(QByteArray, zone);
    QFETCH(qint64, time);
    QFETCH(QString, expected);

    TimeScaleDraw draw;
    // The cast also lets through 255, the row that tests the fallback format.
    draw.setIntervalType(DataIntervalType(unit));
    draw.setTimeSpec(timeSpec);
    if (!zone.isEmpty())
        draw.setTimeZone(QTimeZone(zone));
    // The single bar has index 0, so label(0.0) shows exactly its time, with no rounding or
    // extrapolation involved.
    draw.setCandles(barAt(double(time)));
    QCOMPARE(draw.label(0.0).text(), expected);
}

// Both states without bars are covered: a null series pointer and a series with no entries.
void tst_scaledraws::noTimesWithoutBars_data()
{
    QTest::addColumn<bool>("series");

    QTest::newRow("no series yet") << false;
    QTest::newRow("an empty series") << true;
}

// A pane without bars (a study before it follows the chart's series, a symbol between its
// old bars and its new ones, a symbol the feed does not know) wrote its bar indexes as times
// of 1 Jan 1970; its axis keeps the room of its labels, so nothing moves when the bars come.
void tst_scaledraws::noTimesWithoutBars()
{
    QFETCH(bool, series);

    // A time axis along the bottom from x 10 to x 410, bars 0 to 100, the pointer at bar 50.
    TimeScaleDraw draw;
    draw.setIntervalType(DataIntervalType::Minute);
    draw.setTimeSpec(Qt::UTC);
    draw.setAlignment(QwtScaleDraw::BottomScale);
    draw.setLabelAlignment(Qt::AlignRight | Qt::AlignBottom);
    draw.move(10, 5);
    draw.setLength(400);
    draw.setScaleDiv(QwtLinearScaleEngine().divideScale(0.0, 100.0, 10, 0));
    draw.setCursorValue(50.0);
    draw.setCursorBrush(QBrush(Qt::yellow));
    draw.setCandles(hourlyBars(5));
    const QFont font;
    // Measured while bars are present, as the reference: the extent must stay the same after the
    // labels have gone empty.
    const double withBars = draw.extent(font);
    // Proves that the highlight does show up in this row while there are bars; otherwise the empty
    // result at the end could have another cause. Row 8 lies three pixels below the axis line at y
    // 5.
    QVERIFY(!runsInRow(paint(draw, QSize(430, 60)), 8, qRgb(255, 255, 0)).isEmpty());

    draw.setCandles(series ? QSharedPointer<TACandles>::create() : QSharedPointer<TACandles>());
    // Covers an index before the first bar, indexes that had a bar a moment ago, and ones far past
    // them.
    for (const double x : {-1.0, 0.0, 1.0, 60.0, 100.0})
        QCOMPARE(draw.label(x).text(), QString());
    // NaN stands for "no time", since 0 would be a valid one: the start of 1970.
    QVERIFY(std::isnan(draw.timeAt(1.0)));
    QCOMPARE(draw.extent(font), withBars);
    // Nor is the time under the pointer highlighted.
    QVERIFY(runsInRow(paint(draw, QSize(430, 60)), 8, qRgb(255, 255, 0)).isEmpty());
}

// A chart is sized, and its time labels spaced, before its first bars arrive from the feed:
// without bars the labels are empty and have no width to be spaced by, so the price pane
// spaces them when the first bars come.
void tst_scaledraws::timeLabelsSpacedWhenTheBarsCome()
{
    // Declared before the pane, which is given its address, so that it is destroyed after the
    // pane.
    BarSeries series;
    CandlePlot pane;
    pane.setBarSeries(&series);
    // Turns on automatic spacing for the bottom axis.
    pane.setAxisAutoMaxMajor(QwtPlot::xBottom, true);
    pane.timeScaleDraw()->setIntervalType(DataIntervalType::Hour);
    pane.timeScaleDraw()->setTimeSpec(Qt::UTC);
    pane.resize(615, 245);
    pane.updateLayout();
    // 99 is far more ticks than fit in 615 pixels. It serves as a marker: as long as the axis
    // still reports 99, the labels have not been spaced.
    pane.setAxisMaxMajor(QwtPlot::xBottom, 99);
    pane.updateAxisMaxMajor(QwtPlot::xBottom, true);
    QCOMPARE(pane.axisMaxMajor(QwtPlot::xBottom), 99);

    // Nothing is called on the pane here; the reset of the series alone must lead it to space the
    // labels.
    series.reset(*hourlyBars(101));
    const int spaced = pane.axisMaxMajor(QwtPlot::xBottom);
    QVERIFY2(spaced < 99, qPrintable(QString::number(spaced)));
    // Spacing again must give the same number, which shows that the first result was already the
    // settled one.
    pane.updateAxisMaxMajor(QwtPlot::xBottom, true);
    QCOMPARE(pane.axisMaxMajor(QwtPlot::xBottom), spaced);
    // Bar 100 lies 100 hours, or 4 days and 4 hours, after 8 January 00:00.
    QCOMPARE(pane.timeScaleDraw()->label(100.0).text(), QStringLiteral("12 Jan 04:00"));
}

// Only indexes 0 to 4 have bars; others are extrapolated by one hour per index, so 28 reads 9 Jan
// 04:00. Fractions go to the nearest index with halves rounded up, also below zero: -2.5 becomes
// -2, which is 22:00 on the 7th. Rounding halves away from zero would give -3 and 21:00.
void tst_scaledraws::barIndexLabel_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first bar") << 0.0 << "8 Jan 00:00";
    QTest::newRow("last bar") << 4.0 << "8 Jan 04:00";
    QTest::newRow("nearest bar below") << 1.4 << "8 Jan 01:00";
    QTest::newRow("half rounds up") << 2.5 << "8 Jan 03:00";
    QTest::newRow("negative half rounds up") << -2.5 << "7 Jan 22:00";
    QTest::newRow("before the first bar") << -1.0 << "7 Jan 23:00";
    QTest::newRow("after the last bar") << 6.0 << "8 Jan 06:00";
    QTest::newRow("far after the last bar") << 28.0 << "9 Jan 04:00";
}

void tst_scaledraws::barIndexLabel()
{
    QFETCH(double, x);
    QFETCH(QString, expected);

    TimeScaleDraw draw;
    draw.setCandles(hourlyBars(5));
    draw.setIntervalType(DataIntervalType::Hour);
    draw.setTimeSpec(Qt::UTC);
    QCOMPARE(draw.label(x).text(), expected);
}

// Each value is used twice, as the time of a bar and as a bar index. A time too large for 64 bits
// gives no label, while an index too large is held at the int range and still gives some text. NaN
// gives no text either way.
void tst_scaledraws::farAwayAxisValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("asTime");     // label of a bar whose time is the value
    QTest::addColumn<QString>("asBarIndex"); // as a bar index (held at the int range); "*" any text

    const double inf = std::numeric_limits<double>::infinity();
    // 1e10 ms are 115 days and about 17.8 hours after the start of 1970, which is 26 April, 17:46.
    QTest::newRow("1e10") << 1e10 << "26 Apr 17:46" << "*";
    QTest::newRow("1e12") << 1e12 << "9 Sep 01:46" << "*";
    QTest::newRow("1e300") << 1e300 << "" << "*";
    QTest::newRow("-1e300") << -1e300 << "" << "*";
    QTest::newRow("infinity") << inf << "" << "*";
    QTest::newRow("-infinity") << -inf << "" << "*";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "" << "";
    // As a double this literal rounds up to 2^63, one more than the largest qint64, so converting
    // it would be undefined.
    QTest::newRow("largest 64-bit time") << 9223372036854775807.0 << "" << "*";
    QTest::newRow("smallest 64-bit time") << -9223372036854775808.0 << "" << "*";
}

// Axis values far off the bars come from a zoomed-out or garbled scale; they must give no
// undefined conversion, and a time beyond 64 bits no label.
void tst_scaledraws::farAwayAxisValues()
{
    QFETCH(double, value);
    QFETCH(QString, asTime);
    QFETCH(QString, asBarIndex);

    TimeScaleDraw draw;
    draw.setIntervalType(DataIntervalType::Minute);
    draw.setTimeSpec(Qt::UTC);
    // First use of the value: it is the time of bar 0.
    draw.setCandles(barAt(value));
    QCOMPARE(draw.label(0.0).text(), asTime);

    // Second use: ordinary bars, with the value as the index asked for. The exact text is not
    // fixed for huge indexes, only that there is one.
    draw.setCandles(hourlyBars(5));
    const QString text = draw.label(value).text();
    if (asBarIndex == QLatin1String("*"))
        QVERIFY(!text.isEmpty());
    else
        QCOMPARE(text, asBarIndex);
}

void tst_scaledraws::timeLabelsFollowSettings()
{
    // The axis paints from the library's label cache: every setting that changes the texts
    // must refresh it, or the axis keeps showing the old ones.
    CacheProbe<TimeScaleDraw> draw;
    // Every check below reads the same value, 2.0, so a setter that didn't refresh the cache would
    // return the text of the step before.
    draw.setCandles(hourlyBars(5));
    draw.setTimeSpec(Qt::UTC);
    draw.setIntervalType(DataIntervalType::Hour);
    QCOMPARE(draw.cachedLabel(2.0), QStringLiteral("8 Jan 02:00"));

    draw.setIntervalType(DataIntervalType::Day);
    QCOMPARE(draw.cachedLabel(2.0), QStringLiteral("08 Jan 2018"));

    // Bar 2 is 02:00 UTC on the 8th, or 21:00 on the 7th in New York, so the date itself changes.
    draw.setTimeSpec(Qt::TimeZone);
    draw.setTimeZone(QTimeZone("America/New_York"));
    QCOMPARE(draw.cachedLabel(2.0), QStringLiteral("07 Jan 2018"));
    QCOMPARE(draw.timeZone(), QTimeZone("America/New_York"));

    // The zone stays set but counts only with the TimeZone spec, so the date returns to the 8th.
    draw.setTimeSpec(Qt::UTC);
    QCOMPARE(draw.cachedLabel(2.0), QStringLiteral("08 Jan 2018"));

    auto later = hourlyBars(5);
    // Moves all bars by a week; the new series must replace both the times and the cached texts.
    for (double &t : later->timestamp)
        t += 7 * 86400000.0;
    draw.setCandles(later);
    QCOMPARE(draw.cachedLabel(2.0), QStringLiteral("15 Jan 2018"));

    // Older bars loaded into the shared series shift every index; its owner refreshes.
    later->timestamp[2] -= 86400000.0;
    // The bar was changed through the shared pointer, without any setter of the draw being called,
    // so the cache has to be dropped by hand. Afterwards bar 2 reads a day earlier, the 14th.
    draw.invalidateCache();
    QCOMPARE(draw.cachedLabel(2.0), QStringLiteral("14 Jan 2018"));
}

void tst_scaledraws::timeCursorHighlight_data()
{
    QTest::addColumn<double>("cursor");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("drawn");

    const int right = int(Qt::AlignRight | Qt::AlignBottom);
    // A cursor value of 0.0 means that there is no pointer, even though index 0 is a bar.
    QTest::newRow("no pointer") << 0.0 << right << false;
    QTest::newRow("middle, labels right") << 50.0 << right << true;
    QTest::newRow("near the left end") << 0.5 << right << true;
    QTest::newRow("near the right end") << 99.5 << right << true;
    QTest::newRow("middle, labels centred") << 50.0 << int(Qt::AlignHCenter | Qt::AlignBottom) << true;
}

void tst_scaledraws::timeCursorHighlight()
{
    QFETCH(double, cursor);
    QFETCH(int, alignment);
    QFETCH(bool, drawn);

    // A time axis along the bottom from x 10 to x 410, bars 0 to 100.
    TimeScaleDraw draw;
    draw.setCandles(hourlyBars(5));
    draw.setTimeSpec(Qt::UTC);
    draw.setIntervalType(DataIntervalType::Hour);
    draw.setAlignment(QwtScaleDraw::BottomScale);
    draw.setLabelAlignment(Qt::Alignment(alignment));
    draw.move(10, 5);
    draw.setLength(400);
    draw.setScaleDiv(QwtLinearScaleEngine().divideScale(0.0, 100.0, 10, 0));
    draw.setCursorValue(cursor);
    draw.setCursorBrush(QBrush(Qt::yellow));
    // The text colour is not set here: it follows from the brush, black on yellow.
    QCOMPARE(draw.cursorPen().color(), QColor(Qt::black));

    const QImage image = paint(draw, QSize(430, 60));
    // The text may cover parts of the highlight and split it into runs, so its width is taken from
    // the start of the first run to the end of the last.
    const auto runs = runsInRow(image, 8, qRgb(255, 255, 0));
    if (!drawn) {
        QVERIFY(runs.isEmpty());
        return;
    }
    QVERIFY(!runs.isEmpty());
    const int left = runs.first().first;
    const int right = runs.last().first + runs.last().second;

    QFont font;
    // The highlight is expected to be as wide as its text in capitals plus 20 pixels, so the
    // comparison has to measure with the same capitalization.
    font.setCapitalization(QFont::AllUppercase);
    const QString text = draw.label(cursor).text();
    const double width = QFontMetricsF(font, const_cast<QImage *>(&image)).horizontalAdvance(text) + 20.0;
    QVERIFY2(qAbs((right - left) - width) <= 1.0, qPrintable(QStringLiteral("width %1").arg(right - left)));

    // The highlight stays on the axis and, with right-aligned labels, centres on the pointer.
    if (alignment & Qt::AlignRight) {
        QVERIFY(left >= 10);
        QVERIFY(right <= 410);
        // One bar is 4 pixels wide. At bar 50 the centre is x 210; at 0.5 it would be x 12, so it
        // is held half a width inside the left end, and 99.5 is held likewise at the right.
        const double anchor = qBound(10.0 + width / 2, 10.0 + cursor * 4.0, 410.0 - width / 2);
        QVERIFY(qAbs((left + right) / 2.0 - anchor) <= 1.0);
    } else {
        // With centred labels the highlight starts 5 pixels left of the pointer: at x 205 for bar
        // 50.
        QVERIFY(qAbs(left - (10.0 + cursor * 4.0 - 5.0)) <= 1.0);
    }
}

void tst_scaledraws::valueLabel_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("auto small") << -1 << 9999.5 << "9999.500";
    QTest::newRow("auto thousands") << -1 << 12345.0 << QString("12.345" + QString(ThinSpace) + "K");
    QTest::newRow("auto at ten thousand") << -1 << 10000.0 << QString("10.000" + QString(ThinSpace) + "K");
    QTest::newRow("auto below a million") << -1 << 999999.0 << QString("999.999" + QString(ThinSpace) + "K");
    QTest::newRow("auto at a million") << -1 << 1000000.0 << QString("1.000" + QString(ThinSpace) + "M");
    // The locale's own minus sign; the C locale writes a hyphen-minus.
    QTest::newRow("auto negative millions") << -1 << -2500000.0
                                            << QString(QString(QLocale::c().negativeSign()) + "2.500" + ThinSpace + "M");
    QTest::newRow("auto negative thousands") << -1 << -12345.0
                                             << QString(QString(QLocale::c().negativeSign()) + "12.345" + ThinSpace + "K");
    QTest::newRow("auto rounding noise") << -1 << 1e-13 << "0.000";
    QTest::newRow("auto negative rounding noise") << -1 << -1e-13 << "0.000";
    QTest::newRow("two digits") << 2 << 1234.567 << "1234.57";
    // Fixed digits switch the K and M suffixes off, however large the value is.
    QTest::newRow("two digits, big values keep all figures") << 2 << 12345678.0 << "12345678.00";
    QTest::newRow("no digits") << 0 << 7.4 << "7";
    QTest::newRow("negative rounding noise with digits") << 3 << -1e-14 << "0.000";
}

void tst_scaledraws::valueLabel()
{
    QFETCH(int, digits);
    QFETCH(double, value);
    QFETCH(QString, expected);

    // Built without a plot: label() needs only the digits.
    ScaleDraw draw(nullptr);
    draw.setDisplayDigits(digits);
    QCOMPARE(draw.label(value).text(), expected);
}

void tst_scaledraws::tickLabelsNeverRepeat_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("firstTick");

    QTest::newRow("low price, two digits") << 0.2400 << 0.2500 << 2 << "0.240";
    QTest::newRow("fifth steps, no digits") << 0.0 << 1.0 << 0 << "0.0";
    QTest::newRow("steps wider than the digits") << 100.0 << 200.0 << 2 << "100.00";
}

// Labels take the decimals of their tick step, so neighbouring ticks never read the same;
// a tag between ticks keeps the display digits.
void tst_scaledraws::tickLabelsNeverRepeat()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, digits);
    QFETCH(QString, firstTick);

    QuoteScaleDraw draw(nullptr);
    draw.setDisplayDigits(digits);
    draw.setScaleDiv(QwtLinearScaleEngine().divideScale(from, to, 5, 0));
    const QList<double> ticks = draw.scaleDiv().ticks(QwtScaleDiv::MajorTick);
    // At least three ticks, so that the comparison of neighbours below has more than one pair to
    // look at.
    QVERIFY(ticks.size() > 2);
    QStringList texts;
    for (const double tick : ticks)
        texts << draw.label(tick).text();
    QCOMPARE(texts.first(), firstTick);
    for (int i = 1; i < texts.size(); ++i)
        QVERIFY2(texts.at(i) != texts.at(i - 1), qPrintable(texts.join(QLatin1Char(' '))));
    // Halfway between two ticks, as a tag might be: in the first row 0.241, which must read "0.24"
    // with the two display digits although the ticks show three.
    const double between = (ticks.at(0) + ticks.at(1)) / 2.0;
    QCOMPARE(draw.label(between).text(), QLocale().toString(between, 'f', digits));
}

// Prices use the automatic decimals of formatNumber() and never the K or M suffix: 12345.6 stays
// "12345.6".
void tst_scaledraws::priceLabel_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("auto below 10") << -1 << 1.23456 << "1.2346";
    QTest::newRow("auto middle") << -1 << 123.456 << "123.46";
    QTest::newRow("auto at 1000") << -1 << 1000.0 << "1000.00";
    QTest::newRow("auto above 1000") << -1 << 12345.6 << "12345.6";
    QTest::newRow("auto negative rounding noise") << -1 << -1e-13 << "0.0000";
    QTest::newRow("five digits") << 5 << 1.234567 << "1.23457";
    QTest::newRow("default digits") << 0 << 99.6 << "100";
}

void tst_scaledraws::priceLabel()
{
    QFETCH(int, digits);
    QFETCH(double, value);
    QFETCH(QString, expected);

    QuoteScaleDraw draw(nullptr);
    // The row with 0 leaves the setter alone, so the next check proves that 0 is the default.
    if (digits != 0)
        draw.setDisplayDigits(digits);
    QCOMPARE(draw.displayDigits(), digits);
    QCOMPARE(draw.label(value).text(), expected);
}

// Both draws are asked for 1.5 again and again, so only a refreshed cache can give new texts. With
// no digits it rounds to "2"; automatic digits give three decimals on the value axis but four on
// the price axis.
void tst_scaledraws::digitsRefreshLabels()
{
    CacheProbe<ScaleDraw> values(nullptr);
    QCOMPARE(values.cachedLabel(1.5), QStringLiteral("2"));
    values.setDisplayDigits(2);
    QCOMPARE(values.cachedLabel(1.5), QStringLiteral("1.50"));
    values.setDisplayDigits(-1);
    QCOMPARE(values.cachedLabel(1.5), QStringLiteral("1.500"));

    CacheProbe<QuoteScaleDraw> prices(nullptr);
    prices.setDisplayDigits(-1);
    QCOMPARE(prices.cachedLabel(1.5), QStringLiteral("1.5000"));
    prices.setDisplayDigits(1);
    QCOMPARE(prices.cachedLabel(1.5), QStringLiteral("1.5"));
}

void tst_scaledraws::lastPriceTag()
{
    QuoteScaleDraw draw(nullptr);
    draw.setDisplayDigits(2);
    // A last price of 0 means that there is none, so there is no tag text either.
    QCOMPARE(draw.lastPrice(), 0.0);
    QVERIFY(draw.lastPriceText().isEmpty());

    draw.setLastPrice(1.5);
    QCOMPARE(draw.lastPriceText(), QStringLiteral("1.50"));

    // New digits rewrite the tag of the current price at once: it reads as the axis does.
    draw.setDisplayDigits(4);
    QCOMPARE(draw.lastPriceText(), QStringLiteral("1.5000"));
    draw.setLastPrice(1.25);
    QCOMPARE(draw.lastPriceText(), QStringLiteral("1.2500"));

    draw.setCountdownText(QStringLiteral("04:59"));
    QCOMPARE(draw.countdownText(), QStringLiteral("04:59"));
    // A null string removes the countdown.
    draw.setCountdownText(QString());
    QVERIFY(draw.countdownText().isEmpty());

    draw.setTagTextColor(Qt::white);
    QCOMPARE(draw.tagPen().color(), QColor(Qt::white));
}

// The last column is the number of boxes painted. The countdown hangs below the price tag and is
// not drawn without a last price; a price off the scale still gets its tag.
void tst_scaledraws::priceTags_data()
{
    QTest::addColumn<double>("lastPrice");
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<int>("tags");

    QTest::newRow("no last price") << 0.0 << QString() << 0;
    QTest::newRow("no last price, countdown running") << 0.0 << "12:34" << 0;
    QTest::newRow("last price") << 50.0 << QString() << 1;
    QTest::newRow("last price and countdown") << 50.0 << "12:34" << 2;
    QTest::newRow("last price above the scale") << 250.0 << "12:34" << 2;
}

void tst_scaledraws::priceTags()
{
    QFETCH(double, lastPrice);
    QFETCH(QString, countdown);
    QFETCH(int, tags);

    QuoteScaleDraw draw(nullptr);
    placeValueAxis(draw);
    draw.setTagBrush(QBrush(Qt::red));
    draw.setTagTextColor(Qt::white);
    draw.setLastPrice(lastPrice);
    // Set first and then replaced, so that a row with an empty countdown also checks that an
    // earlier one disappears.
    draw.setCountdownText(QStringLiteral("00:01"));
    draw.setCountdownText(countdown);

    const QImage image = paint(draw, QSize(120, 400));
    // Left of the labels the boxes are plain brush.
    const auto runs = runsInColumn(image, AxisX + 2, qRgb(255, 0, 0));
    QCOMPARE(runs.size(), tags);
    if (tags == 0)
        return;

    const double textHeight = QwtText(draw.lastPriceText()).textSize(QFont()).height();
    // The box is the text height, rounded up, plus 10 pixels.
    const int boxHeight = int(std::ceil(textHeight)) + 10;
    QVERIFY(qAbs(runs.first().second - boxHeight) <= 1);

    // The price tag starts half a text height above the price, or as far as it may stick
    // out past the top of the scale.
    const double priceY = qMax(AxisTop - textHeight / 2, AxisTop + AxisLength * (1.0 - lastPrice / 100.0));
    // At 50 the price is at y 190 and the box starts half a text height above. For 250 the formula
    // would give -410, so the position is held at half a text height above y 40, and the box
    // starts a full text height above the scale.
    QVERIFY2(qAbs(runs.first().first - (priceY - textHeight / 2)) <= 1.0,
             qPrintable(QStringLiteral("tag top %1, price at %2").arg(runs.first().first).arg(priceY)));

    if (tags == 2) {
        // From the bottom of the price box to the top of the countdown box; the range of 2 to 4
        // pixels leaves room for rounding at both edges.
        const int gap = runs.at(1).first - (runs.at(0).first + runs.at(0).second);
        QVERIFY2(gap >= 2 && gap <= 4, qPrintable(QStringLiteral("gap %1").arg(gap)));
        QVERIFY(qAbs(runs.at(1).second - boxHeight) <= 1);
    }
}

void tst_scaledraws::cursorTag()
{
    ScaleDraw draw(nullptr);
    placeValueAxis(draw);
    draw.setCursorBrush(QBrush(Qt::blue));
    // As on the time axis, the brush decides the text colour: white on blue.
    QCOMPARE(draw.cursorPen().color(), QColor(Qt::white));

    // No cursor value has been set, so a brush alone must not paint a tag.
    QVERIFY(runsInColumn(paint(draw, QSize(120, 400)), AxisX + 2, qRgb(0, 0, 255)).isEmpty());

    draw.setCursorValue(25.0);
    const auto runs = runsInColumn(paint(draw, QSize(120, 400)), AxisX + 2, qRgb(0, 0, 255));
    QCOMPARE(runs.size(), 1);
    const double textHeight = QwtText(draw.label(25.0).text()).textSize(QFont()).height();
    // 25 lies three quarters down the axis, at y 265.
    const double y = AxisTop + AxisLength * 0.75;
    QVERIFY(qAbs(runs.first().first - (y - textHeight / 2)) <= 1.0);
}

void tst_scaledraws::curveTags()
{
    QTAChartPlot pane;
    // Attaching hands the curve to the plot, which deletes its items when it goes, so the lambda
    // keeps no pointer. The points get their position as x, and the pen colour is also the colour
    // expected for the tag.
    auto addCurve = [&pane](const QColor &color, const QVector<double> &values, bool inLegend) {
        auto *curve = new TaggedCurve;
        curve->setPen(color);
        QVector<QPointF> points;
        for (int i = 0; i < values.size(); ++i)
            points.append(QPointF(i, values.at(i)));
        curve->setSamples(points);
        curve->setItemAttribute(QwtPlotItem::Legend, inLegend);
        curve->attach(&pane);
    };
    // The last sample, 50, places the tag, not the highest one. It is the only curve here that
    // gets a tag; each of the others breaks one condition.
    addCurve(QColor(255, 0, 0), {10.0, 80.0, 50.0}, true);
    addCurve(QColor(0, 255, 0), {10.0, 0.0}, true);            // last value 0
    addCurve(QColor(0, 0, 255), {10.0, 25.0}, false);          // not in the legend
    addCurve(QColor(255, 0, 255), {}, true);                   // no samples
    addCurve(QColor(0, 255, 255), {10.0, qQNaN()}, true);      // no number
    // Another kind of curve is not a line of the pane.
    auto *other = new QwtPlotCurve;
    other->setPen(QColor(255, 255, 0));
    other->setSamples(QVector<QPointF>{QPointF(0, 75.0)});
    other->attach(&pane);

    // Gets the pane in order to find its curves, but is not installed on an axis of it, so it
    // stays owned by this function.
    ScaleDraw draw(&pane);
    placeValueAxis(draw);
    const QImage image = paint(draw, QSize(120, 400));

    const auto red = runsInColumn(image, AxisX + 2, qRgb(255, 0, 0));
    QCOMPARE(red.size(), 1);
    const double textHeight = QwtText(draw.label(50.0).text()).textSize(QFont()).height();
    QVERIFY(qAbs(red.first().first - (AxisTop + AxisLength * 0.5 - textHeight / 2)) <= 1.0);
    // Readable text: white on red.
    bool whiteText = false;
    for (int x = AxisX + 2; x < image.width(); ++x)
        whiteText = whiteText || image.pixel(x, int(AxisTop + AxisLength * 0.5)) == qRgb(255, 255, 255);
    QVERIFY(whiteText);

    // One colour for each curve that must have no tag, so a failure shows which condition no
    // longer holds.
    for (QRgb absent : {qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 0)})
        QVERIFY(runsInColumn(image, AxisX + 2, absent).isEmpty());
}

void tst_scaledraws::rescalerChainsSizes()
{
    // The class must have its own meta object with QObject as its direct base, so that casts and
    // lookups by class name find it.
    QCOMPARE(QwtPlotRescalerEx::staticMetaObject.className(), "QwtPlotRescalerEx");
    QCOMPARE(QwtPlotRescalerEx::staticMetaObject.superClass(), &QObject::staticMetaObject);

    QwtPlot plot;
    // Watches the canvas it is given; the test then needs only to send events to that canvas.
    RecordingRescaler rescaler(plot.canvas());
    QWidget *canvas = plot.canvas();

    QResizeEvent first(QSize(400, 300), QSize(10, 10));
    // sendEvent() delivers at once, so the call is recorded before the next line runs and no event
    // loop is needed.
    QCoreApplication::sendEvent(canvas, &first);
    // Whatever old size the event claims, the rescale starts from the last size handled.
    QResizeEvent second(QSize(500, 300), QSize(123, 45));
    QCoreApplication::sendEvent(canvas, &second);

    QCOMPARE(rescaler.calls.size(), 2);
    // Before the first resize there is no earlier size, which is passed on as an invalid QSize.
    QVERIFY(!rescaler.calls.at(0).first.isValid());
    QCOMPARE(rescaler.calls.at(1).first, rescaler.calls.at(0).second);
    // Compares the growth, not the sizes themselves, so margins that are taken off both sizes
    // alike don't matter.
    QCOMPARE(rescaler.calls.at(1).second - rescaler.calls.at(0).second, QSize(100, 0));
}

// Creates the QApplication that the widgets and fonts above need. The moc file is included
// afterwards because the test class, with its Q_OBJECT, is defined in this source file and not in
// a header.
QTEST_MAIN(tst_scaledraws)
#include "tst_scaledraws.moc"
