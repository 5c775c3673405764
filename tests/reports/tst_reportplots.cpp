// The seven statement charts computed from small tables: points and bars, grouping by
// period, value types, titles, the bar axes' labels, and what an empty table leaves.

#include <QSignalSpy>
#include <QtTest>

#include <qwt_date.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include "reports/accountactivityplot.h"
#include "reports/balancechangeplot.h"
#include "reports/barchartscaledraw.h"
#include "reports/cumulativeprofitplot.h"
#include "reports/durationprofitplot.h"
#include "reports/qfcreport.h"
#include "reports/reportanalyticdownloader.h"
#include "reports/symbolpopularityplot.h"
#include "reports/tradesclosedplot.h"
#include "reports/winnerslosersplot.h"

namespace {

using Points = QVector<QPointF>;
using Groups = QList<QVector<double>>;

// Builds a local time in spite of the name, as the parser does for date cells. The expected points
// go through it too, so rows and results share one time zone.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Qwt places dates on an axis as milliseconds since 1970 in a double; this turns an expected date
// into such a position.
double ms(const QDateTime &time)
{
    return QwtDate::toDouble(time);
}

// Delivers one table to the report's models as the downloader does; column types are not
// needed since the rows already hold converted values.
void deliver(QFCReport &report, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    QList<StringCell> head;
    for (const QString &name : columns)
        head.append({{"name", name}});
    QList<VariantCell> data;
    for (const QVariantList &values : rows) {
        VariantCell row;
        // A row may be shorter than the column list, and its last cells are then missing. Several
        // tests below give five values for the six activity columns and so leave out ticket_id.
        for (int i = 0; i < columns.size() && i < values.size(); ++i)
            row.insert(columns.at(i), values.at(i));
        data.append(row);
    }
    // Emitting the downloader's own signal takes the same way into the models as a real download.
    // The tests rely on the models being filled when this returns, since they call calculate()
    // straight away.
    emit report.downloader()->finishedTable(table, data, head);
}

// The order pairs with the plain value lists in the tests, so a column inserted in the middle
// would shift the values of each row.
const QStringList kActivity = {"time_posted", "type_id", "amount", "balance", "grouping_type", "ticket_id"};
// grouping_type stays last because symbolPopularity overwrites the last value of a row to change
// it.
const QStringList kTrades = {"symbol",    "quantity", "open_date", "close_date", "open_rate",
                             "close_rate", "gross_pl", "precision", "ticket_id",  "grouping_type"};

// The closing 2 is the grouping_type of a row that the charts count; the tests use 1 for rows that
// must be left out. A negative quantity makes a short trade.
QVariantList trade(const QString &symbol, int quantity, const QDateTime &open, const QDateTime &close,
                   double openRate, double closeRate, double profit, int precision = 5, int ticket = 0)
{
    return {symbol, quantity, open, close, openRate, closeRate, profit, precision, ticket, 2};
}

// A plot without a curve gives no points, so a test can expect an empty result whether the curve
// is missing or merely has no samples.
Points curvePoints(const QwtPlot &plot)
{
    Points points;
    const QwtPlotItemList items = plot.itemList(QwtPlotItem::Rtti_PlotCurve);
    if (items.isEmpty())
        return points;
    const auto *curve = static_cast<const QwtPlotCurve *>(items.first());
    for (size_t i = 0; i < curve->dataSize(); ++i)
        points.append(curve->sample(int(i)));
    return points;
}

// Takes the first bar chart without checking that there is one, so calculate() must have run on
// the plot before. groups() needs the same.
Points barPoints(const QwtPlot &plot)
{
    Points points;
    const QwtPlotItemList items = plot.itemList(QwtPlotItem::Rtti_PlotBarChart);
    const auto *bars = static_cast<const QwtPlotBarChart *>(items.first());
    for (size_t i = 0; i < bars->dataSize(); ++i)
        points.append(bars->sample(int(i)));
    return points;
}

// Keeps only the values of each group and drops its position on the axis, so the comparisons rest
// on the order of the groups.
Groups groups(const QwtPlot &plot)
{
    Groups result;
    const QwtPlotItemList items = plot.itemList(QwtPlotItem::Rtti_PlotMultiBarChart);
    const auto *bars = static_cast<const QwtPlotMultiBarChart *>(items.first());
    for (size_t i = 0; i < bars->dataSize(); ++i) {
        result.append(bars->sample(int(i)).set);
    }
    return result;
}

// Asks the scale draw for the labels at 0, 1, 2 and so on. Tests pass one more than the number of
// bars to see that the position past the last bar stays blank.
QStringList axisLabels(const QwtPlot &plot, int count)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << plot.axisScaleDraw(QwtPlot::xBottom)->label(i).text();
    return labels;
}

QString titleText(const QwtPlot &plot)
{
    return plot.title().text();
}

} // namespace

// The chart tests fill a QFCReport through deliver(), build a plot on it, choose a grouping or
// value type, call calculate() and read the samples back from the Qwt items. calculate() is called
// again after each change of data or settings whose result is compared. As the tests show,
// grouping 0 is Trade, 4 Day, 5 Week and 6 Month, and value type 0 is the balance, 1 percent and 2
// pips.
class tst_reportplots : public QObject
{
    Q_OBJECT

private slots:
    void accountActivityByTrade();
    void accountActivityByWeek();
    void accountActivityOfOneWeek();
    void onePeriodStandsOnItsOwnSpan_data();
    void onePeriodStandsOnItsOwnSpan();
    void cumulativeProfit_data();
    void cumulativeProfit();
    void durationProfit_data();
    void durationProfit();
    void balanceChange();
    void symbolPopularity();
    void tradesClosedCountsByDay();
    void winnersAndLosers();
    void closedTradeChartsClearOnEmptyTable();
    void titles();
    void barScaleDraws();
};

void tst_reportplots::accountActivityByTrade()
{
    QFCReport report;
    QList<QVariantList> rows;
    for (int i = 0; i < 6; ++i)
        rows.append({utc(2018, 1, 2 + i), 3, 10, 100 + i, (i == 1 || i == 4 || i == 5) ? 2 : 1});
    deliver(report, "account_activity", kActivity, rows);
    AccountActivityPlot plot(&report);
    plot.setGrouping(0);
    plot.calculate();
    // By trade, x is the row's place in the table with the skipped rows counted: rows 1, 4 and 5
    // stand at 1, 4 and 5 and not at 0, 1 and 2.
    QCOMPARE(curvePoints(plot), Points({{1, 101}, {4, 104}, {5, 105}}));
}

void tst_reportplots::accountActivityByWeek()
{
    QFCReport report;
    deliver(report, "account_activity", kActivity,
            {{utc(2018, 1, 2, 9), 1, 0, 100, 2},
             {utc(2018, 1, 4, 9), 3, 20, 120, 2},
             {utc(2018, 1, 5, 9), 3, 20, 500, 1},
             {utc(2018, 1, 9, 9), 3, -30, 90, 2}});
    AccountActivityPlot plot(&report);
    // Week is what the plot starts with; no grouping is set in this test.
    QCOMPARE(plot.grouping(), 5);
    plot.calculate();
    // Weeks start on Monday (1 and 8 January 2018); the first point shows the first row's balance.
    QCOMPARE(curvePoints(plot), Points({{ms(utc(2018, 1, 1)), 100}, {ms(utc(2018, 1, 8)), 90}}));
    QVERIFY(titleText(plot).startsWith("Account Activity (Week)<br>"));
}

// A deposit and five closed trades in one week: the week's one point is the balance the week
// ended with, not the deposit before the trades.
void tst_reportplots::accountActivityOfOneWeek()
{
    QFCReport report;
    deliver(report, "account_activity", kActivity,
            {{utc(2026, 12, 14, 9), 1, 50000, 50000, 2},
             {utc(2026, 12, 15, 10), 3, -2100.5, 47899.5, 2},
             {utc(2026, 12, 15, 14), 3, 310.2, 48209.7, 2},
             {utc(2026, 12, 16, 9), 3, -4000, 44209.7, 2},
             {utc(2026, 12, 16, 11), 3, -1818.3, 42391.4, 2},
             {utc(2026, 12, 16, 12), 3, -200, 42191.4, 2}});
    AccountActivityPlot plot(&report);
    plot.calculate();
    // Here the first week is also the last. Taking the first row's balance, as the chart does when
    // more weeks follow, would show 50000; the expected 42191.4 is the balance of the last row,
    // placed at Monday 14 December.
    QCOMPARE(curvePoints(plot), Points({{ms(utc(2026, 12, 14)), 42191.4}}));
}

void tst_reportplots::onePeriodStandsOnItsOwnSpan_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("till");
    // The bounds are the starts of the periods before and after the one with the point. For the
    // row of 3 January that is 2 to 4 January by day, 25 December to 8 January by week, and 1
    // December to 1 February by month.
    QTest::newRow("Day") << 4 << utc(2018, 1, 2) << utc(2018, 1, 4);
    QTest::newRow("Week") << 5 << utc(2017, 12, 25) << utc(2018, 1, 8);
    QTest::newRow("Month") << 6 << utc(2017, 12, 1) << utc(2018, 2, 1);
}

// A statement whose rows fall in one period gives one point: the axis shows the periods
// around it, not decades; a second period brings the automatic scale back.
void tst_reportplots::onePeriodStandsOnItsOwnSpan()
{
    QFETCH(int, grouping);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, till);
    QFCReport report;
    deliver(report, "account_activity", kActivity, {{utc(2018, 1, 3, 9), 1, 0, 100, 2}});
    AccountActivityPlot plot(&report);
    plot.setGrouping(grouping);
    plot.calculate();
    // Qwt works out the scale division in updateAxes(). Without this call the bounds read below
    // would still be those from before the calculation.
    plot.updateAxes();
    QCOMPARE(curvePoints(plot).size(), 1);
    const QwtScaleDiv &axis = plot.axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(axis.lowerBound(), ms(from));
    QCOMPARE(axis.upperBound(), ms(till));

    // 3 June lies in another day, week and month than 3 January, so this gives two points for each
    // of the three groupings.
    deliver(report, "account_activity", kActivity,
            {{utc(2018, 1, 3, 9), 1, 0, 100, 2}, {utc(2018, 6, 3, 9), 3, 20, 120, 2}});
    plot.calculate();
    plot.updateAxes();
    QVERIFY(plot.axisAutoScale(QwtPlot::xBottom));
    // The exact automatic bounds depend on how Qwt rounds to its ticks. It is enough that five
    // months of data do not stretch the axis to two years.
    QVERIFY(plot.axisScaleDiv(QwtPlot::xBottom).upperBound() - plot.axisScaleDiv(QwtPlot::xBottom).lowerBound()
            < ms(utc(2019, 1, 1)) - ms(utc(2017, 1, 1)));
}

void tst_reportplots::cumulativeProfit_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<Points>("expected");
    // The deposit of 1000 is no profit, so the sum starts at 0: -50, then -50 + 20 = -30. The
    // deposit still counts as row 0, which is why x begins at 1.
    QTest::newRow("Trade") << 0 << Points({{1, -50}, {2, -30}});
    // One period alone shows the total it ended with.
    QTest::newRow("Month") << 6 << Points({{ms(utc(2018, 3, 1)), -30}});
    // Each day shows the running total and not the day's own result. The deposit's day, 1 March,
    // gets no point.
    QTest::newRow("Day") << 4 << Points({{ms(utc(2018, 3, 2)), -50}, {ms(utc(2018, 3, 3)), -30}});
}

void tst_reportplots::cumulativeProfit()
{
    QFETCH(int, grouping);
    QFETCH(Points, expected);
    QFCReport report;
    deliver(report, "account_activity", kActivity,
            {{utc(2018, 3, 1), 1, 1000, 1000, 2}, {utc(2018, 3, 2), 3, -50, 950, 2}, {utc(2018, 3, 3), 3, 20, 970, 2}});
    CumulativeProfitPlot plot(&report);
    plot.setGrouping(grouping);
    plot.calculate();
    QCOMPARE(curvePoints(plot), expected);
}

void tst_reportplots::durationProfit_data()
{
    QTest::addColumn<int>("valueType");
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<Points>("expected");

    // From 8:30 to 10:00 is 1.5 hours, the x value of the points expected below.
    const QDateTime open = utc(2018, 3, 5, 8, 30), close = utc(2018, 3, 5, 10, 0);
    // At precision 5 a pip is 0.0001, so a rise of 0.0025 makes 25 pips. The short trade below has
    // the same rates and gets the opposite sign.
    QTest::newRow("pips long, precision 5")
        << 2 << trade("EUR/USD", 1000, open, close, 1.10000, 1.10250, 25) << Points({{1.5, 25}});
    QTest::newRow("pips short, precision 5")
        << 2 << trade("EUR/USD", -1000, open, close, 1.10000, 1.10250, -25) << Points({{1.5, -25}});
    // At precision 3 a pip is 0.01, and 0.250 / 0.01 is 25 again.
    QTest::newRow("pips precision 3")
        << 2 << trade("USD/JPY", 1000, open, close, 110.000, 110.250, 25, 3) << Points({{1.5, 25}});
    // A pip is ten units of the last digit, so at precision 1 it is 1 and the rise of 2.5 gives
    // 2.5. The row's profit is 25, which shows that pips come from the rates and not from the
    // profit.
    QTest::newRow("pips precision 1")
        << 2 << trade("XAU/USD", 1000, open, close, 1300.0, 1302.5, 25, 1) << Points({{1.5, 2.5}});
    QTest::newRow("balance") << 0 << trade("EUR/USD", 1000, open, close, 1, 1, -12.5) << Points({{1.5, -12.5}});
    QTest::newRow("percent of the ticket's balance")
        << 1 << trade("EUR/USD", 1000, open, close, 1, 1, 50, 5, 11) << Points({{1.5, 5}});
    // Without a balance to divide by the percentage has no value, so the trade gives no point at
    // all instead of one at 0.
    QTest::newRow("percent without a posting is left out")
        << 1 << trade("EUR/USD", 1000, open, close, 1, 1, 50, 5, 99) << Points();
}

void tst_reportplots::durationProfit()
{
    QFETCH(int, valueType);
    QFETCH(QVariantList, row);
    QFETCH(Points, expected);
    QFCReport report;
    deliver(report, "account_activity", kActivity, {{utc(2018, 3, 5), 3, -50, 1050, 2, 11}});
    deliver(report, "closed_trades", kTrades, {row});
    DurationProfitPlot plot(&report);
    QVERIFY(plot.isValueTypeSupported());
    QVERIFY(!plot.isGroupingSupported());
    plot.setValueType(valueType);
    plot.calculate();
    const Points points = curvePoints(plot);
    // The sizes are compared first, so the loop cannot read past the expected points.
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < points.size(); ++i) {
        QVERIFY2(qFuzzyCompare(points.at(i).x(), expected.at(i).x()), qPrintable(QString::number(points.at(i).x())));
        // Differences of rates are not exact in binary, so the values are compared with a
        // tolerance. qFuzzyCompare works relative to the size of its arguments and is of no use
        // near 0, hence the 1 added to both sides.
        QVERIFY2(qFuzzyCompare(1 + points.at(i).y(), 1 + expected.at(i).y()),
                 qPrintable(QString::number(points.at(i).y(), 'g', 17)));
    }
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Duration (Hours)"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Profit (%1)").arg(plot.valueTypeSymbol()));
}

void tst_reportplots::balanceChange()
{
    QFCReport report;
    deliver(report, "account_activity", kActivity,
            {{utc(2018, 3, 1), 1, 1000, 1000, 2},
             {utc(2018, 3, 5, 10), 3, -50, 950, 2},
             {utc(2018, 3, 5, 12), 3, 20, 970, 2},
             {utc(2018, 3, 9), 3, 400, 970, 1},
             {utc(2018, 4, 2), 3, 30, 1000, 2}});
    BalanceChangePlot plot(&report);
    plot.setGrouping(6);
    plot.calculate();
    // March is -50 + 20 = -30. The deposit is not a change from trading, and the 400 has
    // grouping_type 1, so neither enters the sum.
    QCOMPARE(barPoints(plot), Points({{ms(utc(2018, 3, 1)), -30}, {ms(utc(2018, 4, 1)), 30}}));

    plot.setGrouping(0);
    plot.calculate();
    // By trade a bar stands at the time of its posting, unlike the curves of account activity and
    // cumulative profit, where x is the row's place in the table.
    QCOMPARE(barPoints(plot), Points({{ms(utc(2018, 3, 5, 10)), -50}, {ms(utc(2018, 3, 5, 12)), 20},
                                      {ms(utc(2018, 4, 2)), 30}}));
    QVERIFY(titleText(plot).startsWith("Balance Change (Trade)"));
}

void tst_reportplots::symbolPopularity()
{
    QFCReport report;
    const QDateTime t = utc(2018, 3, 5);
    QVariantList ignored = trade("GBP/USD", 1000, t, t, 1, 1, 1);
    // Makes the third symbol's row one that the chart must leave out, so GBP/USD may appear
    // neither as a group nor as a label.
    ignored.last() = 1;
    deliver(report, "closed_trades", kTrades,
            {trade("EUR/USD", 1000, t, t, 1, 1, 1), trade("EUR/USD", -1000, t, t, 1, 1, 1),
             trade("AUD/JPY", 0, t, t, 1, 1, 1), ignored});
    SymbolPopularityPlot plot(&report);
    QVERIFY(!plot.isGroupingSupported());
    plot.calculate();
    // A group holds the total, the long and the short trades of one symbol, sorted by name and not
    // by delivery. EUR/USD has one of each, so 2, 1, 1. The AUD/JPY trade with quantity 0 is
    // counted as long.
    QCOMPARE(groups(plot), Groups({{1, 1, 0}, {2, 1, 1}}));
    QCOMPARE(axisLabels(plot, 3), QStringList({"AUD/JPY", "EUR/USD", ""}));
    QVERIFY(titleText(plot).startsWith("Symbol Popularity<br>"));
}

void tst_reportplots::tradesClosedCountsByDay()
{
    QFCReport report;
    deliver(report, "closed_trades", kTrades,
            {trade("EUR/USD", 1, utc(2018, 3, 5), utc(2018, 3, 5, 9), 1, 1, 1),
             trade("EUR/USD", 1, utc(2018, 3, 5), utc(2018, 3, 5, 17), 1, 1, 1),
             trade("EUR/USD", 1, utc(2018, 3, 5), utc(2018, 3, 7, 1), 1, 1, 1)});
    TradesClosedPlot plot(&report);
    plot.setGrouping(0);
    plot.calculate();
    // This chart does not keep the grouping by trade; after calculate() it stands on Day, and its
    // title says so.
    QCOMPARE(plot.grouping(), 4);
    // Trades are counted by their close date: the three open on the same day, but the last closes
    // on 7 March. 6 March has no trade and gets no bar.
    QCOMPARE(barPoints(plot), Points({{ms(utc(2018, 3, 5)), 2}, {ms(utc(2018, 3, 7)), 1}}));
    QVERIFY(titleText(plot).startsWith("Trades Closed (Day)<br>"));
}

void tst_reportplots::winnersAndLosers()
{
    QFCReport report;
    const QDateTime open = utc(2018, 3, 5);
    deliver(report, "closed_trades", kTrades,
            {trade("EUR/USD", 1, open, utc(2018, 3, 5, 9), 1, 1, -0.4),
             trade("EUR/USD", 1, open, utc(2018, 3, 5, 9), 1, 1, -0.5),
             trade("EUR/USD", 1, open, utc(2018, 3, 5, 9), 1, 1, -0.6),
             trade("EUR/USD", 1, open, utc(2018, 3, 5, 9), 1, 1, -2),
             trade("EUR/USD", 1, open, utc(2018, 3, 6, 9), 1, 1, 3)});
    WinnersLosersPlot plot(&report);
    plot.setGrouping(0);
    plot.calculate();
    QCOMPARE(plot.grouping(), 4);
    // A group holds winners, then losers. On the first day -0.4 and -0.5 count with the winners
    // and -0.6 and -2 with the losers, as when the profit is rounded to a whole number with -0.5
    // going to 0.
    QCOMPARE(groups(plot), Groups({{2, 2}, {1, 0}}));
    const QStringList labels = axisLabels(plot, 3);
    QCOMPARE(labels.at(2), QString());
    // Only the day numbers are looked for, which leaves the rest of the date format open.
    QVERIFY2(labels.at(0).contains("05") && labels.at(1).contains("06"), qPrintable(labels.join('|')));
}

void tst_reportplots::closedTradeChartsClearOnEmptyTable()
{
    QFCReport report;
    const QDateTime t = utc(2018, 3, 5);
    deliver(report, "closed_trades", kTrades, {trade("EUR/USD", 1, t, t, 1, 1, 1)});
    SymbolPopularityPlot popularity(&report);
    TradesClosedPlot closed(&report);
    WinnersLosersPlot winners(&report);
    for (ReportPlot *plot : QList<ReportPlot *>{&popularity, &closed, &winners})
        plot->calculate();
    QCOMPARE(groups(popularity).size(), 1);

    // The head is delivered without rows. The same plots are calculated again, because what
    // matters is that the samples of the first run go away.
    deliver(report, "closed_trades", kTrades, {});
    for (ReportPlot *plot : QList<ReportPlot *>{&popularity, &closed, &winners})
        plot->calculate();
    // The chart items stay attached and merely hold no samples; without an item the helper
    // functions would have nothing to read.
    QCOMPARE(groups(popularity).size(), 0);
    // The label has to go as well, or the old symbol would remain under an empty chart.
    QCOMPARE(axisLabels(popularity, 1), QStringList({""}));
    QCOMPARE(barPoints(closed).size(), 0);
    QCOMPARE(groups(winners).size(), 0);
}

void tst_reportplots::titles()
{
    QFCReport report;
    AccountActivityPlot plot(&report);
    plot.setGrouping(3);
    // Number 3 has no name, which leaves the brackets in the title empty.
    QCOMPARE(plot.groupingName(), QString());
    plot.calculate();
    QCOMPARE(titleText(plot), QStringLiteral("Account Activity ()<br><b><small>Unknown - Unknown"));

    // The period in the title comes from the statement's parameters and not from its rows: no
    // table has been delivered here, yet both dates appear.
    emit report.downloader()->parameters({{"from", "2018-03-01"}, {"till", "2018-03-31"}});
    plot.setGrouping(6);
    plot.calculate();
    QCOMPARE(titleText(plot), QStringLiteral("Account Activity (Month)<br><b><small>2018-03-01 - 2018-03-31"));
    // Calculating without an activity table has to pass quietly and give no points.
    QCOMPARE(curvePoints(plot).size(), 0);

    plot.setValueType(0);
    // U+00A4 is the generic currency sign, which stands for no particular currency.
    QCOMPARE(plot.valueTypeSymbol(), QString(QChar(0x00A4)));
    plot.setValueType(2);
    QCOMPARE(plot.valueTypeSymbol(), QStringLiteral("Pips"));
    // A number outside the known value types is accepted and has an empty symbol.
    plot.setValueType(7);
    QCOMPARE(plot.valueTypeSymbol(), QString());
}

void tst_reportplots::barScaleDraws()
{
    const BarChartScaleDraw labels({"a", "b", "c", "d"});
    // A position is rounded to the nearest index before the label is looked up: 2.5 goes to 3, the
    // last label, and -0.5 goes to 0, while -0.6 goes to -1 and 3.5 to 4, which both lie outside
    // the list and give no text.
    QCOMPARE(labels.label(2.5).text(), QStringLiteral("d"));
    QCOMPARE(labels.label(-0.5).text(), QStringLiteral("a"));
    QCOMPARE(labels.label(-0.6).text(), QString());
    QCOMPARE(labels.label(3.5).text(), QString());
    QVERIFY(!labels.hasComponent(QwtAbstractScaleDraw::Ticks));

    // With no dates even position 0 is out of range, so a format alone must not lead to a lookup.
    BarChartDateScaleDraw none({}, Qt::UTC);
    none.setIntervalFormat(4);
    QCOMPARE(none.label(0).text(), QString());

    BarChartDateScaleDraw dates({ms(QDateTime(QDate(2018, 3, 5), QTime(0, 0), Qt::UTC))}, Qt::UTC);
    // The date is there, but no interval format has been chosen, so the label stays empty until
    // the next line sets one.
    QCOMPARE(dates.label(0).text(), QString());
    dates.setIntervalFormat(6);
    // 0.4 rounds to index 0, the only date. Only the year is looked for, so the wording of the
    // month may vary.
    QVERIFY2(dates.label(0.4).text().contains("2018"), qPrintable(dates.label(0.4).text()));
    QCOMPARE(dates.label(1).text(), QString());
}

QTEST_MAIN(tst_reportplots)
#include "tst_reportplots.moc"
