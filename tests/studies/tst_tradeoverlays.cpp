// The trade and order overlays against the real order and position mediators, fed by
// stand-ins for the broker's orders and open-trades tables; the mediators open their dialogs
// through a factory that records every request ("editPositionStop ACC-1 T1 1.2346").

#include <QtTest>

#include <limits>
#include <memory>

#include "marketdata/ordersmediator.h"
#include "marketdata/positionsmediator.h"
#include "overlayrig.h"
#include "studies/overlays/orderplot.h"
#include "studies/overlays/tradesplot.h"
#include "support/fakebrokerwidgetfactory.h"

using cxdata::trading::Trade;
using overlaytest::dropLine;
using overlaytest::OverlayRig;
using overlaytest::runLineMenu;
using streamtest::kBase;

namespace {

// The shapes of the broker's order and open-trade rows.
struct OrderRow
{
    // A row starts with empty ids, so a test fills in just the links it needs: tradeId ties a stop
    // or limit to an open trade, primaryId ties it to the entry order it waits on. Both overlays
    // print that link in brackets after the order's own id.
    QByteArray orderId;
    double rate = 0.0;
    QByteArray tradeId;
    QByteArray accountId = "ACC-1";
    QByteArray type;
    QByteArray primaryId;
    // Decides which overlay owns a stop or limit: with true the trades overlay draws it, with
    // false the orders overlay does.
    bool workingIndicator = false;
    // Defaults to the chart's own symbol. A row with another instrument must not show up on the
    // chart.
    QByteArray instrument = streamtest::kSymbol.toLatin1();
};

struct TradeRow
{
    QByteArray tradeId;
    QByteArray accountId = "ACC-1";
    double openRate = 0.0;
    QByteArray instrument = streamtest::kSymbol.toLatin1();
};

// Has signals and no storage: a test emits a signal to play the broker changing a row, and the
// mediator that follows the table reacts. A removal carries just the id, so whoever listens has to
// find the order by it.
class OrderTable : public QObject
{
    Q_OBJECT
signals:
    void inserted(OrderRow row);
    void updated(OrderRow row);
    void removed(QByteArray orderId);
    void modelReset();
};

class TradeTable : public QObject
{
    Q_OBJECT
signals:
    void inserted(TradeRow row);
    void updated(TradeRow row);
    void removed(QByteArray tradeId);
    void modelReset();
};

// Member order matters. The mediators take the factory in their initialisers, so it must be
// declared before them, and the tables are built after the mediators, which is why they are hooked
// up in the constructor body. A plot created on the stack after the rig is destroyed before it,
// while the chart and mediators it points to still exist.
struct TradingRig
{
    explicit TradingRig(const cxdata::marketdata::SymbolAttributes &attributes = streamtest::fxcmAttributes())
        : chart(attributes)
    {
        orders.followOrderTable(&orderTable);
        positions.followTradeTable(&tradeTable);
    }

    OverlayRig chart;
    std::shared_ptr<FakeBrokerWidgetFactory> factory = std::make_shared<FakeBrokerWidgetFactory>();
    cxdata::trading::OrdersMediator orders{factory, nullptr};
    cxdata::trading::PositionsMediator positions{factory, nullptr};
    OrderTable orderTable;
    TradeTable tradeTable;
};

// The account and instrument keep the row's defaults. Leaving out both links gives a standalone
// order such as an entry order.
OrderRow order(const QByteArray &id, const QByteArray &type, double rate, bool working, const QByteArray &tradeId = {},
               const QByteArray &primaryId = {})
{
    OrderRow row;
    row.orderId = id;
    row.type = type;
    row.rate = rate;
    row.workingIndicator = working;
    row.tradeId = tradeId;
    row.primaryId = primaryId;
    return row;
}

TradeRow trade(const QByteArray &id, double openRate)
{
    TradeRow row;
    row.tradeId = id;
    row.openRate = openRate;
    return row;
}

// A missing line gives an empty string, so a comparison with the expected label fails with a
// readable message instead of dereferencing null.
QString labelOf(const QSharedPointer<TradePlotMarker> &line)
{
    return line ? line->label().text() : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own
// TradingRig, so no orders, capabilities or recorded calls carry over from one to the next.
class tst_tradeoverlays : public QObject
{
    Q_OBJECT

private slots:
    void tradesOverlayDrawsWorkingStopsAndLimits();
    // The _data suffix pairs this slot with the test of the same name: it fills the table, and the
    // test then runs once per row.
    void tradesOverlayDropsRoundedAndReturns_data();
    void tradesOverlayDropsRoundedAndReturns();
    void tradesOverlayMenus();
    void tradeStopAndLimitLinesFollowUpdates();
    void ordersOverlayDrawsEntriesAndContingents();
    void ordersOverlayMenusFollowCapabilities();
    void ordersOverlayDropsAndReturns();
};

void tst_tradeoverlays::tradesOverlayDrawsWorkingStopsAndLimits()
{
    TradingRig r;
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    auto *plot = new TradesPlot(r.chart.chart.get(), &r.positions, &r.orders);
    QCOMPARE(plot->indicatorName(), QStringLiteral("Trades Plot"));
    r.chart.chart->addOverlayIndicator(plot);
    streamtest::spin();

    // The checks below follow the signals without another spin, so the overlay has to update
    // within the emit itself.
    emit r.tradeTable.inserted(trade("T1", 100.5));
    emit r.orderTable.inserted(order("O1", "S", 99.0, true, "T1"));
    emit r.orderTable.inserted(order("O2", "L", 103.0, true, "T1"));
    emit r.orderTable.inserted(order("O3", "SE", 98.0, false)); // an entry order: not here
    emit r.orderTable.inserted(order("O4", "S", 97.0, false, "T1")); // not working yet: not here
    // A working stop like O1, but for another instrument and for a trade, T9, that was never
    // inserted.
    OrderRow other = order("O5", "S", 1.1, true, "T9");
    other.instrument = "EUR/USD";
    emit r.orderTable.inserted(other);

    const auto entry = plot->entryLine(QStringLiteral("T1"));
    QVERIFY(entry);
    QCOMPARE(entry->yValue(), 100.5);
    QCOMPARE(labelOf(entry), QStringLiteral("T1"));
    QCOMPARE(entry->linePen().color(), QColor(QStringLiteral("#acd093")));
    // The open rate of a trade cannot be changed, so its line must not be draggable, unlike the
    // stop's below.
    QCOMPARE(entry->flags() & PaneItem::Movable, 0);

    const auto stop = plot->orderLine(QStringLiteral("O1"));
    QVERIFY(stop);
    QCOMPARE(labelOf(stop), QStringLiteral("O1 [T1]"));
    QCOMPARE(stop->yValue(), 99.0);
    QCOMPARE(stop->linePen().color(), QColor(QStringLiteral("#ff5a5a")));
    QCOMPARE(stop->linePen().widthF(), 2.0);
    QCOMPARE(stop->linePen().style(), Qt::SolidLine);
    QCOMPARE(stop->label().backgroundBrush().color(), QColor(QStringLiteral("#ff5a5a")));
    QVERIFY(stop->flags() & PaneItem::Movable);
    QCOMPARE(plot->orderLine(QStringLiteral("O2"))->linePen().color(), QColor(QStringLiteral("#d4b2e8")));
    QVERIFY(!plot->orderLine(QStringLiteral("O3")));
    QVERIFY(!plot->orderLine(QStringLiteral("O4")));
    QVERIFY(!plot->orderLine(QStringLiteral("O5")));
    // Three lines: the entry of T1, the stop O1 and the limit O2.
    QCOMPARE(OverlayRig::shown(plot, r.chart.chart->pricePlot()).size(), 3);

    // A rate change moves the line; a cleared working flag takes it off at once.
    emit r.orderTable.updated(order("O1", "S", 99.25, true, "T1"));
    // The pointer fetched before the update is read again here, so the overlay must move the
    // existing line and not replace it with a new one.
    QCOMPARE(stop->yValue(), 99.25);
    emit r.orderTable.updated(order("O1", "S", 99.25, false, "T1"));
    QVERIFY(!plot->orderLine(QStringLiteral("O1")));
    // The test's shared pointer keeps the marker alive after the overlay lets go of it, so it can
    // still be asked whether it was detached from the plot.
    QVERIFY(!stop->plot());
    QVERIFY(!plot->indicatorPlotItems().contains(stop));

    // A closed trade takes its lines along.
    emit r.tradeTable.removed("T1");
    QVERIFY(!plot->entryLine(QStringLiteral("T1")));
}

void tst_tradeoverlays::tradesOverlayDropsRoundedAndReturns_data()
{
    QTest::addColumn<int>("tickValue");
    QTest::addColumn<double>("dropped");
    QTest::addColumn<QString>("call");

    // With a step of 0.0001 the drop at 1.23456789 becomes 1.2346. With the step gone in the next
    // row the price is not rounded, and 1.23457 is just the six significant digits that the
    // recorded text shows.
    QTest::newRow("rounded to 0.0001") << 1 << 1.23456789 << QStringLiteral("editPositionStop ACC-1 T1 1.2346");
    // A symbol without a usable step sends the price as dropped, never NaN.
    QTest::newRow("minimum move 0") << 0 << 1.23456789 << QStringLiteral("editPositionStop ACC-1 T1 1.23457");
    // An empty call means that no dialog request may be recorded for this row.
    QTest::newRow("not a number") << 1 << std::numeric_limits<double>::quiet_NaN() << QString();
}

void tst_tradeoverlays::tradesOverlayDropsRoundedAndReturns()
{
    QFETCH(int, tickValue);
    QFETCH(double, dropped);
    QFETCH(QString, call);
    cxdata::marketdata::SymbolAttributes attributes = streamtest::fxcmAttributes();
    // Must be set before the rig is built, because the chart receives the attributes in the rig's
    // constructor.
    attributes.tickValue = tickValue;
    TradingRig r(attributes);
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    TradesPlot plot(r.chart.chart.get(), &r.positions, &r.orders);
    emit r.tradeTable.inserted(trade("T1", 1.2));
    emit r.orderTable.inserted(order("O1", "S", 1.2, true, "T1"));

    const auto line = plot.orderLine(QStringLiteral("O1"));
    QVERIFY(line);
    dropLine(line.data(), dropped);
    // An empty call is turned into an empty list, not a list with one blank string, so the NaN row
    // demands that the factory was never asked.
    QCOMPARE(r.factory->calls(), call.isEmpty() ? QStringList() : QStringList{call});
    if (!call.isEmpty()) // sent at once, without the user's confirmation
        QCOMPARE(r.factory->lastDialog()->result(), int(QDialog::Accepted));
    // Back at the order's rate with its label until the broker's update moves it.
    QCOMPARE(line->yValue(), 1.2);
    // The line has to return in every row, including the NaN one where nothing was sent: a drop is
    // a request, and the overlay keeps showing the broker's last known rate.
    QCOMPARE(labelOf(line), QStringLiteral("O1 [T1]"));
    emit r.orderTable.updated(order("O1", "S", 1.2346, true, "T1"));
    QCOMPARE(line->yValue(), 1.2346);
}

void tst_tradeoverlays::tradesOverlayMenus()
{
    TradingRig r;
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    TradesPlot plot(r.chart.chart.get(), &r.positions, &r.orders);
    emit r.tradeTable.inserted(trade("T1", 1.2));
    emit r.orderTable.inserted(order("O1", "S", 1.1, true, "T1"));

    const auto entry = plot.entryLine(QStringLiteral("T1"));
    // Picks the named entry and reports the texts the menu offered. A menu has no dropped price to
    // pass on, so the recorded call ends in 0.
    overlaytest::MenuSeen seen = runLineMenu(entry.data(), QStringLiteral("Edit Limit Order..."));
    QVERIFY(seen.handled);
    QCOMPARE(seen.texts, (QStringList{QStringLiteral("Edit Stop Order..."), QStringLiteral("Edit Limit Order...")}));
    QCOMPARE(r.factory->calls(), QStringList{QStringLiteral("editPositionLimit ACC-1 T1 0")});

    // Changed after the line exists, so the menu must read the capabilities when it opens. With
    // EditTrade the two separate entries give way to a single one for both prices.
    r.factory->setCapabilities(IBrokerWidgetFactory::EditTrade);
    seen = runLineMenu(entry.data(), QStringLiteral("Stop/Limit..."));
    QCOMPARE(seen.texts, QStringList{QStringLiteral("Stop/Limit...")});
    QCOMPARE(r.factory->calls().constLast(), QStringLiteral("tradeStopLimit ACC-1 T1"));

    // The stop order's own menu edits the trade it guards.
    seen = runLineMenu(plot.orderLine(QStringLiteral("O1")).data(), QStringLiteral("Edit Stop Order..."));
    QCOMPARE(seen.texts, QStringList{QStringLiteral("Edit Stop Order...")});
    // The call names the trade T1 and not the order O1, as it does when the line is dropped.
    QCOMPARE(r.factory->calls().constLast(), QStringLiteral("editPositionStop ACC-1 T1 0"));
}

void tst_tradeoverlays::tradeStopAndLimitLinesFollowUpdates()
{
    TradingRig r;
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    TradesPlot plot(r.chart.chart.get(), &r.positions, &r.orders);
    emit r.tradeTable.inserted(trade("T1", 1.2));
    QCOMPARE(plot.indicatorPlotItems().size(), 1); // stop and limit 0: the entry line only

    // The table rows carry no stop or limit, so the test copies the mediator's trade, fills in the
    // prices and emits the mediator's own signal to reach the overlay.
    Trade updated = r.positions.trades().constFirst();
    updated.stop = 1.1;
    updated.limit = 1.3;
    emit r.positions.tradeUpdated(updated);
    QCOMPARE(labelOf(plot.stopLine(QStringLiteral("T1"))), QStringLiteral("stopLoss [T1]"));
    QCOMPARE(labelOf(plot.limitLine(QStringLiteral("T1"))), QStringLiteral("takeProfit [T1]"));
    QCOMPARE(plot.limitLine(QStringLiteral("T1"))->linePen().color(), QColor(QStringLiteral("#d4b2e8")));

    // A drop after a move returns the line to the trade's current stop, not the first one.
    updated.stop = 1.15;
    emit r.positions.tradeUpdated(updated);
    const auto stop = plot.stopLine(QStringLiteral("T1"));
    QCOMPARE(stop->yValue(), 1.15);
    dropLine(stop.data(), 1.12);
    QCOMPARE(r.factory->calls().constLast(), QStringLiteral("editPositionStop ACC-1 T1 1.12"));
    // Back at 1.15 from the second update, not at 1.1 from the first and not at the dropped 1.12.
    QCOMPARE(stop->yValue(), 1.15);

    // A price of 0 means that there is no stop, so its line goes while the limit at 1.3 stays.
    // Removing the trade then takes both the entry line and that limit.
    updated.stop = 0.0;
    emit r.positions.tradeUpdated(updated);
    QVERIFY(!plot.stopLine(QStringLiteral("T1")));
    QVERIFY(plot.limitLine(QStringLiteral("T1")));
    emit r.tradeTable.removed("T1");
    QVERIFY(plot.indicatorPlotItems().isEmpty());
}

void tst_tradeoverlays::ordersOverlayDrawsEntriesAndContingents()
{
    TradingRig r;
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    auto *plot = new OrderPlot(r.chart.chart.get(), &r.orders);
    QCOMPARE(plot->indicatorName(), QStringLiteral("Orders Plot"));
    r.chart.chart->addOverlayIndicator(plot);
    streamtest::spin();

    // The stop O3 has no trade yet and names O2 as its primary order, so its label reads "O3
    // [O2]".
    emit r.orderTable.inserted(order("O2", "SE", 1.25, false));
    emit r.orderTable.inserted(order("O3", "S", 1.2, false, QByteArray(), "O2"));
    emit r.orderTable.inserted(order("O4", "S", 1.1, true, "T1")); // working: the trades overlay's
    emit r.orderTable.inserted(order("O5", "OM", 1.3, false)); // a market order

    const auto entry = plot->orderLine(QStringLiteral("O2"));
    QVERIFY(entry);
    QCOMPARE(labelOf(entry), QStringLiteral("O2"));
    QCOMPARE(entry->linePen().color(), QColor(QStringLiteral("#79c1c1")));
    // Dashed marks an order that is still waiting; the trades overlay draws working stops solid.
    QCOMPARE(entry->linePen().style(), Qt::DashLine);
    QVERIFY(entry->flags() & PaneItem::Movable);
    const auto stop = plot->orderLine(QStringLiteral("O3"));
    QCOMPARE(labelOf(stop), QStringLiteral("O3 [O2]"));
    QCOMPARE(stop->linePen().color(), QColor(QStringLiteral("#ff5a5a")));
    QCOMPARE(stop->linePen().style(), Qt::DashLine);
    QVERIFY(!plot->orderLine(QStringLiteral("O4")));
    QVERIFY(!plot->orderLine(QStringLiteral("O5")));
    QCOMPARE(OverlayRig::shown(plot, r.chart.chart->pricePlot()).size(), 2);

    // The entry fills and its stop becomes working: the stop leaves this overlay at once.
    emit r.orderTable.updated(order("O3", "S", 1.2, true, "T7", "O2"));
    // The row still names O2 as its primary order, so the working flag alone must be enough to
    // take the line off.
    QVERIFY(!plot->orderLine(QStringLiteral("O3")));
    QVERIFY(!stop->plot());
    emit r.orderTable.removed("O2");
    QVERIFY(plot->indicatorPlotItems().isEmpty());
}

void tst_tradeoverlays::ordersOverlayMenusFollowCapabilities()
{
    TradingRig r;
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    OrderPlot plot(r.chart.chart.get(), &r.orders);
    emit r.orderTable.inserted(order("O2", "SE", 1.25, false));
    emit r.orderTable.inserted(order("O3", "S", 1.2, false, QByteArray(), "O2"));
    emit r.orderTable.inserted(order("O6", "L", 1.3, false, QByteArray(), "O2"));

    overlaytest::MenuSeen seen = runLineMenu(plot.orderLine(QStringLiteral("O3")).data(), QStringLiteral("Edit Stop Order..."));
    QCOMPARE(seen.texts, QStringList{QStringLiteral("Edit Stop Order...")});
    // The entry is still listed but disabled, and asking for it must record no call.
    QCOMPARE(seen.enabled, QList<bool>{false}); // the broker cannot edit stops (capability 2)
    QVERIFY(r.factory->calls().isEmpty());

    r.factory->setCapabilities(IBrokerWidgetFactory::EditOrderStop);
    seen = runLineMenu(plot.orderLine(QStringLiteral("O3")).data(), QStringLiteral("Edit Stop Order..."));
    QCOMPARE(seen.enabled, QList<bool>{true});
    // The dialog is opened for the entry order O2 that the stop hangs on, not for O3 itself.
    QCOMPARE(r.factory->calls(), QStringList{QStringLiteral("editStopOrder ACC-1 O2 0")});
    // No entry is named here, so the menu is only read. The limit stays disabled because the
    // capability set above covers stops alone.
    seen = runLineMenu(plot.orderLine(QStringLiteral("O6")).data());
    QCOMPARE(seen.texts, QStringList{QStringLiteral("Edit Limit Order...")});
    QCOMPARE(seen.enabled, QList<bool>{false});

    seen = runLineMenu(plot.orderLine(QStringLiteral("O2")).data(), QStringLiteral("Edit Entry Order..."));
    QCOMPARE(seen.texts, QStringList{QStringLiteral("Edit Entry Order...")});
    QCOMPARE(r.factory->calls().constLast(), QStringLiteral("editEntryOrder ACC-1 O2 0"));
}

void tst_tradeoverlays::ordersOverlayDropsAndReturns()
{
    TradingRig r;
    QVERIFY(r.chart.load(streamtest::makeBars(kBase, 50)));
    OrderPlot plot(r.chart.chart.get(), &r.orders);
    emit r.orderTable.inserted(order("O2", "SE", 1.25, false));
    emit r.orderTable.inserted(order("O3", "S", 1.2, false, QByteArray(), "O2"));

    const auto entry = plot.orderLine(QStringLiteral("O2"));
    // In steps of 0.0001 this is 12600.4, which rounds down to 12600 and is sent as 1.26.
    dropLine(entry.data(), 1.26004);
    QCOMPARE(r.factory->calls(), QStringList{QStringLiteral("editEntryOrder ACC-1 O2 1.26")});
    QCOMPARE(entry->yValue(), 1.25);
    QCOMPARE(labelOf(entry), QStringLiteral("O2"));

    const auto stop = plot.orderLine(QStringLiteral("O3"));
    // Rounds up, from 11999.6 steps to 12000. The result equals the order's present rate of 1.2,
    // and the request is sent all the same.
    dropLine(stop.data(), 1.19996);
    QCOMPARE(r.factory->calls().constLast(), QStringLiteral("editStopOrder ACC-1 O2 1.2"));
    QCOMPARE(stop->yValue(), 1.2);
    QCOMPARE(labelOf(stop), QStringLiteral("O3 [O2]"));

    // The broker's update moves the line; a later drop returns it to the new rate.
    emit r.orderTable.updated(order("O2", "SE", 1.26, false));
    QCOMPARE(entry->yValue(), 1.26);
    // The count of 2 below comes from the two earlier drops. The line returns to 1.26, the rate of
    // the latest update, and not to the 1.25 it was inserted with.
    dropLine(entry.data(), std::numeric_limits<double>::infinity());
    QCOMPARE(r.factory->calls().size(), 2); // nothing sent for a price that is not finite
    QCOMPARE(entry->yValue(), 1.26);
}

// Supplies main with the application object that widgets and menus need. The moc output is
// included after it because the Q_OBJECT classes are defined in this source and not in a header.
QTEST_MAIN(tst_tradeoverlays)
#include "tst_tradeoverlays.moc"
