// The read-outs of the bar under the cursor: the chart's floating data tip (rows, formats,
// visibility modes, dragging) and the main window's data window.

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <cmath>
#include <QtTest>

#include <qwt_scale_div.h>

#include "chart/datatipinfo.h"
#include "chart/datatipwidget.h"
#include "chart/qtachartdatawindow.h"
#include "chartrig.h"
#include "core/chartcolorscheme.h"
#include "plot/candleplot.h"
#include "plot/drawingtypes.h"
#include "plot/ichimokustudy.h"
#include "plot/macdplot.h"
#include "plot/numberformat.h"
#include "plot/orvane.h"
#include "plot/plotpicker.h"
#include "plot/quotescaledraw.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/timescaledraw.h"
#include "plot/indicatorplot.h"
#include "support/drivenclock.h"
#include "support/sessioncapabilities.h"
#include "widgets/draggable.h"

using streamtest::kBase;
using streamtest::kM5;

namespace {

// A study pane that reports the rows it is given and counts how often it is asked.
class FixedRowsStudy : public RelativeStrengthIndexPlot
{
public:
    // Without rows the study reports an empty list, which is how a test gets a study that should
    // leave no trace in the tip.
    explicit FixedRowsStudy(const QString &name, QVector<DataTipItem> rows = {})
        : m_name(name), m_rows(std::move(rows)) {}

    // The tip prints this name as the heading above the study's rows, so it appears in lists of
    // row names even though it is not one of the items.
    QString indicatorName() const override { return m_name; }
    // The bar index is ignored and the same rows come back for any bar. A test that moves between
    // bars therefore learns about requests from the counter, not from changed values.
    QVector<DataTipItem> dataTipItems(int) override
    {
        // Counted before the rows are returned, so a request that yields an empty list counts too.
        ++asked;
        return m_rows;
    }

    // Tests compare this with exact numbers. An additional request for the same bar makes them
    // fail even if the displayed text stays right.
    int asked = 0;

private:
    QString m_name;
    QVector<DataTipItem> m_rows;
};

// Builds an item whose value is set. Digits of -1 let the tip choose the decimals from the size of
// the value; zero or more fixes them.
DataTipItem row(const QString &name, double value, int digits)
{
    DataTipItem item;
    item.setName(name);
    item.setValue(value);
    item.setDigits(digits);
    return item;
}

// A loaded chart of 10 bars with a data tip wired as the chart window wires its own.
struct TipRig
{
    // Declared before the chart rig, so the clock is constructed first and destroyed last: the
    // chart lives wholly within the clock's lifetime.
    DrivenClock clock;
    charttest::ChartRig r{charttest::cryptoServices()};
    DataTipWidget *tip = nullptr;

    TipRig()
    {
        // Bar i opens at kBase - (10 - i) * kM5: bar 0 ten steps before kBase and bar 9 one step
        // before it.
        QVERIFY(r.load(streamtest::makeBars(kBase - 10 * kM5, 10)));
        // A tip separate from the one the chart returns from dataTip(). The tests drive it by
        // direct calls, so no pointer movement is needed.
        tip = new DataTipWidget(r.chart.get());
        // The expected texts are written with a decimal point. The C locale keeps them independent
        // of the machine's settings.
        tip->setLocale(QLocale::c());
        // Starts hidden, so a later check that the tip is visible shows that setActive() or the
        // mode brought it up.
        tip->hide();
        tip->setSamples(r.chart->candles());
        tip->setChart(r.chart.get());
        tip->setVisibilityMode(VisibleOnHover);
    }

    FixedRowsStudy *addStudy(const QString &name, const QVector<DataTipItem> &rows)
    {
        auto *study = new FixedRowsStudy(name, rows);
        // Adding a study must not make this tip ask for its rows: callers expect the counter to
        // stand at exactly 1 after their first setBarIndex().
        r.chart->addIndicator(study);
        streamtest::spin();
        return study;
    }

    // Names in display order, headings included. A study called MACD with a row called MACD
    // therefore gives the name twice in succession.
    QStringList itemNames() const
    {
        QStringList names;
        for (DataTipRowWidget *w : tip->itemRows())
            names << w->nameLabel()->text();
        return names;
    }
    // Takes the first row with this name. A heading comes before its rows, so a study whose name
    // equals the row's name would yield the heading's label instead; valueTexts() uses "S" and "v"
    // to keep them apart.
    QString valueOf(const QString &name) const
    {
        for (DataTipRowWidget *w : tip->itemRows())
            if (w->nameLabel()->text() == name)
                return w->valueLabel()->text();
        // A visible marker instead of an empty string, so that a missing row cannot pass for a row
        // with blank text and is plain to read in a failed comparison.
        return QStringLiteral("<no row>");
    }
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per table row. Each test builds its own chart or widgets, so
// none depends on what another left behind.
class TestDataTip : public QObject
{
    Q_OBJECT

private slots:
    void valueTexts_data();
    void valueTexts();
    void rowsOfEveryPaneUnderHeadings();
    void fixedRowsKeepTheBarButStayHidden();
    void rowsAreRebuiltOnlyForAnotherBar();
    void pricesShowTheTickSizesDigits_data();
    void pricesShowTheTickSizesDigits();
    void aPriceReadsAlikeEverywhere_data();
    void aPriceReadsAlikeEverywhere();
    void visibilityModes();
    void neverAnEmptyFrame();
    void followsThePointerInAndOut();
    void followsThePointerWithADrawingTool();
    void noRowsOfARemovedStudy();
    void replacedStudiesShowTheirValuesUnderAStillPointer();
    void colourScheme();
    void dragging();
    void dataWindow_data();
    void dataWindow();
    void dataWindowReplacesItsRows();
};

void TestDataTip::valueTexts_data()
{
    QTest::addColumn<DataTipItem>("item");
    QTest::addColumn<QString>("text");

    QTest::newRow("auto above 1000: one decimal") << row("v", 1234.5, -1) << "1234.5";
    QTest::newRow("auto between: two decimals") << row("v", 123.456, -1) << "123.46";
    QTest::newRow("auto below 10: four decimals") << row("v", 1.23456, -1) << "1.2346";
    // Both limits belong to the middle band: below 10 gives four decimals, 10 up to and including
    // 1000 gives two, above 1000 gives one.
    QTest::newRow("auto at 10: two decimals") << row("v", 10.0, -1) << "10.00";
    QTest::newRow("auto at 1000: two decimals") << row("v", 1000.0, -1) << "1000.00";
    // The band follows the absolute value: 2500.24 is above 1000, hence one decimal. Compared with
    // its sign, the number would fall below 10 and get four.
    QTest::newRow("auto negative by its size") << row("v", -2500.24, -1) << "-2500.2";
    QTest::newRow("given digits") << row("v", 2.5, 3) << "2.500";
    QTest::newRow("zero digits") << row("v", 7.4, 0) << "7";
    // Whether a value is present depends on its having been set, not on its being non-zero.
    QTest::newRow("a zero is a value") << row("v", 0.0, 2) << "0.00";
    // setValue() is not called here. Digits alone must not turn the item into a number such as
    // 0.00.
    DataTipItem missing;
    missing.setName(QStringLiteral("v"));
    missing.setDigits(2);
    QTest::newRow("no value") << missing << "n/a";
}

void TestDataTip::valueTexts()
{
    QFETCH(DataTipItem, item);
    QFETCH(QString, text);
    TipRig t;
    t.addStudy(QStringLiteral("S"), {item});
    // Which bar is chosen does not matter, since the study returns the same item for each of them;
    // choosing one is what builds the rows.
    t.tip->setBarIndex(3);
    QCOMPARE(t.valueOf(QStringLiteral("v")), text);
}

void TestDataTip::rowsOfEveryPaneUnderHeadings()
{
    TipRig t;
    // Has a colour of its own, while the Signal row beside it has none and must fall back to the
    // tip's text colour.
    DataTipItem coloured = row("MACD", 0.5, 2);
    coloured.setColor(Qt::red);
    t.addStudy(QStringLiteral("MACD"), {coloured, row("Signal", 0.25, 2)});
    t.addStudy(QStringLiteral("Quiet"), {}); // reports nothing: no heading either
    t.addStudy(QStringLiteral("RSI"), {row("RSI", 55.0, 1)});
    // Set before the rows exist, so they have to pick up the colour while they are being built.
    t.tip->setTextColor(Qt::blue);
    t.tip->setBarIndex(4);

    // By index: 0 to 3 are the bar's prices, 4 is the MACD heading with rows 5 and 6, and 7 is the
    // RSI heading with row 8. The checks below rely on these positions.
    QStringList expected{"Open", "High", "Low", "Close", "MACD", "MACD", "Signal", "RSI", "RSI"};
    QCOMPARE(t.itemNames(), expected);
    // The tip shows the chart's own record of the bar.
    const DataTipInfo info = t.r.chart->dataTipData(4);
    QStringList recordNames;
    for (const DataTipItem &item : info.items)
        recordNames << item.name();
    QCOMPARE(recordNames, expected);
    QVERIFY(info.items.at(4).isHeader() && info.items.at(7).isHeader());
    // The record carries the opening time of the bar, the same number the candles hold for index
    // 4.
    QCOMPARE(info.time, qint64(t.r.chart->candles()->timeAt(4)));
    const QList<DataTipRowWidget *> rows = t.tip->itemRows();
    // Bar 4 of the fixture closes at 104.
    QCOMPARE(rows.at(3)->valueLabel()->text(), QStringLiteral("104.00"));
    for (int i : {4, 7}) {
        // isHidden() asks about the label itself. The tip has not been activated and is not on
        // screen, so isVisible() would be false for ordinary rows as well and could not tell a
        // heading from them.
        QVERIFY(rows.at(i)->valueLabel()->isHidden());
        QVERIFY(rows.at(i)->nameLabel()->font().bold());
        QCOMPARE(rows.at(i)->nameLabel()->font().pointSize(), 10);
        QCOMPARE(rows.at(i)->nameLabel()->alignment(), Qt::AlignCenter);
    }
    QVERIFY(!rows.at(5)->valueLabel()->isHidden());
    QVERIFY(!rows.at(5)->nameLabel()->font().bold());
    QCOMPARE(rows.at(5)->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(rows.at(6)->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // Rows below the fixed ones, in order.
    auto *layout = t.tip->layout();
    // The item rows must fill the layout places straight after the last fixed row, without gaps,
    // in the order itemRows() lists them.
    const int afterFixed = layout->indexOf(t.tip->fixedRows().constLast()) + 1;
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(layout->indexOf(rows.at(i)), afterFixed + i);

    // Fewer rows for the next bar: the rows left over go at once.
    t.r.chart->removeIndicator(t.r.chart->studyPlots().constFirst());
    // The removed study is MACD, with a heading and two rows, so 9 rows shrink to 6. The guarded
    // pointer turns null when the widget is destroyed; no event loop is run here before the check,
    // so a deletion left to a later turn would show up as a failure.
    QPointer<DataTipRowWidget> last = rows.constLast();
    t.tip->setBarIndex(5);
    QCOMPARE(t.itemNames().size(), 6);
    QVERIFY(last.isNull());
}

void TestDataTip::fixedRowsKeepTheBarButStayHidden()
{
    TipRig t;
    // The expected date and time are worked out in UTC, so the time scale, and through it the tip,
    // has to use UTC too.
    t.r.chart->pricePlot()->timeScaleDraw()->setTimeSpec(Qt::UTC);
    // The checks on isVisible() below need the tip itself on screen; a child of a hidden widget is
    // never visible.
    t.tip->setActive(true);
    t.tip->setBarIndex(2);
    t.tip->setPrice(101.25);
    const QList<DataTipRowWidget *> fixed = t.tip->fixedRows();
    QCOMPARE(fixed.size(), 5);
    // Bar 2 of ten opens eight steps before kBase.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(kBase - 8 * kM5, Qt::UTC);
    QCOMPARE(fixed.at(0)->valueLabel()->text(), QLocale::c().toString(when.date(), QLocale::ShortFormat));
    QCOMPARE(fixed.at(1)->valueLabel()->text(), QLocale::c().toString(when.time(), QLocale::LongFormat));
    QVERIFY(fixed.at(0)->isVisible() && fixed.at(1)->isVisible());
    // Date and time stand without a caption: their name labels are hidden while the values show.
    QVERIFY(fixed.at(0)->nameLabel()->isHidden() && fixed.at(1)->nameLabel()->isHidden());
    QCOMPARE(fixed.at(2)->valueLabel()->text(), QStringLiteral("101.25"));
    // Bars are counted from 0 inside and from 1 on display, so index 2 reads 3/10.
    QCOMPARE(fixed.at(3)->valueLabel()->text(), QStringLiteral("3/10"));
    // The number of bars after this one: 10 - 1 - 2 = 7.
    QCOMPARE(fixed.at(4)->valueLabel()->text(), QStringLiteral("7"));
    // These rows carry current texts although they are not shown, which lets other tests read the
    // bar and the price from them.
    for (int i : {2, 3, 4})
        QVERIFY(!fixed.at(i)->isVisible());
    QVERIFY(t.tip->width() >= 150);
}

void TestDataTip::pricesShowTheTickSizesDigits_data()
{
    QTest::addColumn<int>("priceScale");
    QTest::addColumn<double>("factor"); // of the fixture's prices (bar 4 closes at 104)
    QTest::addColumn<double>("pointer");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("price");

    // A price scale of 100000 means a tick of 1/100000. Bar 4 closes at 104 * 0.0025 = 0.26,
    // padded to five places, and the pointer's 0.2612345 is rounded to 0.26123.
    QTest::newRow("tick 0.00001 near 0.26") << 100000 << 0.0025 << 0.2612345 << "0.26000" << "0.26123";
    // The close is 104 * 432.7 = 45000.8. The symbol's two digits apply here, not the one decimal
    // that automatic digits give above 1000.
    QTest::newRow("tick 0.01 above 1000") << 100 << 432.7 << 45000.27 << "45000.80" << "45000.27";
    // The fixture's opens lie halfway between ticks of 1: its prices need the tenths.
    QTest::newRow("tick 1, prices at halves") << 1 << 1.0 << 101.4 << "104.0" << "101.4";
}

// The bars' prices, the price under the pointer and the price scale's tags read with the
// digits of the symbol's tick size: a price of 0.26 on a tick of 0.00001 shows all five.
void TestDataTip::pricesShowTheTickSizesDigits()
{
    QFETCH(int, priceScale);
    QFETCH(double, factor);
    QFETCH(double, pointer);
    QFETCH(QString, close);
    QFETCH(QString, price);

    DrivenClock clock;
    cxdata::marketdata::SymbolAttributes attributes = streamtest::exchangeAttributes();
    // The price scale has to be in the attributes before the rig is built from them, which is why
    // this test does not use TipRig.
    attributes.priceScale = priceScale;
    charttest::ChartRig r(fx::DataFeed("GDAX"), attributes, charttest::cryptoServices());
    TACandles bars = streamtest::makeBars(kBase - 10 * kM5, 10);
    // One factor for the four price columns keeps each bar's high and low around its open and
    // close.
    for (QVector<double> *column : {&bars.open, &bars.high, &bars.low, &bars.close}) {
        for (double &value : *column)
            value *= factor;
    }
    QVERIFY(r.load(bars));
    auto *tip = new DataTipWidget(r.chart.get());
    tip->setLocale(QLocale::c());
    tip->setSamples(r.chart->candles());
    tip->setChart(r.chart.get());
    tip->setVisibilityMode(VisibleOnHover);
    tip->setActive(true);
    tip->setBarIndex(4);
    tip->setPrice(pointer);
    // Stays empty if there is no Close row, and the comparison then fails.
    QString shownClose;
    for (DataTipRowWidget *w : tip->itemRows()) {
        if (w->nameLabel()->text() == QLatin1String("Close"))
            shownClose = w->valueLabel()->text();
    }
    QCOMPARE(shownClose, close);
    QCOMPARE(tip->fixedRows().at(2)->valueLabel()->text(), price);
    const QString tag = r.chart->pricePlot()->axisScaleDraw(QwtPlot::yRight)->label(pointer).text();
    // The tag is compared in the default locale because the C locale was given to the tip alone.
    // The number of decimals is the count of characters after the point in the expected close:
    // "0.26000" gives 5.
    QCOMPARE(tag, QLocale().toString(pointer, 'f', close.section(QLatin1Char('.'), 1).size()));
}

void TestDataTip::aPriceReadsAlikeEverywhere_data()
{
    QTest::addColumn<int>("priceScale");
    QTest::addColumn<QVector<double>>("ohlc"); // of every bar
    QTest::addColumn<QStringList>("texts");

    // A catalogue tick of 0.01 on pairs that trade far below a unit: the prices' own steps
    // decide, not the tick's two decimals.
    QTest::newRow("0.25 on a cent tick") << 100 << QVector<double>{0.2512, 0.2534, 0.2498, 0.25}
                                         << QStringList{"0.2512", "0.2534", "0.2498", "0.2500"};
    // 2.352 needs three decimals, one more than the tick of 0.01 has; the others follow, so 2.35
    // reads 2.350.
    QTest::newRow("2.35 on a cent tick") << 100 << QVector<double>{2.352, 2.353, 2.348, 2.35}
                                         << QStringList{"2.352", "2.353", "2.348", "2.350"};
    QTest::newRow("cents on a cent tick") << 100 << QVector<double>{6500.37, 6510.0, 6490.5, 6501.25}
                                          << QStringList{"6500.37", "6510.00", "6490.50", "6501.25"};
    QTest::newRow("five places") << 100000 << QVector<double>{1.12345, 1.1241, 1.123, 1.12}
                                 << QStringList{"1.12345", "1.12410", "1.12300", "1.12000"};
}

// One price reads the same in the data tip (bars, pointer, a study drawn on the prices), on
// the price axis's tags and in the drawing tools' tracker: the symbol's digits, one rule.
void TestDataTip::aPriceReadsAlikeEverywhere()
{
    QFETCH(int, priceScale);
    QFETCH(QVector<double>, ohlc);
    QFETCH(QStringList, texts);
    // The texts of one table row share the same number of decimals, so the first one speaks for
    // the rest: "0.2512" gives 4.
    const int digits = texts.constFirst().section(QLatin1Char('.'), 1).size();

    DrivenClock clock;
    cxdata::marketdata::SymbolAttributes attributes = streamtest::exchangeAttributes();
    attributes.priceScale = priceScale;
    charttest::ChartRig r(fx::DataFeed("GDAX"), attributes, charttest::cryptoServices());
    auto *ichimoku = new IchimokuStudy;
    // Added before the bars are loaded, so digits that depend on the loaded prices have to reach a
    // study already on the chart.
    r.chart->addOverlayIndicator(ichimoku);
    TACandles bars = streamtest::makeBars(kBase - 10 * kM5, 10);
    // With identical bars, the highest high and lowest low are the same over any stretch, and the
    // Tenkan-sen can be worked out without knowing its period. For the first table row it is
    // (0.2534 + 0.2498) / 2 = 0.2516.
    bars.open.fill(ohlc.at(0));
    bars.high.fill(ohlc.at(1));
    bars.low.fill(ohlc.at(2));
    bars.close.fill(ohlc.at(3));
    QVERIFY(r.load(bars));
    streamtest::spin();

    auto *tip = new DataTipWidget(r.chart.get());
    tip->setLocale(QLocale::c());
    tip->setSamples(r.chart->candles());
    tip->setChart(r.chart.get());
    tip->setVisibilityMode(VisibleOnHover);
    tip->setActive(true);
    // The last of the ten bars gives the Tenkan-sen the longest run of bars to work from.
    tip->setBarIndex(9);
    tip->setPrice(ohlc.at(0));
    QStringList shown;
    QString tenkan;
    for (DataTipRowWidget *w : tip->itemRows()) {
        const QString name = w->nameLabel()->text();
        // The tip lists these four in the order of the expected texts, so the two lists can be
        // compared directly.
        if (QStringList{"Open", "High", "Low", "Close"}.contains(name))
            shown << w->valueLabel()->text();
        else if (name == QLatin1String("Tenkan-sen"))
            tenkan = w->valueLabel()->text();
    }
    QCOMPARE(shown, texts);
    QCOMPARE(tip->fixedRows().at(2)->valueLabel()->text(), texts.at(0));
    // The Tenkan-sen is the midpoint of the highs and lows: a price like the bars'.
    QCOMPARE(tenkan, QLocale::c().toString((ohlc.at(1) + ohlc.at(2)) / 2.0, 'f', digits));

    CandlePlot *pane = r.chart->pricePlot();
    // The digits are also read from each holder, which points to the one that went astray when a
    // text differs.
    QCOMPARE(pane->displayDigits(), digits);
    QCOMPARE(pane->quoteScaleDraw()->displayDigits(), digits);
    // The last price is the close of the final bar. The scale formats it in the default locale,
    // unlike the tip above.
    QCOMPARE(pane->quoteScaleDraw()->lastPriceText(), QLocale().toString(ohlc.at(3), 'f', digits));
    QCOMPARE(ichimoku->displayDigits(), digits);
    QCOMPARE(pane->picker()->displayDigits(), digits);
}

void TestDataTip::rowsAreRebuiltOnlyForAnotherBar()
{
    TipRig t;
    FixedRowsStudy *study = t.addStudy(QStringLiteral("S"), {row("v", 1.0, 2)});
    t.tip->setBarIndex(3);
    QCOMPARE(study->asked, 1);
    t.tip->setBarIndex(3); // the cursor moved within the bar
    // The price changes with pointer moves inside one bar, so it must update its own row without
    // asking the studies again.
    t.tip->setPrice(100.0);
    QCOMPARE(study->asked, 1);
    t.tip->setBarIndex(4);
    QCOMPARE(study->asked, 2);
}

void TestDataTip::visibilityModes()
{
    TipRig t;
    FixedRowsStudy *study = t.addStudy(QStringLiteral("S"), {row("v", 1.0, 2)});

    t.tip->setVisibilityMode(NeverVisible);
    t.tip->setActive(true);
    QVERIFY(!t.tip->isVisible());
    t.tip->setBarIndex(1); // rows are kept current all the same
    // A hidden tip still builds its rows, so they are ready if the mode changes.
    QCOMPARE(study->asked, 1);

    t.tip->setVisibilityMode(VisibleOnHover);
    QVERIFY(!t.tip->isVisible()); // the mode shows at the next enter
    t.tip->setActive(true);
    QVERIFY(t.tip->isVisible());
    t.tip->setActive(false);
    QVERIFY(!t.tip->isVisible());
    // Showing and hiding alone ask for nothing: the count still stands where setBarIndex(1) left
    // it under NeverVisible.
    QCOMPARE(study->asked, 1);
    t.tip->setActive(true);
    // Leaving makes the tip forget its bar. Without that, index 1 would look unchanged and be
    // skipped, and the rows could be out of date on return.
    t.tip->setBarIndex(1); // after leaving, the same bar counts as a new one
    QVERIFY(t.tip->isVisible());
    QCOMPARE(study->asked, 2);

    t.tip->setVisibilityMode(AlwaysVisible);
    // In this mode leaving does not hide the tip. With no bar under the cursor it turns to the
    // last one, index 9, shown as 10/10.
    t.tip->setActive(false);
    QVERIFY(t.tip->isVisible());
    QCOMPARE(t.tip->fixedRows().at(3)->valueLabel()->text(), QStringLiteral("10/10"));
    t.tip->refreshLastBar(); // no bar chosen: follows the last bar
    // Two requests more than before the switch to AlwaysVisible, where the count stood at 2.
    QCOMPARE(study->asked, 4);
    t.r.chart->reload();
    QVERIFY(t.r.answer(streamtest::makeBars(kBase - 12 * kM5, 12)));
    // setSamples() is not called again after the reload: the tip reads the new number of bars from
    // the candles it already has.
    t.tip->refreshLastBar();
    QCOMPARE(t.tip->fixedRows().at(3)->valueLabel()->text(), QStringLiteral("12/12"));
    t.tip->setBarIndex(2);
    // Taken afresh because the reload and the steps after it may have asked any number of times;
    // what matters is that the next call adds nothing.
    const int asked = study->asked;
    t.tip->refreshLastBar(); // a chosen bar stays
    QCOMPARE(study->asked, asked);
}

// Entering the chart before the cursor has named a bar shows the last bar, and a chart without
// bars shows no frame without rows.
void TestDataTip::neverAnEmptyFrame()
{
    TipRig t;
    // No bar has been named yet, so the tip has to choose one by itself.
    t.tip->setActive(true);
    QVERIFY(!t.tip->isHidden());
    QCOMPARE(t.tip->fixedRows().at(3)->valueLabel()->text(), QStringLiteral("10/10"));
    QVERIFY(!t.tip->fixedRows().at(0)->valueLabel()->text().isEmpty());
    t.tip->setBarIndex(2);
    t.tip->setActive(false);
    t.tip->setActive(true); // rows of the last visit stand until the cursor moves
    QCOMPARE(t.tip->fixedRows().at(3)->valueLabel()->text(), QStringLiteral("3/10"));

    // This tip is never given samples, which puts it in the position of a chart without bars.
    // Neither becoming active nor being handed an index may show it.
    auto *bare = new DataTipWidget(t.r.chart.get());
    bare->hide();
    bare->setChart(t.r.chart.get());
    bare->setVisibilityMode(VisibleOnHover);
    bare->setActive(true);
    bare->setBarIndex(0);
    QVERIFY(bare->isHidden());
}

namespace {

// The canvas point over bar, halfway down.
QPoint overBar(QTAChartPlot *pane, int bar)
{
    // The bottom axis counts in bar indices, so transform() turns an index into a pixel column.
    // The bar has to lie within the visible range, or the point falls outside the canvas.
    return QPoint(qRound(pane->transform(QwtPlot::xBottom, bar)), pane->canvas()->height() / 2);
}

QString barRow(DataTipWidget *tip)
{
    // The fourth fixed row holds "number/total". The row is hidden, but its text follows the
    // current bar.
    return tip->fixedRows().at(3)->valueLabel()->text();
}

} // namespace

// The chart's own tip under real pointer moves: the first move of a visit, a return elsewhere
// and a jump into another pane each name the bar under the pointer; leaving hides the tip.
void TestDataTip::followsThePointerInAndOut()
{
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    auto *study = new FixedRowsStudy(QStringLiteral("S"), {row("v", 1.0, 2)});
    chart->addIndicator(study);
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    streamtest::spin();
    // The chart's own tip, which the chart itself drives from pointer events; the test makes no
    // direct calls to set its bar.
    DataTipWidget *tip = chart->dataTip();
    CandlePlot *price = chart->pricePlot();
    const QwtScaleDiv &div = price->axisScaleDiv(QwtPlot::xBottom);
    // The first whole bar inside the visible range, and below it the last: a lower bound of 12.4
    // gives 13, and an upper bound of 47.8 gives 47. The limits 0 and 49 cut off any margin beyond
    // the 50 bars.
    const int first = qMax(0, int(std::ceil(div.lowerBound())));
    const int last = qMin(49, int(std::floor(div.upperBound())));
    // At least nine bars apart, so each stop below falls on a different bar from the stop before
    // it, and a text left from the previous move cannot pass.
    QVERIFY(last - first > 8);
    auto bar = [](int i) { return QStringLiteral("%1/50").arg(i + 1); };

    // Puts the pointer outside first, so the next move is an entry into the chart.
    h.leave();
    h.moveTo(price->canvas(), overBar(price, first + 2));
    QVERIFY(tip->isVisible());
    QCOMPARE(barRow(tip), bar(first + 2));
    h.moveTo(price->canvas(), overBar(price, first + 4));
    QCOMPARE(barRow(tip), bar(first + 4));

    h.leave();
    QVERIFY(!tip->isVisible());
    h.moveTo(price->canvas(), overBar(price, last - 3));
    QVERIFY(tip->isVisible());
    QCOMPARE(barRow(tip), bar(last - 3));

    // Straight from one canvas to the other, with no leave() in between: the study's pane has to
    // report its bar to the same tip.
    h.moveTo(study->canvas(), overBar(study, last - 1));
    QCOMPARE(barRow(tip), bar(last - 1));
    h.moveTo(price->canvas(), overBar(price, first + 6));
    QCOMPARE(barRow(tip), bar(first + 6));

    h.leave();
    QVERIFY(!tip->isVisible());
}

// With a drawing tool the tip names the bar under the pointer as ever: before a pick, while a
// pick waits for its next click, and on a return to the chart during that wait.
void TestDataTip::followsThePointerWithADrawingTool()
{
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    streamtest::spin();
    QAction tool;
    tool.setData(int(Orvane::DrawingTool));
    // A tool of three points, so a single click starts the pick and leaves it waiting for more.
    tool.setProperty("rubberBand", int(pickercode::ThreePoints));
    chart->slotSelectedToolBoxAction(&tool);
    DataTipWidget *tip = chart->dataTip();
    CandlePlot *price = chart->pricePlot();
    const QwtScaleDiv &div = price->axisScaleDiv(QwtPlot::xBottom);
    const int first = qMax(0, int(std::ceil(div.lowerBound())));
    const int last = qMin(49, int(std::floor(div.upperBound())));
    // Leaves room for the largest offset used below, first + 11, to stay on the canvas.
    QVERIFY(last - first > 12);
    auto bar = [](int i) { return QStringLiteral("%1/50").arg(i + 1); };

    h.leave();
    h.moveTo(price->canvas(), overBar(price, first + 3));
    QCOMPARE(barRow(tip), bar(first + 3));
    h.moveTo(price->canvas(), overBar(price, first + 6));
    QCOMPARE(barRow(tip), bar(first + 6));

    // The click goes to the window at the spot where the pointer already rests, so it reaches the
    // canvas by Qt's normal delivery and does not itself change the bar.
    QTest::mouseClick(h.host.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      price->canvas()->mapTo(&h.host, overBar(price, first + 6)));
    // Confirms that the pick is still open; otherwise the moves that follow would repeat the case
    // without one.
    QVERIFY(price->picker()->isActive());
    h.moveTo(price->canvas(), overBar(price, first + 9));
    QCOMPARE(barRow(tip), bar(first + 9));
    h.moveTo(price->canvas(), overBar(price, first + 11));
    QCOMPARE(barRow(tip), bar(first + 11));

    h.leave();
    h.moveTo(price->canvas(), overBar(price, last - 4));
    QCOMPARE(barRow(tip), bar(last - 4));
    h.moveTo(price->canvas(), overBar(price, last - 2));
    QCOMPARE(barRow(tip), bar(last - 2));
}

// The rows go with their study at once, not at the next move of the pointer; a new study's
// rows come the same way.
void TestDataTip::noRowsOfARemovedStudy()
{
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    // One study drawn over the prices and one in its own pane, since each kind is removed through
    // a different call.
    auto *overlay = new FixedRowsStudy(QStringLiteral("O"), {row("o", 2.0, 2)});
    auto *study = new FixedRowsStudy(QStringLiteral("S"), {row("v", 1.0, 2)});
    chart->addOverlayIndicator(overlay);
    chart->addIndicator(study);
    streamtest::spin();
    DataTipWidget *tip = chart->dataTip();
    h.leave();
    // The last pointer move of this test. Later changes in the rows must come from the studies
    // being removed or added.
    h.moveTo(chart->pricePlot()->canvas(), overBar(chart->pricePlot(), 40));
    // Reads the widgets anew at each call, because a rebuild may delete or replace the rows.
    auto names = [tip] {
        QStringList list;
        for (DataTipRowWidget *w : tip->itemRows())
            list << w->nameLabel()->text();
        return list;
    };
    QVERIFY(names().contains(QStringLiteral("v")));
    QVERIFY(names().contains(QStringLiteral("o")));

    chart->removeIndicator(study);
    streamtest::spin();
    // The heading has to go together with the rows it stood over.
    QVERIFY(!names().contains(QStringLiteral("S")));
    QVERIFY(!names().contains(QStringLiteral("v")));
    chart->removeOverlayIndicator(overlay);
    streamtest::spin();
    QVERIFY(!names().contains(QStringLiteral("o")));
    // The bar's own four prices remain, in their usual order.
    QCOMPARE(names(), QStringList({"Open", "High", "Low", "Close"}));

    chart->addIndicator(new FixedRowsStudy(QStringLiteral("N"), {row("n", 3.0, 2)}));
    streamtest::spin();
    QVERIFY(names().contains(QStringLiteral("n")));
}

// The studies are replaced (as a template load does) under a pointer resting over the prices:
// the tip still names the bar under the pointer, and the new study's rows carry the values it
// has there, not "n/a" from before it had followed the bars.
void TestDataTip::replacedStudiesShowTheirValuesUnderAStillPointer()
{
    DrivenClock clock;
    charttest::HostedChart h;
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    chart->addIndicator(new RelativeStrengthIndexPlot);
    streamtest::spin();
    DataTipWidget *tip = chart->dataTip();
    CandlePlot *price = chart->pricePlot();
    // Three bars left of the last visible one, so there is still a bar under the pointer if the
    // scale shifts a little.
    const int bar = qMin(99, int(std::floor(price->axisScaleDiv(QwtPlot::xBottom).upperBound()))) - 3;
    // Past the warm-up of the study that comes in.
    QVERIFY(bar > 50);
    h.leave();
    // Kept in the host window's coordinates: the canvas may be moved or resized when panes change,
    // while the resting pointer stays put in the window.
    const QPoint pointer = price->canvas()->mapTo(&h.host, overBar(price, bar));
    h.moveTo(&h.host, pointer);
    QVERIFY(tip->isVisible());
    QCOMPARE(barRow(tip), QStringLiteral("%1/100").arg(bar + 1));

    // Removal and addition follow each other without spinning events in between, so the tip has to
    // cope with both changes before the pointer moves again.
    chart->removeAllIndicators();
    auto *macd = new MacdPlot;
    chart->addIndicator(macd);
    streamtest::spin();

    // The new pane may have moved the time scale under the pointer.
    const int under = int(std::lround(
        price->invTransform(QwtPlot::xBottom, price->canvas()->mapFrom(&h.host, pointer).x())));
    QVERIFY(tip->isVisible());
    QCOMPARE(barRow(tip), QStringLiteral("%1/100").arg(under + 1));
    const QVector<DataTipItem> expected = macd->dataTipItems(under);
    QVERIFY(!expected.isEmpty());
    QStringList section;
    bool inMacd = false;
    for (DataTipRowWidget *w : tip->itemRows()) {
        // A hidden value label marks a heading. Rows are collected from the MACD heading up to the
        // next heading, which leaves out the prices and any other study.
        if (w->valueLabel()->isHidden()) {
            inMacd = w->nameLabel()->text() == macd->indicatorName();
            continue;
        }
        if (inMacd)
            section << w->nameLabel()->text() + QLatin1Char('=') + w->valueLabel()->text();
    }
    // Checked first because the loop indexes both lists by the length of the expected one.
    QCOMPARE(section.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // Without this, a study that had no values yet would match a tip showing "n/a", and the
        // test would pass for the wrong reason.
        QVERIFY(expected.at(i).isValueSet());
        // Built with the tip's own locale and the item's digits, since this tip was not switched
        // to the C locale.
        QCOMPARE(section.at(i), expected.at(i).name() + QLatin1Char('=')
                                    + formatNumber(tip->locale(), expected.at(i).value(), expected.at(i).digits()));
    }
}

void TestDataTip::colourScheme()
{
    TipRig t;
    ChartColorScheme scheme(1);
    // The rows are built before the scheme is applied, so existing rows have to be recoloured, not
    // just those created later.
    t.tip->setBarIndex(1);
    t.tip->setColorScheme(scheme);
    QCOMPARE(t.tip->palette().brush(QPalette::Window), scheme.brush(5));
    QCOMPARE(t.tip->palette().color(QPalette::WindowText), scheme.color(7));
    QCOMPARE(t.tip->lineWidth(), 2);
    // Rows use colour 6 while the tip's own text role uses colour 7, so inheriting the tip's
    // palette is not enough; each row needs its colour set.
    for (DataTipRowWidget *w : t.tip->fixedRows() + t.tip->itemRows())
        QCOMPARE(w->palette().color(QPalette::WindowText), scheme.color(6));
}

void TestDataTip::dragging()
{
    QWidget window;
    window.resize(400, 300);
    auto *panel = new QWidget(&window);
    panel->setGeometry(10, 20, 50, 40);
    auto *dragger = new corvexa::Draggable(panel);
    dragger->setEnabled(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Enabling the dragger is what puts the open hand on the panel; no mouse event has been sent
    // yet.
    QCOMPARE(panel->cursor().shape(), Qt::OpenHandCursor);

    auto send = [panel](QEvent::Type type, QPoint local, Qt::MouseButton button) {
        // The global position is worked out from where the panel is at the moment of sending, so
        // local points are relative to its current place. A release reports no buttons still held,
        // as Qt does for real events.
        QMouseEvent event(type, local, panel->mapToGlobal(local), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &event);
    };
    // The right button must not start a drag. With the left one, this move would have shifted the
    // panel by 25 in both directions.
    send(QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    send(QEvent::MouseMove, QPoint(30, 30), Qt::RightButton);
    QCOMPARE(panel->pos(), QPoint(10, 20));

    send(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    QCOMPARE(panel->cursor().shape(), Qt::ClosedHandCursor);
    send(QEvent::MouseMove, QPoint(35, 12), Qt::LeftButton); // 30 right, 7 down
    // The grabbed point stays under the pointer: (35, 12) - (5, 5) = (30, 7), added to (10, 20)
    // gives (40, 27).
    QCOMPARE(panel->pos(), QPoint(40, 27));
    send(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    QCOMPARE(panel->cursor().shape(), Qt::OpenHandCursor);
    // The release ended the drag, so a later move without a button leaves the panel alone.
    send(QEvent::MouseMove, QPoint(50, 50), Qt::NoButton);
    QCOMPARE(panel->pos(), QPoint(40, 27));

    dragger->setEnabled(false);
    send(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // Were the dragger still enabled, this would take the panel from (40, 27) to (60, 47).
    send(QEvent::MouseMove, QPoint(25, 25), Qt::LeftButton);
    QCOMPARE(panel->pos(), QPoint(40, 27));
    // Disabling also withdraws the cursor set on the panel, which then shows its parent's cursor
    // again.
    QVERIFY(!panel->testAttribute(Qt::WA_SetCursor));
}

void TestDataTip::dataWindow_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // Floating-point values get five decimals, while the integers below are printed plainly,
    // without decimals or group separators.
    QTest::newRow("double") << QVariant(1.5) << "1.50000";
    QTest::newRow("integer") << QVariant(1234567) << "1234567";
    QTest::newRow("64-bit integer") << QVariant(qint64(-42)) << "-42";
    QTest::newRow("text") << QVariant(QStringLiteral("Bid")) << "Bid";
    const QDateTime when(QDate(2018, 1, 15), QTime(10, 5), Qt::UTC);
    QTest::newRow("date-time") << QVariant(when) << QLocale::c().toString(when, QLocale::NarrowFormat);
    // A study's warm-up: the row stays, without a number the study never computed.
    QTest::newRow("no value") << QVariant() << "n/a";
    // A NaN sits in a valid QVariant of type double, so testing the variant for validity is not
    // enough to catch it.
    QTest::newRow("not a number") << QVariant(std::nan("")) << "n/a";
}

void TestDataTip::dataWindow()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QtaChartDataWindow window;
    window.setLocale(QLocale::c());
    // One entry becomes one table row, with the key in column 0 and the formatted value in column
    // 1.
    window.setValues({{QStringLiteral("key"), value}});
    QCOMPARE(window.table()->rowCount(), 1);
    QCOMPARE(window.table()->item(0, 0)->text(), QStringLiteral("key"));
    QCOMPARE(window.table()->item(0, 1)->text(), text);
}

void TestDataTip::dataWindowReplacesItsRows()
{
    QtaChartDataWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Data Window"));
    QVERIFY(window.windowFlags() & Qt::Tool);
    QCOMPARE(window.table()->columnCount(), 2);
    QVERIFY(window.table()->horizontalHeader()->isHidden() && window.table()->verticalHeader()->isHidden());
    QCOMPARE(window.table()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Handed over as b, a, c to show that the order of the rows comes from the keys and not from
    // the order given.
    window.setValues({{QStringLiteral("b"), 2.0}, {QStringLiteral("a"), 1.0}, {QStringLiteral("c"), 3.0}});
    QCOMPARE(window.table()->rowCount(), 3);
    QCOMPARE(window.table()->item(0, 0)->text(), QStringLiteral("a")); // key order
    // A new set replaces the old one: a, b and c disappear and are not merged with z.
    window.setValues({{QStringLiteral("z"), 9.0}});
    QCOMPARE(window.table()->rowCount(), 1);
    QCOMPARE(window.table()->item(0, 0)->text(), QStringLiteral("z"));
    // An empty set clears the table, so no values of an earlier bar linger.
    window.setValues({});
    QCOMPARE(window.table()->rowCount(), 0);
}

// Supplies main() and runs the tests in the order the slots are declared. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDataTip)
#include "tst_datatip.moc"
