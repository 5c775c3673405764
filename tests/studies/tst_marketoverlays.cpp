// The overlays of closed trades, daily pivots and the best bid and ask, each on a real chart
// fed by a fake feed: the closed trades from a session stand-in's model, the pivots' daily bars
// from the feed's "D1" answers, the bid and ask from its live prices.

#include <QDateTime>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

#include <qwt_symbol.h>

#include "drawings/trend.h"
#include "marketdata/itradingsession.h"
#include "overlayrig.h"
#include "studies/overlays/bestbidasklinesstudy.h"
#include "studies/overlays/closedtradeplot.h"
#include "studies/overlays/pivotpointindicator.h"

using overlaytest::OverlayRig;
using streamtest::kBase;
using streamtest::kM5;

namespace {

constexpr qint64 kHour = 3600 * 1000;
// Both lengths are qint64 so that products stay in 64 bits: the weekly test's 20 * 7 * kDay is
// 12,096,000,000 ms, far beyond a 32-bit int.
constexpr qint64 kDay = 24 * kHour;
// Tuesday 2018-01-16 10:00 UTC; the New York trading days begin at 22:00 UTC (17:00 EST).
constexpr qint64 kTuesday = kBase + kDay;
// kBase is Monday 10:00 UTC, so twelve hours back is the opening of Monday's New York trading day.
// Adding kDay gives the opening of Tuesday's, the day in which the bars from kTuesday lie.
constexpr qint64 kMondayStart = kBase - 12 * kHour; // Sunday 22:00 UTC

// The broker session as the closed-trades overlay sees it: a model of the broker's closed-trades
// columns and the tables' loading.
class FakeSession : public ITradingSession
{
public:
    // The 29 columns must exist before a trade is added: setData on an index outside the model
    // stores nothing, so each column constant used in addTrade has to be below 29.
    FakeSession()
        : model(0, 29)
    {
    }
    cxdata::session::SessionState sessionState() const override { return {}; }
    bool isTablesLoaded() const override { return loaded; }
    QAbstractItemModel *symbolTable() const override { return nullptr; }
    int symbolTableColumn() const override { return 0; }
    // Null until the tables are loaded, even if trades were already added. The cast is needed
    // because the getter is const while the interface hands out a mutable model; the session keeps
    // ownership.
    QAbstractItemModel *closedTradesModel() const override { return loaded ? const_cast<QStandardItemModel *>(&model) : nullptr; }
    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed("FXCM"); }

    void load()
    {
        // The flag has to be set before the signal goes out: a directly connected slot that asks
        // for the model while handling tablesLoaded() would otherwise still get null.
        loaded = true;
        emit tablesLoaded();
    }

    // A closed trade as the broker's table holds it: the values also under UserRole + 1 + column.
    void addTrade(const QString &instrument, const QString &buySell, double openRate, qint64 openTime,
                  double closeRate, qint64 closeTime)
    {
        // The row count before the insertion is the index of the new last row, so trades keep the
        // order in which they were added.
        const int row = model.rowCount();
        model.insertRow(row);
        // Writes a value twice: in its own cell, and in column 0 of the same row under a role
        // derived from the column. A value of column 3, for example, is also found in column 0
        // under UserRole + 4, so a reader can take the whole trade from one index.
        const auto set = [&](int column, const QVariant &value) {
            model.setData(model.index(row, column), value);
            model.setData(model.index(row, 0), value, Qt::UserRole + 1 + column);
        };
        set(ClosedTradePlot::BuySellColumn, buySell);
        set(ClosedTradePlot::OpenRateColumn, openRate);
        set(ClosedTradePlot::OpenTimeColumn, QDateTime::fromMSecsSinceEpoch(openTime, Qt::UTC));
        set(ClosedTradePlot::CloseRateColumn, closeRate);
        set(ClosedTradePlot::CloseTimeColumn, QDateTime::fromMSecsSinceEpoch(closeTime, Qt::UTC));
        set(ClosedTradePlot::InstrumentColumn, instrument);
    }

    QStandardItemModel model;
    // Public so that a test can start with tables that are already loaded, without the signal that
    // load() sends.
    bool loaded = false;
};

// Picks the overlay's items of one type and keeps their order, which the tests rely on when they
// index the result. The returned pointers share ownership, so an item stays valid in the test even
// if the overlay drops it.
template <typename Item>
QList<QSharedPointer<Item>> itemsOf(IndicatorPlot *overlay)
{
    QList<QSharedPointer<Item>> items;
    for (const QSharedPointer<QwtPlotItem> &item : overlay->indicatorPlotItems()) {
        if (const QSharedPointer<Item> typed = item.dynamicCast<Item>())
            items << typed;
    }
    return items;
}

// One daily bar of the New York day that starts at `dayStart`.
TACandles dailyBar(qint64 dayStart, double open, double high, double low, double close)
{
    // Takes the prices as they are, without checking that the close lies between low and high; the
    // test of inconsistent days needs such a bar. The time is stored as a double, which holds
    // present-day milliseconds exactly.
    TACandles bars;
    bars.append(TACandle{open, high, low, close, 0.0, 0.0, double(dayStart)});
    return bars;
}

// Joins the parts in the given order but takes just the first bar of each, which is enough for the
// one-bar results of dailyBar().
TACandles concat(const QVector<TACandles> &parts)
{
    TACandles bars;
    for (const TACandles &part : parts)
        bars.append(part.value(0));
    return bars;
}

// The pivots' daily requests among everything the feed was asked.
QVector<FakeFeedHandler::Request> dailyRequests(const FakeFeedHandler &feed)
{
    // The chart loads its own bars through the same feed, so the interval is what tells the
    // pivots' requests from the chart's.
    QVector<FakeFeedHandler::Request> requests;
    for (const FakeFeedHandler::Request &request : feed.requests()) {
        if (request.request.interval == QLatin1String("D1"))
            requests << request;
    }
    return requests;
}

} // namespace

// Each test builds its own rig, so no chart, feed or overlay state passes from one to the next and
// they can run singly.
class tst_marketoverlays : public QObject
{
    Q_OBJECT

private slots:
    void closedTradesWaitForTheTables();
    void closedTradesDrawBuysAndSells();
    void pivotsAskForTheCompletedDays();
    void pivotsDrawTheLevelsOverTheNextDay();
    void pivotsSkipUnfinishedAndInconsistentDays();
    void pivotsIgnoreStaleAnswers();
    void pivotsExtendOnAWeeklyChart();
    void bidAskLinesMoveOncePerPeriod();
    void bidAskLinesTakeOnlyTheChartsQuotes();
    void bidAskLinesWaitAfterASymbolChange();
};

void tst_marketoverlays::closedTradesWaitForTheTables()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    FakeSession session;
    // Added before the tables count as loaded, so the trade is there from the start and what holds
    // the drawing back is the loading state, not an empty model.
    session.addTrade(streamtest::kSymbol, QStringLiteral("B"), 101.0, kBase, 105.0, kBase + 10 * kM5);
    auto *plot = new ClosedTradePlot(&session, r.chart.get());
    QCOMPARE(plot->indicatorName(), QStringLiteral("Closed Trades Plot"));
    r.chart->addOverlayIndicator(plot);
    streamtest::spin();
    QVERIFY(!plot->isEnabled());
    // updateAll() reports success for a disabled overlay too, so the empty item list is what shows
    // that nothing was drawn.
    QVERIFY(plot->updateAll());
    QVERIFY(plot->indicatorPlotItems().isEmpty());

    // No event loop run is needed here: the signal reaches the overlay during the call, and it is
    // enabled by the next line.
    session.load();
    QVERIFY(plot->isEnabled());
    QVERIFY(plot->indicatorPlotItems().isEmpty()); // drawn with the chart's next update
    plot->updateAll();
    // One trade makes three items: the line from opening to closing and a triangle at either end.
    QCOMPARE(OverlayRig::shown(plot, r.chart->pricePlot()).size(), 3);
}

void tst_marketoverlays::closedTradesDrawBuysAndSells()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    FakeSession session;
    // Set without the signal, so the overlay has to find the loaded tables by itself while it is
    // being constructed.
    session.loaded = true;
    session.addTrade(streamtest::kSymbol, QStringLiteral("B"), 101.0, kBase + 2 * kM5, 105.0, kBase + 10 * kM5);
    session.addTrade(QStringLiteral("EUR/USD"), QStringLiteral("B"), 1.1, kBase, 1.2, kBase + kM5);
    session.addTrade(streamtest::kSymbol, QStringLiteral("S"), 110.0, kBase + 20 * kM5, 108.0, kBase + 30 * kM5);
    // Declared after the session and the rig and therefore destroyed before them. It is never
    // added to the chart, so nothing but the explicit updateAll() calls makes it draw.
    ClosedTradePlot plot(&session, r.chart.get());
    QVERIFY(plot.isEnabled());
    plot.updateAll();

    const auto lines = itemsOf<drawingobjects::Trend>(&plot);
    QCOMPARE(lines.size(), 2); // the other symbol's trade draws nothing
    const auto buy = lines.at(0);
    // Both trades gain, the buy from 101 to 105 and the sell from 110 down to 108. The different
    // colours and pen styles therefore follow the side of the trade and not its result.
    QCOMPARE(buy->pen().color(), QColor(QStringLiteral("#00ff00")));
    QCOMPARE(buy->pen().style(), Qt::DashLine);
    QCOMPARE(buy->pen().widthF(), 2.0);
    // Times become bar positions: the trade opens 2 * kM5 after the first bar and closes 10 * kM5
    // after it, which on five-minute bars gives 2 and 10.
    QCOMPARE(buy->handles().at(0).barIndex, 2.0);
    QCOMPARE(buy->handles().at(0).value, 101.0);
    QCOMPARE(buy->handles().at(1).barIndex, 10.0);
    QCOMPARE(buy->handles().at(1).value, 105.0);
    QCOMPARE(buy->flags() & (PaneItem::Movable | PaneItem::Selectable), 0);
    QCOMPARE(lines.at(1)->pen().color(), QColor(QStringLiteral("#ff0000")));
    QCOMPARE(lines.at(1)->pen().style(), Qt::SolidLine);

    const auto triangles = itemsOf<PlotMarker>(&plot);
    // The triangles come in pairs, opening before closing, in the order of the trades: 0 and 1
    // belong to the buy, 2 and 3 to the sell.
    QCOMPARE(triangles.size(), 4);
    const auto opening = triangles.at(0);
    QCOMPARE(opening->symbol()->style(), QwtSymbol::RTriangle);
    QCOMPARE(opening->symbol()->size(), QSize(8, 8));
    QCOMPARE(opening->symbol()->brush().color(), QColor(QStringLiteral("#00ff00")));
    QCOMPARE(opening->xValue(), 2.0);
    QCOMPARE(opening->yValue(), 101.0);
    QCOMPARE(opening->flags(), 0);
    QCOMPARE(triangles.at(1)->symbol()->style(), QwtSymbol::LTriangle);
    QCOMPARE(triangles.at(1)->xValue(), 10.0);
    QCOMPARE(triangles.at(2)->symbol()->brush().color(), QColor(QStringLiteral("#ff0000")));

    // Every calculation draws afresh: nothing doubles.
    plot.updateAll();
    // Two lines and four triangles. If the second calculation did not clear the first one's items,
    // there would be twelve.
    QCOMPARE(plot.indicatorPlotItems().size(), 6);
}

void tst_marketoverlays::pivotsAskForTheCompletedDays()
{
    OverlayRig r;
    // Fifty five-minute bars from Tuesday 10:00 UTC end with the one starting at 14:05 UTC, 49 * 5
    // minutes later. That is 09:05 in New York, inside the trading day that opened on Monday at
    // 22:00 UTC.
    QVERIFY(r.load(streamtest::makeBars(kTuesday, 50)));
    auto *pivots = new PivotPointIndicator(r.chart.get(), &r.rig.mediator);
    QCOMPARE(pivots->indicatorName(), QStringLiteral("PIVOTS"));
    r.chart->addOverlayIndicator(pivots);
    streamtest::spin();

    const QVector<FakeFeedHandler::Request> asked = dailyRequests(r.rig.feed);
    QCOMPARE(asked.size(), 1);
    const cxdata::PriceHistoryRequest &request = asked.constFirst().request;
    QCOMPARE(request.symbol, streamtest::kSymbol);
    QCOMPARE(request.count, 3);
    QVERIFY(!request.includeWeekends);
    // The range is given by its end and the count of 3; with no first date, the request reaches
    // back as many days as the count needs.
    QVERIFY(request.firstDate.isNull());
    // The start of the last bar's trading day: Monday 22:00 UTC, 17:00 in New York.
    QCOMPARE(request.lastDate, QDateTime::fromMSecsSinceEpoch(kMondayStart + kDay, Qt::UTC));
    // The overlay remembers the id of its request, which is how it later tells the awaited answer
    // from others.
    QCOMPARE(pivots->pendingRequestId(), asked.constFirst().id);
}

void tst_marketoverlays::pivotsDrawTheLevelsOverTheNextDay()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kTuesday, 50)));
    auto *pivots = new PivotPointIndicator(r.chart.get(), &r.rig.mediator);
    r.chart->addOverlayIndicator(pivots);
    streamtest::spin();
    // Monday's day is complete by the chart's last bar, so its prices give the levels for the day
    // after it.
    r.rig.feed.finishRequest(pivots->pendingRequestId(), dailyBar(kMondayStart, 1.19, 1.2, 1.18, 1.19));
    streamtest::spin();
    QVERIFY(pivots->pendingRequestId().isEmpty());

    const auto lines = itemsOf<drawingobjects::Trend>(pivots);
    QCOMPARE(lines.size(), 13);
    // The pivot comes first, (1.2 + 1.18 + 1.19) / 3 = 1.19, then three levels below it and three
    // above, at distances of 0.01, 0.02 and 0.05. The last six are the midpoints between
    // neighbouring levels, from the bottom up: (1.14 + 1.17) / 2 = 1.155, and so on to (1.21 +
    // 1.24) / 2 = 1.225.
    const QVector<double> expected{1.19, 1.18, 1.17, 1.14, 1.2, 1.21, 1.24, 1.155, 1.175, 1.185, 1.195, 1.205, 1.225};
    const QVector<QColor> colours{QColor(QStringLiteral("#f2d335")), QColor(QStringLiteral("#1f92bf")),
                                  QColor(QStringLiteral("#f24b6a")), QColor(QStringLiteral("#d98236"))};
    // The size check above must stay ahead of this loop: a failed QCOMPARE leaves the test,
    // whereas a fourteenth line would read past the end of the expected values.
    for (int k = 0; k < lines.size(); ++k) {
        const auto handles = lines.at(k)->handles();
        // The levels are computed in floating point, hence the small tolerance; the message names
        // the index of the line that is off.
        QVERIFY2(qAbs(handles.at(0).value - expected.at(k)) < 1e-12, qPrintable(QString::number(k)));
        QCOMPARE(handles.at(1).value, handles.at(0).value);
        // Over Tuesday's New York trading day.
        QCOMPARE(handles.at(0).time, double(kMondayStart + kDay));
        QCOMPARE(handles.at(1).time, double(kMondayStart + 2 * kDay));
        const QPen pen = lines.at(k)->pen();
        QCOMPARE(pen.color(), colours.at(k == 0 ? 0 : k <= 3 ? 1 : k <= 6 ? 2 : 3));
        QCOMPARE(pen.widthF(), k <= 6 ? 2.0 : 1.0);
        QCOMPARE(pen.style(), k <= 6 ? Qt::SolidLine : Qt::DashLine);
        QCOMPARE(lines.at(k)->flags() & (PaneItem::Movable | PaneItem::Selectable), 0);
    }
    QCOMPARE(OverlayRig::shown(pivots, r.chart->pricePlot()).size(), 13);
}

void tst_marketoverlays::pivotsSkipUnfinishedAndInconsistentDays()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kTuesday, 50)));
    auto *pivots = new PivotPointIndicator(r.chart.get(), &r.rig.mediator);
    r.chart->addOverlayIndicator(pivots);
    streamtest::spin();
    // Five days, oldest first: only the last three stay. Of those, Friday's close lies above
    // its high and Tuesday's day has not ended by the chart's last bar: Monday's alone draws.
    const TACandles answer = concat({dailyBar(kMondayStart - 4 * kDay, 1, 2, 0.5, 1.5),
                                     dailyBar(kMondayStart - 3 * kDay, 1, 2, 0.5, 1.5),
                                     dailyBar(kMondayStart - 3 * kDay + kDay, 1.0, 1.1, 0.9, 1.2),
                                     dailyBar(kMondayStart, 1.19, 1.2, 1.18, 1.19),
                                     dailyBar(kMondayStart + kDay, 1.19, 1.2, 1.18, 1.19)});
    r.rig.feed.finishRequest(pivots->pendingRequestId(), answer);
    streamtest::spin();
    // The three newest bars are all stored, including the two that draw nothing: the checks on
    // consistency and completeness apply when drawing. The oldest one kept starts at - 3 * kDay +
    // kDay, that is two days before kMondayStart.
    QCOMPARE(pivots->dailyBars().size(), 3);
    QCOMPARE(pivots->dailyBars().timestamp.constFirst(), double(kMondayStart - 2 * kDay));
    // Thirteen lines are the levels of a single day; a second drawn day would make it 26.
    QCOMPARE(itemsOf<drawingobjects::Trend>(pivots).size(), 13);
}

void tst_marketoverlays::pivotsIgnoreStaleAnswers()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kTuesday, 50)));
    auto *pivots = new PivotPointIndicator(r.chart.get(), &r.rig.mediator);
    r.chart->addOverlayIndicator(pivots);
    streamtest::spin();
    const QString first = pivots->pendingRequestId();

    // The chart's bars change: the pending request is cancelled and another one sent.
    pivots->setDirty(true);
    pivots->updateAll();
    const QString second = pivots->pendingRequestId();
    QVERIFY(second != first);
    QVERIFY(r.rig.feed.cancelledIds().contains(first));

    cxdata::PriceHistoryResponse stale;
    stale.requestId = first;
    stale.samples = dailyBar(kMondayStart, 1.19, 1.2, 1.18, 1.19);
    // Sent through the mediator directly, because the feed has already cancelled this request. The
    // overlay must turn the answer down by comparing ids, and go on waiting for the second one.
    emit r.rig.mediator.requestFinished(stale);
    QVERIFY(pivots->dailyBars().isEmpty());
    QCOMPARE(pivots->pendingRequestId(), second);

    // A failure keeps what was there.
    r.rig.feed.failRequest(second, QStringLiteral("FXCM: no data"));
    streamtest::spin();
    // Unlike a finished request, a failed one leaves its id in place.
    QCOMPARE(pivots->pendingRequestId(), second);
    QVERIFY(pivots->indicatorPlotItems().isEmpty());
}

void tst_marketoverlays::pivotsExtendOnAWeeklyChart()
{
    OverlayRig r;
    // Weekly bars starting at the New York week's opening (Sunday 22:00 UTC).
    QVERIFY(r.load(streamtest::makeBars(kMondayStart - 20 * 7 * kDay, 21, 7 * kDay), QStringLiteral("W1")));
    auto *pivots = new PivotPointIndicator(r.chart.get(), &r.rig.mediator);
    r.chart->addOverlayIndicator(pivots);
    streamtest::spin();
    const QVector<FakeFeedHandler::Request> asked = dailyRequests(r.rig.feed);
    // Must hold before constLast() is used, which needs a non-empty list. The last request is the
    // one answered, since a recalculation replaces an earlier one.
    QVERIFY(!asked.isEmpty());
    // The New York Tuesday two weeks before the last bar: its pivots go over Wednesday, which
    // lies inside weekly bar 19 as Thursday does.
    r.rig.feed.finishRequest(asked.constLast().id, dailyBar(kMondayStart - 13 * kDay, 1.19, 1.2, 1.18, 1.19));
    streamtest::spin();

    const auto lines = itemsOf<drawingobjects::Trend>(pivots);
    QCOMPARE(lines.size(), 13);
    const auto handles = lines.constFirst()->handles();
    QCOMPARE(handles.at(0).time, double(kMondayStart - 12 * kDay));
    // The start, twelve days before kMondayStart, falls between two bars and takes the index of
    // the later one, bar 19, which starts seven days before kMondayStart.
    QCOMPARE(handles.at(0).barIndex, 19.0);
    // The end was pushed on a day at a time until it fell on the next bar.
    QCOMPARE(handles.at(1).barIndex, 20.0);
    QCOMPARE(handles.at(1).time, double(kMondayStart - 6 * kDay));
    // The extension is bounded, so the search for a next bar ends even where there is none.
    QVERIFY(handles.at(1).time - handles.at(0).time <= PivotPointIndicator::MaximumExtensionSteps * double(kDay));
}

void tst_marketoverlays::bidAskLinesMoveOncePerPeriod()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    auto *lines = new BestBidAskLinesStudy(&r.rig.mediator, r.chart.get());
    QCOMPARE(lines->indicatorName(), QStringLiteral("BestBidAskLines"));
    r.chart->addOverlayIndicator(lines);
    streamtest::spin();
    QCOMPARE(OverlayRig::shown(lines, r.chart->pricePlot()).size(), 2);
    // rgb() leaves the transparency out, so the colour and the alpha of 0.8 are compared
    // separately.
    QCOMPARE(lines->bidLine()->pen().color().rgb(), QColor(76, 175, 80).rgb());
    QCOMPARE(lines->bidLine()->pen().color().alphaF(), 0.8);
    QCOMPARE(lines->askLine()->pen().color().rgb(), QColor(244, 67, 54).rgb());
    QCOMPARE(lines->bidLine()->z(), 18.0);

    // Live prices come straight through; the refresh waits for the event loop.
    for (int i = 0; i < 10; ++i)
        r.rig.feed.pushPrice(streamtest::quote(kBase + 50 * kM5 + i, 150.0 + i));
    // A non-zero id means that a refresh is due. The prices are collected until then, and the last
    // one, 159, wins.
    QVERIFY(lines->refreshTimer() != 0);
    QCOMPARE(lines->bidLine()->value(), 0.0); // nothing moves before the period ends

    // A timer event made by hand with the running timer's id stands in for the end of the period,
    // so the test does not depend on real time. sendEvent() delivers it before returning.
    QTimerEvent tick(lines->refreshTimer());
    QCoreApplication::sendEvent(lines, &tick);
    // The timer stops once it has fired; the next price has to start it again.
    QCOMPARE(lines->refreshTimer(), 0);
    QCOMPARE(lines->bidLine()->value(), 159.0);
    QCOMPARE(lines->askLine()->value(), 159.5);
    QVERIFY(lines->bidLine()->isVisible());
}

void tst_marketoverlays::bidAskLinesTakeOnlyTheChartsQuotes()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    BestBidAskLinesStudy lines(&r.rig.mediator, r.chart.get());
    // The study is not added to the chart, so its lines have to be made by hand before prices are
    // sent.
    lines.calculate();

    // Another feed's quote of the same symbol, a trade without bid and ask, another symbol.
    emit r.rig.mediator.priceUpdated(fx::DataFeed("GDAX"), streamtest::quote(kBase, 150.0));
    r.rig.feed.pushPrice(cxdata::marketdata::PriceUpdate(streamtest::kSymbol, 151.0, 1.0, kBase,
                                                         cxdata::marketdata::QuoteDelayStatus::None));
    r.rig.feed.pushPrice(streamtest::quote(kBase, 152.0, cxdata::marketdata::QuoteDelayStatus::None,
                                           QStringLiteral("ETH-USD")));
    streamtest::spin();
    // No timer was started, so the three prices were rejected on arrival and not merely left
    // waiting for a refresh.
    QCOMPARE(lines.refreshTimer(), 0);
    QCOMPARE(lines.bidLine()->value(), 0.0);
    QCOMPARE(lines.askLine()->value(), 0.0);
}

void tst_marketoverlays::bidAskLinesWaitAfterASymbolChange()
{
    OverlayRig r;
    QVERIFY(r.load(streamtest::makeBars(kBase, 50)));
    BestBidAskLinesStudy lines(&r.rig.mediator, r.chart.get());
    lines.calculate();
    r.rig.feed.pushPrice(streamtest::quote(kBase, 150.0));
    // A first full round gives the line a value other than 0, without which the reset below could
    // not be seen.
    QTimerEvent tick(lines.refreshTimer());
    QCoreApplication::sendEvent(&lines, &tick);
    QCOMPARE(lines.bidLine()->value(), 150.0);

    r.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), r.rig.feed.feed()));
    // The change takes effect during the call: the line is hidden, its value goes back to 0 and
    // the overlay lists no items, so the old symbol's price never shows on the new chart.
    QVERIFY(!lines.bidLine()->isVisible());
    QCOMPARE(lines.bidLine()->value(), 0.0);
    QVERIFY(lines.indicatorPlotItems().isEmpty());
    r.rig.feed.pushPrice(streamtest::quote(kBase, 151.0)); // the old symbol's
    streamtest::spin();
    QCOMPARE(lines.refreshTimer(), 0);

    // Makes the items again after the symbol change emptied the list; prices of the new symbol are
    // used from here on.
    lines.calculate();
    r.rig.feed.pushPrice(streamtest::quote(kBase, 160.0, cxdata::marketdata::QuoteDelayStatus::None,
                                           QStringLiteral("ETH-USD")));
    // The line stays hidden until the refresh gives it a price, otherwise it would appear at 0 and
    // could stretch the price scale.
    QVERIFY(!lines.bidLine()->isVisible());
    QTimerEvent again(lines.refreshTimer());
    QCoreApplication::sendEvent(&lines, &again);
    QVERIFY(lines.bidLine()->isVisible());
    QCOMPARE(lines.bidLine()->value(), 160.0);
}

QTEST_MAIN(tst_marketoverlays)
#include "tst_marketoverlays.moc"
