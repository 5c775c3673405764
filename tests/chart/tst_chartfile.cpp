// The chart file and the chart template: a chart written to a workspace folder and read back
// into a fresh chart (in the workspace reader's order) shows the same; a file holding little
// opens with the defaults; values a file may hold wrongly are refused as the readers refuse
// them; templates carry only the look and the studies.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

#include <qwt_scale_div.h>

#include "chart/chartfilename.h"
#include "chart/chartstudyrestore.h"
#include "chart/datatipwidget.h"
#include "chart/qtachartchart.h"
#include "core/fontcheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/plottextlabel.h"
#include "marketdata/datarange.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/macdplot.h"
#include "plot/paneitem.h"
#include "plot/relativestrengthindexplot.h"
#include "support/candlestreamrig.h"
#include "chartrig.h"
#include "widgets/linksymbol.h"

namespace {

using cxdata::marketdata::DataRange;

// A study with the parameters and pens a TA-Lib study would have.
class StoredLikeStudy : public IndicatorPlot
{
public:
    // One half transparent pen and one opaque pen, with different widths, so that
    // studyEntryEncoding() can see both ways a pen is stored: with an opacity entry and without
    // one.
    StoredLikeStudy() { setPens({QPen(QColor(255, 0, 0, 128), 1), QPen(QColor(Qt::blue), 3)}); }
    QString indicatorName() const override { return QStringLiteral("SMA"); }
    QString indicatorType() const override { return QStringLiteral("talib"); }
    bool updateAll() override { return true; }
    cxta::IndicatorParameters parameters() const override
    {
        // The two keys test the naming of stored parameters: the numeric "0" is padded to "000" in
        // the file, while "abc" is stored as it is.
        cxta::IndicatorParameters p;
        p.append(QStringLiteral("0"), 14);
        p.append(QStringLiteral("abc"), 2);
        return p;
    }
    void calculate() override {}
};

// A chart inside a host widget that stands for its sub-window.
struct Chart
{
    // Declared first because the chart is built with this rig's mediator. Members are destroyed in
    // reverse order, so the host widget goes while the rig is still there.
    streamtest::CandleStreamRig rig;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QTAChartChart *chart = new QTAChartChart(nullptr, &rig.mediator, streamtest::CandleStreamRig::barCounts(),
                                             host.get());

    // A negative index means the price pane, and 0 and up the study panes in their order on the
    // chart. The index must exist, as at() does no more than assert on a wrong one.
    QTAChartPlot *pane(int i) const { return i < 0 ? static_cast<QTAChartPlot *>(chart->pricePlot()) : chart->studyPlots().at(i); }
    DrawingFactory *factory(int i) const { return qobject_cast<DrawingFactory *>(pane(i)->drawingFactory()); }

    // Adds a text label to one pane, marked with the symbol the chart has at the time of the call.
    // Set the chart's symbol first, since drawings of another symbol are hidden.
    void addLabel(int paneIndex, const QString &text)
    {
        PlotTextLabel *label = factory(paneIndex)->createTextLabel(QPointF(10, 10), text, QFont(), QPen(), QBrush(), true);
        label->setChartSymbol(chart->symbol());
        pane(paneIndex)->addDrawing(label);
    }

    // Gives the texts of a pane's labels in the order of its drawings. Other kinds of drawing are
    // passed over, and hidden labels are included, so this tells what the pane holds and not what
    // it shows.
    QStringList labels(int paneIndex) const
    {
        QStringList out;
        for (QwtPlotItem *item : pane(paneIndex)->drawings()) {
            if (auto *label = dynamic_cast<PlotTextLabel *>(item))
                out << label->text();
        }
        return out;
    }

    // What the workspace reader does with one chart file.
    void open(const QString &path)
    {
        QSettings settings(path, QSettings::IniFormat);
        // A refused file marks the test as failed and leaves this helper, so the steps below run
        // only for a chart that was opened.
        QVERIFY(openChartFile(settings, chart, nullptr));
        streamtest::spin();
        // Qwt works out an axis' scale division in updateAxes(). Without this call valueRange()
        // could still return the range from before the file was read.
        chart->pricePlot()->updateAxes();
    }
};

// Whether a value read from a file holds only finite numbers, however nested; a number kept
// as text counts too ("nan", "inf").
bool holdsOnlyFiniteNumbers(const QVariant &value)
{
    // Decides by the type the value has after reading. Maps and lists are searched to the bottom,
    // and one bad number inside is enough to refuse the whole value.
    switch (value.userType()) {
    case QMetaType::QString: {
        bool isNumber = false;
        const double number = value.toString().toDouble(&isNumber);
        return !isNumber || std::isfinite(number);
    }
    case QMetaType::Double:
        return std::isfinite(value.toDouble());
    case QMetaType::QPointF:
        return std::isfinite(value.toPointF().x()) && std::isfinite(value.toPointF().y());
    case QMetaType::QVariantMap:
        for (const QVariant &entry : value.toMap()) {
            if (!holdsOnlyFiniteNumbers(entry))
                return false;
        }
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &entry : value.toList()) {
            if (!holdsOnlyFiniteNumbers(entry))
                return false;
        }
        return true;
    // Types without a case of their own, such as integers, sizes and booleans, cannot hold a NaN
    // or an infinity, so they pass.
    default:
        return true;
    }
}

// The range the price axis really shows, taken from its current scale division. A range set with
// setAxisScale() appears here only after updateAxes().
QwtInterval valueRange(const QTAChartChart *chart)
{
    return chart->pricePlot()->axisScaleDiv(QwtPlot::yRight).interval();
}

} // namespace

class tst_chartfile : public QObject
{
    Q_OBJECT

private slots:
    // Every test writes into a folder of its own.
    void init()
    {
        // QtTest calls init() before each test and each data row. Replacing the pointer deletes
        // the previous folder with its files, so a file name can be used again without finding old
        // content.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }
    void fileName_data();
    void fileName();
    void roundTrip();
    void fixtureFile();
    void damagedFileIsRefused();
    void onlyChartGroupOpensWithDefaults();
    void displayDigits_data();
    void displayDigits();
    void dataRangeType_data();
    void dataRangeType();
    void timeZoneKey_data();
    void timeZoneKey();
    void axisFonts_data();
    void axisFonts();
    void studyEntryEncoding();
    void drawingsFollowTheirOwnStudy();
    void savingAgainLeavesNothingOld();
    void templateHoldsOnlyTheLook();
    void templateLoadKeepsWindowAndValueRange();
    void priceSideStaysOneTheFeedServes();
    void drawingsOfOtherSymbolsAreHidden();
    void itemsWithoutFiniteAnchorsAreSkipped_data();
    void itemsWithoutFiniteAnchorsAreSkipped();

private:
    QString folder() const { return m_folder->path(); }
    QString path(const QString &name) const { return m_folder->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_folder;
};

// The expected name is the prefix, the symbol in lower case with unsuitable characters dropped, a
// dash, the interval and ".chart". "EUR/USD" with H1 becomes 002eurusd-H1.chart: the interval
// keeps its capitals, the symbol does not.
void tst_chartfile::fileName_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("expected");
    QTest::newRow("slash and capitals") << "EUR/USD" << "H1" << "002eurusd-H1.chart";
    QTest::newRow("dash kept") << "BTC-USD" << "m5" << "002btc-usd-m5.chart";
    QTest::newRow("parent folder") << "../../x" << "m5" << "002x-m5.chart";
    QTest::newRow("backslash and colon") << "C:\\a\\b" << "m1" << "002cab-m1.chart";
    QTest::newRow("only dots") << ".." << "m1" << "002-m1.chart";
    QTest::newRow("control character") << QStringLiteral("a\nb") << "D1" << "002ab-D1.chart";
    // The interval is cleaned as well as the symbol: "../m5" must come out as "m5", or the path
    // would lead out of the folder.
    QTest::newRow("interval with a path") << "EUR/USD" << "../m5" << "002eurusd-m5.chart";
}

void tst_chartfile::fileName()
{
    QFETCH(QString, symbol);
    QFETCH(QString, interval);
    QFETCH(QString, expected);
    const QString name = chartFileName(folder(), QStringLiteral("002"), symbol, interval);
    QCOMPARE(QFileInfo(name).fileName(), expected);
    // The folder is checked apart from the name, since a symbol such as "../../x" must not move
    // the file out of the workspace folder.
    QCOMPARE(QFileInfo(name).absolutePath(), folder());
}

// Sets up one chart, saves it and reads it into a second, unrelated one. Several values are the
// opposite of what a file without the key gives (grid off, legend on, data tips never), so a key
// that is not written or not read shows up as a difference.
void tst_chartfile::roundTrip()
{
    Chart saved;
    QTAChartChart *chart = saved.chart;
    chart->setInterval(QStringLiteral("H1"));
    chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed("GDAX")));
    saved.host->move(30, 40);
    saved.host->resize(700, 500);
    chart->stream()->setBidAskSide(QuotationSide::Ask);
    chart->stream()->setShowWeekendData(true);
    chart->stream()->setOpenPriceCandlesMode(cxdata::marketdata::OpenPriceCandlesMode(1));
    chart->linkSymbol()->setChannel(2);
    chart->setIntervalChannel(3);
    QFont timeFont(QStringLiteral("Sans"), 7);
    chart->setAxisFont(QwtPlot::xBottom, timeFont);
    // A fixed range carries its type, bar count and both dates. All four are set because the
    // ranges are compared as a whole further down.
    DataRange range;
    range.type = DataRange::Fixed;
    range.bars = 500;
    range.firstDate = QDateTime(QDate(2018, 1, 2), QTime(0, 0), Qt::UTC);
    range.lastDate = QDateTime(QDate(2018, 3, 4), QTime(12, 0), Qt::UTC);
    chart->stream()->setDataRange(range);
    chart->pricePlot()->setChartType(3);
    chart->pricePlot()->setAxisScaleType(Orvane::Logarithmic);
    chart->pricePlot()->setMarginTop(0.125f);
    chart->pricePlot()->setMarginBottom(0.05f);
    chart->pricePlot()->setChartShiftAmount(17);
    chart->pricePlot()->setEnsureLastVisible(false);
    chart->setShowDataTips(NeverVisible);
    chart->setShowGrid(false);
    chart->setShowSessionBreaks(true);
    chart->setShowCountdown(true);
    chart->setShowLegend(true);
    chart->setShowWatermark(true);
    chart->setTimeZone("UTC");
    chart->pricePlot()->setAutoScale(false);
    chart->pricePlot()->setAxisScale(QwtPlot::yRight, 1.1, 1.3);
    // setAxisScale() only notes the new range and updateAxes() applies it, so this has to come
    // before the chart is written.
    chart->pricePlot()->updateAxes();
    chart->stream()->setDisplayDigits(4);
    chart->setLeftPos(1514764800000.0);
    chart->setShowToolbar(false);
    // The order matters for what follows: MACD becomes study pane 0 and RSI pane 1. The moving
    // average below opens no pane but lies over the price pane, so two study panes and one overlay
    // are expected after reading.
    chart->addIndicator(new MacdPlot);
    chart->addIndicator(new RelativeStrengthIndexPlot);
    QVERIFY(createBuiltInStudy(chart, QStringLiteral("MA"), nullptr));
    saved.addLabel(-1, QStringLiteral("price note"));
    // Goes on the second study pane and not the first, so that a reader which puts drawings on the
    // wrong pane is noticed.
    saved.addLabel(1, QStringLiteral("rsi note"));

    chart->writeToWorkspace(folder(), QStringLiteral("002"));
    // The name follows from the prefix, the symbol and the interval: "002", "EUR/USD" and H1 give
    // 002eurusd-H1.chart.
    const QString file = path(QStringLiteral("002eurusd-H1.chart"));
    QVERIFY(QFileInfo::exists(file));

    Chart read;
    read.open(file);
    QTAChartChart *back = read.chart;
    QCOMPARE(back->symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(back->interval(), QStringLiteral("H1"));
    QCOMPARE(back->dataFeed(), fx::DataFeed("GDAX"));
    QCOMPARE(read.host->pos(), QPoint(30, 40));
    QCOMPARE(read.host->size(), QSize(700, 500));
    QCOMPARE(back->stream()->bidAskSide(), QuotationSide::Ask);
    QVERIFY(back->stream()->showWeekendData());
    QCOMPARE(int(back->stream()->openPriceCandlesMode()), 1);
    QCOMPARE(back->linkSymbol()->channel(), 2);
    QCOMPARE(back->intervalChannel(), 3);
    QCOMPARE(back->axisFont(QwtPlot::xBottom).toString(), chart->axisFont(QwtPlot::xBottom).toString());
    // The comparison above only shows that both charts agree. This one ties the result to the size
    // 7 chosen at the start.
    QCOMPARE(back->axisFont(QwtPlot::xBottom).pointSize(), 7);
    QCOMPARE(back->stream()->dataRange(), range);
    QCOMPARE(back->chartType(), 3);
    QCOMPARE(back->pricePlot()->axisScaleType(), Orvane::Logarithmic);
    // The margin was 0.125 when the chart was saved. It comes back as 0.13 because it goes through
    // the file in whole percent, while 0.05 is exactly 5 percent and returns unchanged.
    QCOMPARE(back->pricePlot()->marginTop(), 0.13f);
    QCOMPARE(back->pricePlot()->marginBottom(), 0.05f);
    QCOMPARE(back->pricePlot()->chartShiftAmount(), 17);
    QVERIFY(!back->pricePlot()->ensureLastVisible());
    QCOMPARE(back->showDataTips(), NeverVisible);
    QVERIFY(!back->showGrid());
    QVERIFY(back->showSessionBreaks());
    QVERIFY(back->showCountdown());
    QVERIFY(back->showLegend());
    QVERIFY(back->showWatermark());
    QCOMPARE(back->timeZoneSettingValue(), QStringLiteral("UTC"));
    QVERIFY(!back->pricePlot()->autoScale());
    QCOMPARE(valueRange(back).minValue(), 1.1);
    QCOMPARE(valueRange(back).maxValue(), 1.3);
    QCOMPARE(back->stream()->displayDigits(), 4);
    QCOMPARE(back->leftPos(), 1514764800000.0);
    QVERIFY(!back->showToolbar());
    QCOMPARE(back->studyPlots().size(), 2);
    QCOMPARE(back->studyPlots().at(0)->indicatorName(), QStringLiteral("MACD"));
    QCOMPARE(back->studyPlots().at(1)->indicatorName(), QStringLiteral("RSI"));
    QCOMPARE(back->pricePlot()->overlayIndicators().size(), 1);
    QCOMPARE(read.labels(-1), QStringList({"price note"}));
    // The MACD pane must stay empty: the note written for the RSI pane may not turn up one pane
    // too early.
    QCOMPARE(read.labels(0), QStringList());
    QCOMPARE(read.labels(1), QStringList({"rsi note"}));
}

// A file written by hand in the stored encoding opens as every key says.
void tst_chartfile::fixtureFile()
{
    const QString file = path(QStringLiteral("002eurusd-H1.chart"));
    // Works on a copy in the test's own folder, so nothing done with the file can change the test
    // data.
    QVERIFY(QFile::copy(QFINDTESTDATA("data/002eurusd-H1.chart"), file));
    Chart read;
    read.open(file);
    QTAChartChart *chart = read.chart;
    QCOMPARE(chart->symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(chart->interval(), QStringLiteral("H1"));
    QCOMPARE(chart->dataFeed(), fx::DataFeed("GDAX"));
    QCOMPARE(chart->linkSymbol()->channel(), 1);
    QCOMPARE(chart->intervalChannel(), 4);
    QCOMPARE(read.host->pos(), QPoint(30, 40));
    QCOMPARE(read.host->size(), QSize(700, 500));
    QVERIFY(!chart->showToolbar());
    QCOMPARE(chart->stream()->bidAskSide(), QuotationSide::Mid);
    QVERIFY(chart->stream()->showWeekendData());
    QCOMPARE(int(chart->stream()->openPriceCandlesMode()), 1);
    QCOMPARE(chart->chartType(), 1);
    QVERIFY(chart->pricePlot()->chartShiftEnabled());
    QCOMPARE(chart->axisFont(QwtPlot::xBottom).pointSize(), 7);
    QCOMPARE(chart->axisFont(QwtPlot::yRight).pointSize(), 9);
    QCOMPARE(chart->axisFont(QwtPlot::yRight).weight(), int(QFont::Bold));
    QCOMPARE(chart->stream()->dataRange().bars, 300);
    QCOMPARE(chart->pricePlot()->axisScaleType(), Orvane::Logarithmic);
    QVERIFY(!chart->pricePlot()->useMargins());
    QCOMPARE(chart->pricePlot()->marginTop(), 0.13f);
    QCOMPARE(chart->pricePlot()->chartShiftAmount(), 17);
    QCOMPARE(chart->showDataTips(), NeverVisible);
    QVERIFY(!chart->showGrid());
    QVERIFY(chart->showSessionBreaks() && chart->showCountdown() && chart->showLegend() && chart->showWatermark());
    QCOMPARE(chart->timeZoneSettingValue(), QStringLiteral("UTC"));
    QVERIFY(!chart->pricePlot()->ensureLastVisible());
    QVERIFY(!chart->pricePlot()->autoScale());
    QCOMPARE(valueRange(chart).minValue(), 1.1);
    QCOMPARE(valueRange(chart).maxValue(), 1.3);
    QCOMPARE(chart->stream()->displayDigits(), 4);
    QCOMPARE(chart->leftPos(), 1514764800000.0);

    QCOMPARE(chart->studyPlots().size(), 2);
    QCOMPARE(chart->studyPlots().at(0)->indicatorName(), QStringLiteral("MACD"));
    QCOMPARE(chart->studyPlots().at(1)->indicatorName(), QStringLiteral("RSI"));
    QCOMPARE(chart->pricePlot()->overlayIndicators().size(), 1);
    QCOMPARE(read.labels(1), QStringList({"overbought"}));
    // The label's stacking value comes from the file too, and is not given out anew when the
    // drawing is created.
    QCOMPARE(chart->studyPlots().at(1)->drawings().first()->z(), 5.0);

    const QList<QwtPlotItem *> lines = chart->pricePlot()->drawings();
    QCOMPARE(lines.size(), 2);
    // Plot items are not QObjects, so a dynamic_cast finds the drawing class. Both pointers are
    // checked before use, as the cast gives null for any other kind of item.
    auto *hline = dynamic_cast<drawingobjects::AbstractDrawing *>(lines.at(0));
    auto *vline = dynamic_cast<drawingobjects::AbstractDrawing *>(lines.at(1));
    QVERIFY(hline && vline);
    QCOMPARE(hline->typeKey(), QStringLiteral("hline"));
    QCOMPARE(hline->anchorPosition(0).y(), 2.0);
    QCOMPARE(vline->typeKey(), QStringLiteral("vline"));
    QCOMPARE(vline->points().value(QStringLiteral("p1")).toPointF().x(), 1514768400000.0);
    QCOMPARE(vline->chartSymbol(), QStringLiteral("EUR/USD"));
}

void tst_chartfile::damagedFileIsRefused()
{
    // Found by fuzzing: a drawing's "points" holds a list claiming 0xFFFFFFFF items, which
    // Qt's INI reader makes room for first (nearly 2^64 bytes): the program died of it.
    const QString file = path(QStringLiteral("001eurusd-H1.chart"));
    QVERIFY(QFile::copy(QFINDTESTDATA("../../fuzz/corpus/fuzz_chart_files/variant-list-count.chart"), file));
    Chart read;
    QSettings settings(file, QSettings::IniFormat);
    // The reader must return false and leave the chart as it was. The checks that follow make sure
    // that no study or drawing was created before the refusal.
    QVERIFY(!openChartFile(settings, read.chart, nullptr));
    QVERIFY(read.chart->studyPlots().isEmpty());
    QVERIFY(read.chart->pricePlot()->drawings().isEmpty());
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    // A chart whose file was refused must still be able to paint itself. The cast picks QWidget's
    // render() whatever the chart class declares under that name.
    static_cast<QWidget *>(read.chart)->render(&image);

    // The panes' splitter state claiming 2^29 heights: Qt's reader would make room for all of
    // them (4 GB) and end the program. The state is left alone; the chart opens.
    const QString claiming = path(QStringLiteral("002eurusd-H1.chart"));
    QVERIFY(QFile::copy(QFINDTESTDATA("../../fuzz/corpus/fuzz_chart_files/splitter-claims-sizes.chart"), claiming));
    // A second, fresh chart, so the refusal above cannot influence how this file opens.
    Chart opened;
    QSettings claimed(claiming, QSettings::IniFormat);
    QVERIFY(openChartFile(claimed, opened.chart, nullptr));
}

void tst_chartfile::onlyChartGroupOpensWithDefaults()
{
    const QString file = path(QStringLiteral("001btc-usd-m5.chart"));
    {
        // The settings object lives in a block of its own because its destructor writes the file;
        // the file must be on disk before open() reads it.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("chart/symbol"), streamtest::kSymbol);
    }
    Chart fresh;
    // These three defaults are taken from an untouched chart instead of being written down here,
    // so the test still holds when a default changes.
    const bool shift = fresh.chart->pricePlot()->chartShiftEnabled();
    const int amount = fresh.chart->pricePlot()->chartShiftAmount();
    const bool trackRight = fresh.chart->pricePlot()->ensureLastVisible();
    Chart read;
    // Position and price side are moved away from their defaults first. The results below,
    // position 0, 0 and side Bid, then show that a missing key sets the default and does not leave
    // the value that was there.
    read.host->move(90, 90);
    read.chart->stream()->setBidAskSide(QuotationSide::Mid);
    read.open(file);
    QTAChartChart *chart = read.chart;
    QCOMPARE(chart->interval(), QStringLiteral("m5"));
    QCOMPARE(chart->dataFeed(), fx::DataFeed("FXCM"));
    QCOMPARE(read.host->pos(), QPoint(0, 0));
    QCOMPARE(read.host->size(), QSize(640, 480));
    QVERIFY(chart->pricePlot()->autoScale());
    // With no range in the file and no bars loaded, the price axis stands at 0 to 100.
    QCOMPARE(valueRange(chart).minValue(), 0.0);
    QCOMPARE(valueRange(chart).maxValue(), 100.0);
    QVERIFY(chart->showGrid());
    QCOMPARE(chart->showDataTips(), VisibleOnHover);
    QVERIFY(!chart->showLegend());
    QVERIFY(!chart->showWatermark());
    QVERIFY(!chart->showCountdown());
    QVERIFY(!chart->showSessionBreaks());
    QCOMPARE(chart->timeZoneMode(), quint8(0));
    QCOMPARE(chart->stream()->bidAskSide(), QuotationSide::Bid);
    QCOMPARE(chart->pricePlot()->chartShiftEnabled(), shift);
    QCOMPARE(chart->pricePlot()->chartShiftAmount(), amount);
    QCOMPARE(chart->pricePlot()->ensureLastVisible(), trackRight);
    QCOMPARE(chart->stream()->dataRange(), DataRange());
    QVERIFY(chart->studyPlots().isEmpty());
    QVERIFY(chart->pricePlot()->drawings().isEmpty());
}

// Of the stored values tried here only -1 and 5 are taken. For 0, 6, 7 and text the chart keeps
// the 3 it was given before reading.
void tst_chartfile::displayDigits_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("6 ignored") << QVariant(6) << 3;
    QTest::newRow("7 ignored") << QVariant(7) << 3;
    QTest::newRow("0 ignored") << QVariant(0) << 3;
    QTest::newRow("text ignored") << QVariant(QStringLiteral("many")) << 3;
    QTest::newRow("-1 applied") << QVariant(-1) << -1;
    QTest::newRow("5 applied") << QVariant(5) << 5;
}

void tst_chartfile::displayDigits()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    Chart read;
    // Stream and pane both start from 3, a value that no row stores. An expected 3 therefore means
    // the stored value was ignored, and both places must agree after reading.
    read.chart->stream()->setDisplayDigits(3);
    read.chart->pricePlot()->setDisplayDigits(3);
    QSettings settings(path(QStringLiteral("digits.chart")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("plot/displayDigits"), stored);
    read.chart->readEarlySettings(settings);
    QCOMPARE(read.chart->stream()->displayDigits(), expected);
    QCOMPARE(read.chart->pricePlot()->displayDigits(), expected);
}

// Only types 0 and 1 are known. For any other row the whole stored range must be dropped, not just
// its type.
void tst_chartfile::dataRangeType_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<bool>("applied");
    QTest::newRow("0 applied") << QVariant(0) << true;
    QTest::newRow("1 applied") << QVariant(1) << true;
    QTest::newRow("2 ignored") << QVariant(2) << false;
    QTest::newRow("-1 ignored") << QVariant(-1) << false;
    QTest::newRow("text ignored") << QVariant(QStringLiteral("fixed")) << false;
}

void tst_chartfile::dataRangeType()
{
    QFETCH(QVariant, type);
    QFETCH(bool, applied);
    Chart read;
    DataRange before;
    // 77 bars differ from the 250 stored below, so the comparison at the end can tell a kept range
    // from one that was read.
    before.bars = 77;
    read.chart->stream()->setDataRange(before);
    DataRange stored;
    // Matters only in the rows that are applied. In the others the range from before is expected,
    // so what the conversion makes of a text or of -1 is not compared.
    stored.type = quint8(type.toInt());
    stored.bars = 250;
    stored.firstDate = QDateTime(QDate(2019, 5, 6), QTime(7, 0), Qt::UTC);
    stored.lastDate = QDateTime(QDate(2019, 6, 7), QTime(8, 0), Qt::UTC);
    QSettings settings(path(QStringLiteral("range.chart")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("chart"));
    settings.setValue(QStringLiteral("dataRangeType"), type);
    settings.setValue(QStringLiteral("dataRangeBars"), stored.bars);
    settings.setValue(QStringLiteral("dataRangeStartDate"), stored.firstDate);
    settings.setValue(QStringLiteral("dataRangeEndDate"), stored.lastDate);
    settings.endGroup();
    read.chart->readSettings(settings);
    // A refused type also holds back the bars and the dates: the chart keeps its 77 bars and does
    // not end up with 250 under its old type.
    QCOMPARE(read.chart->stream()->dataRange(), applied ? stored : before);
}

// An empty expected text stands for "no key at all": local time is the default and is not written,
// while the other zones are stored by name.
void tst_chartfile::timeZoneKey_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stored");
    QTest::newRow("local") << QByteArray("Local") << QString();
    QTest::newRow("utc") << QByteArray("UTC") << QStringLiteral("UTC");
    QTest::newRow("exchange") << QByteArray("Exchange") << QStringLiteral("Exchange");
    QTest::newRow("zone id") << QByteArray("Europe/Berlin") << QStringLiteral("Europe/Berlin");
}

void tst_chartfile::timeZoneKey()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stored);
    Chart saved;
    saved.chart->setTimeZone(zone);
    QSettings settings(path(QStringLiteral("zone.ini")), QSettings::IniFormat);
    // Puts an old value under the key before saving. For local time the save has to remove it; if
    // it only skipped the key, the old text would be read back as the chart's zone.
    settings.setValue(QStringLiteral("display/timeZone"), QStringLiteral("from an older save"));
    saved.chart->saveChartTemplate(settings);
    QCOMPARE(settings.contains(QStringLiteral("display/timeZone")), !stored.isEmpty());
    if (!stored.isEmpty())
        QCOMPARE(settings.value(QStringLiteral("display/timeZone")).toString(), stored);

    Chart read;
    // Starts from UTC so that the local row proves something: with the key missing, the reader
    // must go back to local time and not keep the zone the chart had.
    read.chart->setTimeZone("UTC");
    read.chart->readSettings(settings);
    QCOMPARE(read.chart->timeZoneSettingValue(), stored.isEmpty() ? QStringLiteral("Local") : stored);
}

// In Qt's font text the second field is the size in points and the third the size in pixels, with
// -1 for the one not used. "Sans,7,-1" is therefore 7 points, and "Sans,-1,13" is 13 pixels.
void tst_chartfile::axisFonts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("sound");
    QTest::newRow("as the program writes it") << QStringLiteral("Sans,7,-1,5,75,0,0,0,0,0") << true;
    QTest::newRow("pixels") << QStringLiteral("Sans,-1,13,5,50,0,0,0,0,0") << true;
    // QFont::fromString takes any size and any name.
    QTest::newRow("1e300 points") << QStringLiteral("Sans,1e300,-1,5,50,0,0,0,0,0") << false;
    QTest::newRow("2^31 - 1 pixels") << QStringLiteral("Sans,-1,2147483647,5,50,0,0,0,0,0") << false;
    QTest::newRow("family of 300") << QString(300, QLatin1Char('f')) + QStringLiteral(",9,-1,5,50,0,0,0,0,0") << false;
}

// The axis fonts of a chart file or template: one the program wrote is taken as it is, an
// unsound one is replaced with a warning and never reaches the scales.
void tst_chartfile::axisFonts()
{
    QFETCH(QString, stored);
    QFETCH(bool, sound);
    QSettings settings(path(QStringLiteral("fonts.chart")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("chart/timeScale/font"), stored);
    settings.setValue(QStringLiteral("chart/priceScale/font"), stored);
    Chart read;
    if (!sound) {
        // An announced message that does not arrive fails the test, so each of the two axes has to
        // give its own warning. The warnings must be announced before the settings are read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("timeScale axis font: unusable font .* replaced"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("priceScale axis font: unusable font .* replaced"));
    }
    read.chart->readSettings(settings);
    QFont written;
    // Qt itself parses even the unsound texts without complaint, which is why the reader needs a
    // check of its own.
    QVERIFY(written.fromString(stored));
    for (const int axis : {int(QwtPlot::xBottom), int(QwtPlot::yRight)}) {
        const QFont font = read.chart->axisFont(axis);
        QStringList mended;
        // soundFont() notes in the list what it had to mend. An empty list means that the font now
        // on the axis needs no further change, whichever row is running.
        cxdata::soundFont(font, &mended);
        QCOMPARE(mended, QStringList());
        if (sound)
            QCOMPARE(font.toString(), written.toString());
    }
}

// Checks the stored form key by key, then reads the same file back. Both are needed: a writer and
// a reader that share the same mistake would agree with each other but no longer understand files
// saved before.
void tst_chartfile::studyEntryEncoding()
{
    Chart saved;
    auto *study = new StoredLikeStudy;
    study->setPriceSource(Orvane::AppliedPrice(4));
    study->setBarsOffset(2);
    saved.chart->addIndicator(study);
    QSettings settings(path(QStringLiteral("studies.ini")), QSettings::IniFormat);
    saved.chart->saveChartTemplate(settings);

    settings.beginGroup(QStringLiteral("indicators/000"));
    QCOMPARE(settings.value("name").toString(), QStringLiteral("SMA"));
    QCOMPARE(settings.value("type").toString(), QStringLiteral("talib"));
    QCOMPARE(settings.value("priceSource").toInt(), 4);
    QCOMPARE(settings.value("barsOffset").toInt(), 2);
    // The parameter "0" is found under "000": number keys are padded to three digits in the file,
    // and other names such as "abc" are left alone.
    QCOMPARE(settings.value("parameters/000").toInt(), 14);
    QCOMPARE(settings.value("parameters/abc").toInt(), 2);
    QCOMPARE(settings.value("pens/000/color").toString(), QStringLiteral("#ff0000"));
    // Colour and opacity are stored apart. The red pen's alpha of 128 is written as 128 / 255,
    // about 0.502, beside a plain "#ff0000".
    QCOMPARE(settings.value("pens/000/opacity").toDouble(), 128 / 255.0);
    QCOMPARE(settings.value("pens/000/width").toInt(), 1);
    // The blue pen is fully opaque, so no opacity is written for it; a reader has to take a
    // missing entry as opaque.
    QVERIFY(!settings.contains("pens/001/opacity"));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("indicators"));
    // Reads the numbered entries of the group that is open, so the caller must enter "indicators"
    // first and leave it afterwards.
    const QVector<StoredStudy> read = readStoredStudies(settings);
    settings.endGroup();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().parameters.value(QStringLiteral("0")).toInt(), 14);
    QCOMPARE(read.first().parameters.value(QStringLiteral("abc")).toInt(), 2);
    // The padding is taken off again on reading. If "000" remained as a key, the study would not
    // find its parameter "0".
    QVERIFY(!read.first().parameters.contains(QStringLiteral("000")));
    QCOMPARE(read.first().pens.size(), 2);
    // The stored fraction must lead back to exactly 128; cutting off instead of rounding could
    // lose a step here.
    QCOMPARE(read.first().pens.at(0).color().alpha(), 128);
    QCOMPARE(read.first().pens.at(1).color(), QColor(Qt::blue));
    QCOMPARE(read.first().pens.at(1).width(), 3);
    QCOMPARE(read.first().pens.at(1).capStyle(), Qt::SquareCap);

    // Widths from a file a user was sent are bounded as every pen from outside is.
    settings.setValue(QStringLiteral("indicators/000/pens/000/width"), 100000);
    settings.setValue(QStringLiteral("indicators/000/pens/001/width"), -3);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Study pen .*000: unusable pen width replaced"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Study pen .*001: unusable pen width replaced"));
    settings.beginGroup(QStringLiteral("indicators"));
    const QVector<StoredStudy> bounded = readStoredStudies(settings);
    settings.endGroup();
    // A width that is too large is cut to 100, and a negative one becomes 1. The study itself is
    // kept and only the pen is mended, with one warning for each.
    QCOMPARE(bounded.first().pens.at(0).widthF(), 100.0);
    QCOMPARE(bounded.first().pens.at(1).widthF(), 1.0);
}

// A study the build cannot recreate must not hand its drawings to the next pane.
void tst_chartfile::drawingsFollowTheirOwnStudy()
{
    const QString file = path(QStringLiteral("001btc-usd-m5.chart"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("chart/symbol", streamtest::kSymbol);
        // Entry 000 is the one that cannot be recreated, and it has a drawing. RSI follows as
        // entry 001 but becomes pane 0, so matching drawings to panes by number would put "sma
        // note" on the RSI pane.
        settings.setValue("indicators/000/name", "SMA");
        settings.setValue("indicators/000/type", "talib");
        settings.setValue("indicators/000/drawings/000/rtti", 15);
        settings.setValue("indicators/000/drawings/000/text", "sma note");
        settings.setValue("indicators/001/name", "RSI");
        settings.setValue("indicators/001/type", "b");
        settings.setValue("indicators/001/drawings/000/rtti", 15);
        settings.setValue("indicators/001/drawings/000/text", "rsi note");
        // A study nobody knows must be passed over without stopping the reader: the overlay, which
        // is expected at the end, still has to be created.
        settings.setValue("indicators/002/name", "NoSuchStudy");
        settings.setValue("indicators/002/type", "b");
        settings.setValue("indicators/003/name", "");
        settings.setValue("indicators/003/type", "b");
        settings.setValue("overlays/000/name", "MA");
        settings.setValue("overlays/000/type", "b");
    }
    Chart read;
    read.open(file);
    QCOMPARE(read.chart->studyPlots().size(), 1);
    QCOMPARE(read.chart->studyPlots().first()->indicatorName(), QStringLiteral("RSI"));
    // Exactly one label, and the one stored with RSI itself. The drawing of the study that was not
    // created is dropped with it.
    QCOMPARE(read.labels(0), QStringList({"rsi note"}));
    QCOMPARE(read.chart->pricePlot()->overlayIndicators().size(), 1);
}

// Saves the same chart twice into the same file, the second time with one study fewer. Writing
// only the present entries over the old ones would leave entry 001 and its note in the file, and
// the removed study would come back on opening.
void tst_chartfile::savingAgainLeavesNothingOld()
{
    Chart saved;
    saved.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed("GDAX")));
    saved.chart->addIndicator(new MacdPlot);
    saved.chart->addIndicator(new RelativeStrengthIndexPlot);
    saved.addLabel(1, QStringLiteral("note"));
    saved.chart->writeToWorkspace(folder(), QStringLiteral("001"));
    // Removes the RSI study, the one that was written last and that carries the label.
    saved.chart->removeIndicator(saved.chart->studyPlots().constLast());
    saved.chart->writeToWorkspace(folder(), QStringLiteral("001"));

    // Prefix, symbol and interval are the same for both saves, so both went to this one file.
    QSettings settings(chartFileName(folder(), QStringLiteral("001"), QStringLiteral("EUR/USD"),
                                     saved.chart->interval()),
                       QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("indicators"));
    QCOMPARE(settings.childGroups(), QStringList({"000"}));
}

void tst_chartfile::templateHoldsOnlyTheLook()
{
    Chart saved;
    saved.chart->addIndicator(new MacdPlot);
    saved.addLabel(-1, QStringLiteral("not in a template"));
    QSettings settings(path(QStringLiteral("look.ini")), QSettings::IniFormat);
    saved.chart->saveChartTemplate(settings);
    settings.sync();
    // No overlays: an empty list leaves no group.
    QCOMPARE(settings.childGroups(), QStringList({"behavior", "chart", "display", "indicators", "margins",
                                                  "scaling", "style"}));
    QCOMPARE(settings.childKeys(), QStringList());
    settings.beginGroup(QStringLiteral("chart"));
    // Only keys of the look are left in this group. Symbol and interval, which a chart file also
    // keeps here, must be absent, or loading a template would change what the chart shows.
    QCOMPARE(settings.childKeys(), QStringList({"barWidth", "chartType", "shift", "stackStudies"}));
    settings.endGroup();
    QVERIFY(!settings.contains(QStringLiteral("indicators/000/drawings/000/rtti")));
}

// The template command: remove the studies, recreate the template's, read the look.
void tst_chartfile::templateLoadKeepsWindowAndValueRange()
{
    Chart source;
    source.chart->addIndicator(new RelativeStrengthIndexPlot);
    source.chart->setShowGrid(false);
    // Set on the source only; the check near the end expects that the target does not take it
    // over.
    source.chart->setShowStudiesTabbed(true);
    QSettings settings(path(QStringLiteral("rsi.ini")), QSettings::IniFormat);
    source.chart->saveChartTemplate(settings);

    Chart target;
    // Window and value range of the target are given values of their own, so that the checks at
    // the end can tell whether loading touched them.
    target.host->move(50, 60);
    target.host->resize(800, 300);
    target.chart->addIndicator(new MacdPlot);
    target.chart->pricePlot()->setAutoScale(false);
    target.chart->pricePlot()->setAxisScale(QwtPlot::yRight, 2.0, 3.0);
    target.chart->pricePlot()->updateAxes();

    // The old studies have to go first, as restoring only adds: otherwise MACD would remain beside
    // the template's RSI.
    target.chart->removeAllIndicators();
    settings.beginGroup(QStringLiteral("indicators"));
    // Works on the group that is open, so it is called once inside "indicators" and once inside
    // "overlays". This template has no overlays, and the second call then adds nothing.
    restoreChartStudies(settings, target.chart, nullptr);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    restoreChartStudies(settings, target.chart, nullptr);
    settings.endGroup();
    target.chart->readSettings(settings);
    target.chart->pricePlot()->updateAxes();

    QCOMPARE(target.chart->studyPlots().size(), 1);
    QCOMPARE(target.chart->studyPlots().first()->indicatorName(), QStringLiteral("RSI"));
    QVERIFY(!target.chart->showGrid());
    QVERIFY(!target.chart->showStudiesTabbed());
    QCOMPARE(target.host->pos(), QPoint(50, 60));
    QCOMPARE(target.host->size(), QSize(800, 300));
    // The template brings no value range. The target must keep its fixed 2.0 to 3.0 and must not
    // be switched back to automatic scaling.
    QVERIFY(!target.chart->pricePlot()->autoScale());
    QCOMPARE(valueRange(target.chart).minValue(), 2.0);
    QCOMPARE(valueRange(target.chart).maxValue(), 3.0);
}

// A template carries no price side, so loading one never changes it; a chart file's side that
// the chart's feed cannot serve (a feed of last prices only) is not taken either, since the
// feed would refuse every history request for it and leave the chart empty.
void tst_chartfile::priceSideStaysOneTheFeedServes()
{
    // This chart writes both a chart file and a template from the same state, with Bid as its
    // side. The two files are then loaded into a chart whose feed serves last prices only and into
    // one that serves every side.
    Chart source;
    source.chart->addIndicator(new RelativeStrengthIndexPlot);
    source.chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, fx::DataFeed("GDAX")));
    source.chart->stream()->setBidAskSide(QuotationSide::Bid);
    source.chart->writeToWorkspace(folder(), QStringLiteral("001"));
    const QString file = chartFileName(folder(), QStringLiteral("001"), streamtest::kSymbol, source.chart->interval());
    QVERIFY(QFileInfo::exists(file));
    QSettings templateFile(path(QStringLiteral("rsi.ini")), QSettings::IniFormat);
    source.chart->saveChartTemplate(templateFile);

    cxdata::marketdata::SymbolAttributes lastOnly = streamtest::exchangeAttributes();
    // Narrows the feed's attributes to one side. The chart must already have settled on Last once
    // it is loaded, before any file is read.
    lastOnly.supportedSides = {QuotationSide::Last};
    charttest::ChartRig lastChart(fx::DataFeed("GDAX"), lastOnly);
    QVERIFY(lastChart.load(streamtest::makeBars(streamtest::kBase - 50 * streamtest::kM5, 50)));
    QCOMPARE(lastChart.chart->stream()->bidAskSide(), QuotationSide::Last);
    lastChart.chart->removeAllIndicators();
    lastChart.chart->readTemplateSettings(templateFile);
    QCOMPARE(lastChart.chart->stream()->bidAskSide(), QuotationSide::Last);
    {
        QSettings chartFile(file, QSettings::IniFormat);
        // Makes sure that the file really asks for Bid. Otherwise the check after reading would
        // pass simply because there was nothing to refuse.
        QCOMPARE(chartFile.value(QStringLiteral("chart/bidAskSide")).toInt(), int(QuotationSide::Bid));
        lastChart.chart->readSettings(chartFile);
    }
    QCOMPARE(lastChart.chart->stream()->bidAskSide(), QuotationSide::Last);

    // A feed of every side: the template leaves the chosen one, the chart file's is taken.
    charttest::ChartRig anySide;
    QVERIFY(anySide.load(streamtest::makeBars(streamtest::kBase - 50 * streamtest::kM5, 50)));
    // Ask differs from the Bid in the chart file, so the two results can be told apart: still Ask
    // after the template, Bid after the chart file.
    anySide.chart->stream()->setBidAskSide(QuotationSide::Ask);
    anySide.chart->readTemplateSettings(templateFile);
    QCOMPARE(anySide.chart->stream()->bidAskSide(), QuotationSide::Ask);
    {
        QSettings chartFile(file, QSettings::IniFormat);
        anySide.chart->readSettings(chartFile);
    }
    QCOMPARE(anySide.chart->stream()->bidAskSide(), QuotationSide::Bid);
}

// A chart keeps the drawings of every symbol it showed; only the current symbol's and those
// of no symbol are drawn, and a hidden drawing does not stay selected.
void tst_chartfile::drawingsOfOtherSymbolsAreHidden()
{
    const QString file = path(QStringLiteral("001btc-usd-m5.chart"));
    const QString other = QStringLiteral("ETH-USD");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("chart/symbol", streamtest::kSymbol);
        // Writes one text label record. With a null symbol the chartSymbol key is left out
        // altogether, which makes a drawing that belongs to no symbol and is shown for all of
        // them.
        const auto label = [&settings](const QString &group, const QString &text, const QString &symbol) {
            settings.beginGroup(group);
            settings.setValue("rtti", 15);
            settings.setValue("p1", QPointF(10, 10));
            settings.setValue("text", text);
            if (!symbol.isNull())
                settings.setValue("chartSymbol", symbol);
            settings.endGroup();
        };
        // Writes a marker record with line style 1, which is read back as a drawing object. The
        // shown() helper below prints it as its symbol followed by " line".
        const auto line = [&settings](const QString &group, const QString &symbol) {
            settings.setValue(group + "/rtti", 4);
            settings.setValue(group + "/lineStyle", 1);
            settings.setValue(group + "/p1", QPointF(0, 2));
            settings.setValue(group + "/chartSymbol", symbol);
        };
        // The symbols are mixed on purpose of order: own, other, none, other. The expected lists
        // below can then also show that hiding and showing leaves the drawings in their stored
        // order.
        line("drawings/000", streamtest::kSymbol);
        label("drawings/001", "other", other);
        label("drawings/002", "anyone", QString());
        line("drawings/003", other);
        settings.setValue("indicators/000/name", "RSI");
        settings.setValue("indicators/000/type", "b");
        label("indicators/000/drawings/000", "rsi other", other);
    }
    Chart read;
    read.open(file);
    // Lists only the visible items of a pane. An item that is neither a label nor a drawing object
    // appears as "?", so something unexpected makes the comparison fail instead of being passed
    // over.
    const auto shown = [&read](int paneIndex) {
        QStringList texts;
        for (QwtPlotItem *item : read.pane(paneIndex)->drawings()) {
            const auto *label = dynamic_cast<PlotTextLabel *>(item);
            const auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item);
            if (item->isVisible())
                texts << (label ? label->text() : drawing ? drawing->chartSymbol() + " line" : QStringLiteral("?"));
        }
        return texts;
    };
    // All four records are on the pane, though only two of them are visible: a drawing of another
    // symbol is hidden, not dropped, or the next save would lose it.
    QCOMPARE(read.pane(-1)->drawings().size(), 4);
    QCOMPARE(shown(-1), QStringList({streamtest::kSymbol + " line", "anyone"}));
    QCOMPARE(shown(0), QStringList());

    // The first drawing is the line of the chart's own symbol, the one that will be hidden by the
    // change of symbol below.
    PaneItem *mine = PaneItem::of(read.pane(-1)->drawings().first());
    mine->setSelected(true);
    QVERIFY(mine->isSelected());
    read.chart->setSymbol(other);
    streamtest::spin();
    // The view turns round with the symbol: the two drawings of the other symbol appear, the
    // chart's former line is hidden, and the label without a symbol stays.
    QCOMPARE(shown(-1), QStringList({"other", "anyone", other + " line"}));
    QCOMPARE(shown(0), QStringList({"rsi other"}));
    QVERIFY(!mine->isSelected());
}

// Each row is one drawing record with a single number spoiled. The rows go through the kinds told
// apart by rtti (4, 5, 14 and 15) and through the places an anchor can stand in: p1, x1, a corner
// of a shape and the nested points map.
void tst_chartfile::itemsWithoutFiniteAnchorsAreSkipped_data()
{
    QTest::addColumn<QVariantMap>("record");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double time = 1514764800.0;
    QTest::newRow("text marker") << QVariantMap{{"rtti", 4}, {"lineStyle", 0}, {"p1", QPointF(3, nan)},
                                               {"labelText", "note"}};
    QTest::newRow("text marker with a cross")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 3}, {"p1", QPointF(3, nan)}, {"labelText", "note"}};
    // The position p1 is sound here and only the time x1 is not, so checking p1 alone would let
    // the record through.
    QTest::newRow("text marker at a NaN time")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 0}, {"p1", QPointF(3, 1.1)}, {"x1", nan}, {"labelText", "note"}};
    QTest::newRow("text marker at an infinite bar")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 0}, {"p1", QPointF(HUGE_VAL, 1.1)}, {"labelText", "note"}};
    QTest::newRow("symbol marker") << QVariantMap{{"rtti", 4}, {"lineStyle", 0}, {"symbolStyle", 1},
                                                 {"symbolSize", QSize(8, 8)}, {"p1", QPointF(3, nan)}};
    QTest::newRow("text label") << QVariantMap{{"rtti", 15}, {"p1", QPointF(nan, 10)}, {"text", "note"}};
    QTest::newRow("text label at an infinite place")
        << QVariantMap{{"rtti", 15}, {"p1", QPointF(10, HUGE_VAL)}, {"text", "note"}};
    QTest::newRow("shape at a NaN time") << QVariantMap{{"rtti", 14}, {"x1", nan}, {"x2", time}};
    // Both times are finite and so is the first corner; only the value of the second corner is
    // NaN. The reader has to look at every corner.
    QTest::newRow("shape with a NaN corner")
        << QVariantMap{{"rtti", 14}, {"x1", time}, {"x2", time}, {"shape/0000/type", 0},
                       {"shape/0000/point", QPointF(0, 1)}, {"shape/0001/type", 1}, {"shape/0001/point", QPointF(-2, nan)}};
    QTest::newRow("trend")
        << QVariantMap{{"rtti", 5}, {"drawingType", 0},
                       {"points", QVariantMap{{"p1", QPointF(time, 1.1)}, {"p2", QPointF(time, nan)}}}};
}

// Every kind of record in a chart file whose anchor is not a finite bar position, value or
// time is skipped with one warning: nothing of it stands on the pane, and the chart saved
// again writes no such number.
void tst_chartfile::itemsWithoutFiniteAnchorsAreSkipped()
{
    QFETCH(QVariantMap, record);
    const QString file = path(QStringLiteral("001btc-usd-m5.chart"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("chart/symbol", streamtest::kSymbol);
        // A slash in a key opens a further group, so "shape/0000/type" ends up as
        // drawings/000/shape/0000/type, as in a real chart file.
        for (auto it = record.constBegin(); it != record.constEnd(); ++it)
            settings.setValue(QStringLiteral("drawings/000/") + it.key(), it.value());
    }
    Chart read;
    // Must be announced before open(). The text has to match exactly, so it also checks that the
    // warning names the record.
    QTest::ignoreMessage(QtWarningMsg,
                         "Chart file item drawings/000 skipped: an anchor is not a finite value or time");
    read.open(file);
    QCOMPARE(read.pane(-1)->drawings().size(), 0);
    // Looks at everything attached to the plot and not only at the list of drawings, so a
    // half-made item that was left attached is found as well.
    for (const QwtPlotItem *item : read.pane(-1)->itemList())
        QVERIFY(!PaneItem::of(item));

    // A folder of its own for the second save, so the file found there is surely the one just
    // written and not the spoiled input.
    const QString saved = path(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(saved));
    read.chart->writeToWorkspace(saved, QStringLiteral("001"));
    const QStringList written = QDir(saved).entryList({QStringLiteral("*.chart")}, QDir::Files);
    QCOMPARE(written.size(), 1);
    QSettings settings(QDir(saved).filePath(written.first()), QSettings::IniFormat);
    // Shows that the saved file has real content; an empty file would pass the checks below
    // without proving anything.
    QVERIFY(settings.childGroups().contains(QStringLiteral("chart")));
    QCOMPARE(settings.value(QStringLiteral("drawings/000/rtti")), QVariant());
    // Goes through the keys of all groups and names the offending key when one fails. The helper
    // also looks into nested maps and lists and at numbers kept as text.
    for (const QString &key : settings.allKeys())
        QVERIFY2(holdsOnlyFiniteNumbers(settings.value(key)), qPrintable(key));
}

QTEST_MAIN(tst_chartfile)
#include "tst_chartfile.moc"
