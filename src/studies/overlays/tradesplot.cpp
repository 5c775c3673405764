/*
 * Keeps one marker per price level in four maps, keyed by trade id or order id, and those maps
 * decide whether a line still has to be drawn. calculate goes through the mediators' records and
 * fills gaps, while the update and removal slots deal with single lines. An insert only asks for
 * updateAll, so new entry and order lines are built in calculate. The handlers of a stop or limit
 * line carry a copy of its record, so an update must move the line, relabel it and install new
 * handlers together.
 */
#include "studies/overlays/tradesplot.h"

#include "marketdata/ordersmediator.h"
#include "marketdata/positionsmediator.h"

using cxdata::trading::Order;
using cxdata::trading::Trade;

namespace {

bool isStopOrLimit(const Order &order)
{
    return order.type == QLatin1String("S") || order.type == QLatin1String("L");
}

QString stopLossLabel(const QString &tradeId)
{
    return QStringLiteral("stopLoss [%1]").arg(tradeId);
}

QString takeProfitLabel(const QString &tradeId)
{
    return QStringLiteral("takeProfit [%1]").arg(tradeId);
}

} // namespace

TradesPlot::TradesPlot(QTAChartChart *chart, cxdata::trading::PositionsMediator *positions,
                       cxdata::trading::OrdersMediator *orders)
    : IndicatorPlot2(chart)
    , m_entryPen(linePen(QColor(QStringLiteral("#acd093")), 2, Qt::SolidLine))
    , m_stopPen(linePen(QColor(QStringLiteral("#ff5a5a")), 2, Qt::SolidLine))
    , m_limitPen(linePen(QColor(QStringLiteral("#d4b2e8")), 2, Qt::SolidLine))
    , m_labelFont(labelFont())
    , m_positions(positions)
    , m_orders(orders)
{
    initOverlay(tr("Trades"));
    if (positions) {
        connect(positions, &cxdata::trading::PositionsMediator::tradeInserted, this, &TradesPlot::onTradeInserted);
        connect(positions, &cxdata::trading::PositionsMediator::tradeUpdated, this, &TradesPlot::onTradeUpdated);
        connect(positions, &cxdata::trading::PositionsMediator::tradeRemoved, this, &TradesPlot::onTradeRemoved);
    }
    if (orders) {
        connect(orders, &cxdata::trading::OrdersMediator::orderInserted, this, &TradesPlot::onOrderInserted);
        connect(orders, &cxdata::trading::OrdersMediator::orderUpdated, this, &TradesPlot::onOrderUpdated);
        connect(orders, &cxdata::trading::OrdersMediator::orderRemoved, this, &TradesPlot::onOrderRemoved);
    }
}

TradesPlot::~TradesPlot() = default;

QString TradesPlot::indicatorName() const
{
    return QStringLiteral("Trades Plot");
}

void TradesPlot::removeAllIndicatorPlotItems()
{
    IndicatorPlot2::removeAllIndicatorPlotItems();
    // The maps must be emptied along with the plot: calculate takes an id found in them as already
    // drawn and would leave its line out.
    m_orderLines.clear();
    m_entryLines.clear();
    m_stopLines.clear();
    m_limitLines.clear();
}

void TradesPlot::calculate()
{
    // Adds what is missing and never removes a line: removals come with the records' updates.
    if (m_positions) {
        const QList<Trade> trades = m_positions->trades();
        for (const Trade &trade : trades) {
            // An existing entry line skips the whole trade, so a stop or limit that changes later
            // is handled by onTradeUpdated, not here.
            if (trade.instrument != symbol() || m_entryLines.contains(trade.tradeId))
                continue;
            addEntryLine(trade);
            // A price of exactly 0.0 stands for no stop or limit. The map is checked because
            // followTradeLevel may have added the level line before the entry line existed.
            if (trade.stop != 0.0 && !m_stopLines.contains(trade.tradeId))
                addTradeLevelLine(trade, true);
            if (trade.limit != 0.0 && !m_limitLines.contains(trade.tradeId))
                addTradeLevelLine(trade, false);
        }
    }
    if (m_orders) {
        const QList<Order> orders = m_orders->orders();
        for (const Order &order : orders) {
            if (isStopOrLimit(order) && order.workingIndicator && order.instrument == symbol()
                && !m_orderLines.contains(order.orderId))
                addOrderLine(order);
        }
    }
}

void TradesPlot::addEntryLine(const Trade &trade)
{
    const QSharedPointer<TradePlotMarker> line = addLineMarker(trade.openRate, trade.tradeId, m_entryPen, m_labelFont);
    // The guarded pointer covers a handler called after the study is gone, which then reports
    // false. The trade is captured by value because the reference belongs to the caller's list.
    QPointer<TradesPlot> self(this);
    setLineHandlers(line, [self, trade](TradePlotMarker *) { return self && self->showEntryMenu(trade); }, nullptr);
    m_entryLines.insert(trade.tradeId, line);
}

void TradesPlot::addOrderLine(const Order &order)
{
    // Any type but "S" takes the limit pen, which fits because calculate lets through no types but
    // "S" and "L".
    const QPen pen = order.type == QLatin1String("S") ? m_stopPen : m_limitPen;
    const QSharedPointer<TradePlotMarker> line = addLineMarker(order.rate, orderLabel(order), pen, m_labelFont);
    line->setFlag(PaneItem::Movable, true);
    setOrderLineHandlers(line, order);
    m_orderLines.insert(order.orderId, line);
}

void TradesPlot::setOrderLineHandlers(const QSharedPointer<TradePlotMarker> &line, const Order &order)
{
    // The order forms of the mediator act on the trade the order guards.
    const bool stop = order.type == QLatin1String("S");
    setStopLimitHandlers(line, order, stop, stop ? tr("Edit Stop Order...") : tr("Edit Limit Order..."),
                         {order.rate, orderLabel(order), stop ? m_stopPen : m_limitPen});
}

void TradesPlot::addTradeLevelLine(const Trade &trade, bool stop)
{
    const QSharedPointer<TradePlotMarker> line =
        addLineMarker(stop ? trade.stop : trade.limit, levelLabel(trade, stop), stop ? m_stopPen : m_limitPen,
                      m_labelFont);
    line->setFlag(PaneItem::Movable, true);
    setTradeLevelHandlers(line, trade, stop);
    (stop ? m_stopLines : m_limitLines).insert(trade.tradeId, line);
}

void TradesPlot::setTradeLevelHandlers(const QSharedPointer<TradePlotMarker> &line, const Trade &trade, bool stop)
{
    setStopLimitHandlers(line, trade, stop, stop ? tr("Edit Stop Loss...") : tr("Edit Take Profit..."),
                         {stop ? trade.stop : trade.limit, levelLabel(trade, stop), stop ? m_stopPen : m_limitPen});
}

// Serves both Trade and Order, as the mediator takes either record. The lambdas copy the record
// and hold the mediator by QPointer instead of using this, so they do nothing once the mediator is
// gone. Being defined here, the template can only be used from this source file.
template <typename Record>
void TradesPlot::setStopLimitHandlers(const QSharedPointer<TradePlotMarker> &line, const Record &record, bool stop,
                                      const QString &text, const LineHome &home)
{
    const QPointer<cxdata::trading::PositionsMediator> positions = m_positions;
    setRecordLineHandlers(
        line,
        [positions, record, stop, text] {
            return QVector<MenuEntry>{{text, [positions, record, stop] {
                                           if (positions)
                                               stop ? positions->editTradeStop(record) : positions->editTradeLimit(record);
                                       }}};
        },
        [positions, record, stop](double price) {
            if (positions)
                stop ? positions->moveTradeStop(record, price, false) : positions->moveTradeLimit(record, price, false);
        },
        home);
}

QString TradesPlot::levelLabel(const Trade &trade, bool stop)
{
    return stop ? stopLossLabel(trade.tradeId) : takeProfitLabel(trade.tradeId);
}

QString TradesPlot::orderLabel(const Order &order) const
{
    if (!isStopOrLimit(order))
        return QString();
    // Order 17 guarding trade 42 reads "17 [42]". Both ids go into one arg call, so a percent sign
    // in the first is not taken as a place marker for the second.
    return QStringLiteral("%1 [%2]").arg(order.orderId, order.tradeId);
}

bool TradesPlot::showEntryMenu(const Trade &trade)
{
    QPointer<TradesPlot> self(this);
    // The mediator is looked up again when an entry is chosen, because the study or the mediator
    // may be destroyed while the menu is open.
    const auto positions = [self]() -> cxdata::trading::PositionsMediator * {
        return self ? self->m_positions.data() : nullptr;
    };
    // An editable trade gets a single entry for the combined window; otherwise stop and limit get
    // an entry each. A null mediator also leads to the second menu, whose entries then do nothing.
    if (m_positions && m_positions->canEditTrade(trade)) {
        return runMenu({{tr("Stop/Limit..."), [positions, trade] {
                             if (auto *mediator = positions())
                                 mediator->showTradeWindow(trade);
                         }}});
    }
    return runMenu({{tr("Edit Stop Order..."),
                     [positions, trade] {
                         if (auto *mediator = positions())
                             mediator->editTradeStop(trade);
                     }},
                    {tr("Edit Limit Order..."), [positions, trade] {
                         if (auto *mediator = positions())
                             mediator->editTradeLimit(trade);
                     }}});
}

void TradesPlot::onOrderInserted(Order order)
{
    if (order.instrument == symbol())
        updateAll();
}

void TradesPlot::onOrderUpdated(Order order)
{
    // Lines exist only for the chart's symbol, so finding the id takes the place of a symbol
    // check.
    const QSharedPointer<TradePlotMarker> line = m_orderLines.value(order.orderId);
    if (!line)
        return; // the next calculate adds it
    // An order that is no longer working loses its line here, without waiting for onOrderRemoved.
    if (order.workingIndicator) {
        line->setYValue(order.rate);
        line->setLabel(labelText(orderLabel(order), line->linePen(), m_labelFont));
        // A later drop returns the line to this rate, not to the one it was made with.
        setOrderLineHandlers(line, order);
    } else {
        removeLine(m_orderLines, order.orderId);
    }
}

void TradesPlot::onOrderRemoved(Order order)
{
    removeLine(m_orderLines, order.orderId);
}

void TradesPlot::onTradeInserted(Trade trade)
{
    if (trade.instrument == symbol())
        updateAll();
}

void TradesPlot::onTradeUpdated(Trade trade)
{
    // followTradeLevel adds missing lines, so without this check a trade in another symbol would
    // be drawn on this chart.
    if (trade.instrument != symbol())
        return;
    followTradeLevel(trade, true);
    followTradeLevel(trade, false);
}

void TradesPlot::followTradeLevel(const Trade &trade, bool stop)
{
    LineMap &lines = stop ? m_stopLines : m_limitLines;
    const double price = stop ? trade.stop : trade.limit;
    // For a stop going from 0 to 1.25, to 1.26 and back to 0, the line is added, moved and then
    // removed.
    if (price == 0.0) {
        removeLine(lines, trade.tradeId);
        return;
    }
    const QSharedPointer<TradePlotMarker> line = lines.value(trade.tradeId);
    if (!line) {
        addTradeLevelLine(trade, stop);
        return;
    }
    line->setYValue(price);
    line->setLabel(labelText(levelLabel(trade, stop), stop ? m_stopPen : m_limitPen, m_labelFont));
    setTradeLevelHandlers(line, trade, stop);
}

void TradesPlot::onTradeRemoved(Trade trade)
{
    // The id alone selects the lines, so the symbol is not compared. Lines of orders guarding the
    // trade stay until those orders report their own change.
    removeLine(m_stopLines, trade.tradeId);
    removeLine(m_limitLines, trade.tradeId);
    removeLine(m_entryLines, trade.tradeId);
}
