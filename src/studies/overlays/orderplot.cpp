/*
 * Keeps draggable price lines in step with the orders a mediator reports: one at an order's rate
 * and, for entry orders, further ones at a non-zero stop and limit. calculate() adds missing lines
 * from the mediator's current list, while the update and removal signals move or drop lines
 * between those passes. The maps are keyed by order id. A line's menu and drop handlers carry a
 * copy of the order, so they are set again after each move. Drags and edits go out through the
 * mediator, and the line follows when the update comes back.
 */
#include "studies/overlays/orderplot.h"

#include "marketdata/ordersmediator.h"

using cxdata::trading::Order;

namespace {

// Entry orders qualify whatever their workingIndicator says, unlike the stop and limit tests
// below.
bool isEntryOrder(const Order &order)
{
    return order.type == QLatin1String("SE") || order.type == QLatin1String("LE");
}

// Once workingIndicator is set, onOrderUpdated() drops the order's rate line, and this test keeps
// calculate() from drawing it again.
bool isPendingStop(const Order &order)
{
    return order.type == QLatin1String("S") && !order.workingIndicator;
}

bool isPendingLimit(const Order &order)
{
    return order.type == QLatin1String("L") && !order.workingIndicator;
}

} // namespace

OrderPlot::OrderPlot(QTAChartChart *chart, cxdata::trading::OrdersMediator *orders)
    : IndicatorPlot2(chart)
    , m_entryPen(linePen(QColor(QStringLiteral("#79c1c1")), 2, Qt::DashLine))
    , m_stopPen(linePen(QColor(QStringLiteral("#ff5a5a")), 2, Qt::DashLine))
    , m_limitPen(linePen(QColor(QStringLiteral("#d4b3e8")), 2, Qt::DashLine))
    , m_labelFont(labelFont())
    , m_orders(orders)
{
    initOverlay(tr("Orders"));
    if (orders) {
        connect(orders, &cxdata::trading::OrdersMediator::orderInserted, this, &OrderPlot::onOrderInserted);
        connect(orders, &cxdata::trading::OrdersMediator::orderUpdated, this, &OrderPlot::onOrderUpdated);
        connect(orders, &cxdata::trading::OrdersMediator::orderRemoved, this, &OrderPlot::onOrderRemoved);
    }
}

OrderPlot::~OrderPlot() = default;

QString OrderPlot::indicatorName() const
{
    return QStringLiteral("Orders Plot");
}

void OrderPlot::removeAllIndicatorPlotItems()
{
    // The maps have to be emptied together with the base's items: an id left in m_entryLines would
    // make calculate() skip that order as already drawn.
    IndicatorPlot2::removeAllIndicatorPlotItems();
    m_entryLines.clear();
    m_stopLines.clear();
    m_limitLines.clear();
}

void OrderPlot::calculate()
{
    if (!m_orders)
        return;
    const QList<Order> orders = m_orders->orders();
    for (const Order &order : orders) {
        if (order.instrument != symbol() || m_entryLines.contains(order.orderId))
            continue;
        if (!isPendingStop(order) && !isPendingLimit(order) && !isEntryOrder(order))
            continue; // working stops and limits, market orders and the like
        m_entryLines.insert(order.orderId, addLine(order, Level::Rate));
        if (!isEntryOrder(order))
            continue;
        // Zero means that no such level is set, so an order with rate 1.10, stop 1.09 and limit 0
        // gets two lines. followLevel() may have added this line earlier, from an update to an
        // order without a rate line; the contains() check keeps that line from being overwritten
        // in the map, after which removeLine() could no longer find it.
        if (order.stop != 0.0 && !m_stopLines.contains(order.orderId))
            m_stopLines.insert(order.orderId, addLine(order, Level::Stop));
        if (order.limit != 0.0 && !m_limitLines.contains(order.orderId))
            m_limitLines.insert(order.orderId, addLine(order, Level::Limit));
    }
}

// Makes the line and gives it its handlers but does not store it; the caller must put it in the
// map of its level, or later updates will not find it.
QSharedPointer<TradePlotMarker> OrderPlot::addLine(const Order &order, Level level)
{
    const QSharedPointer<TradePlotMarker> line =
        addLineMarker(levelPrice(order, level), label(order, level), pen(order, level), m_labelFont);
    line->setFlag(PaneItem::Movable, true);
    setHandlers(line, order, level);
    return line;
}

void OrderPlot::setHandlers(const QSharedPointer<TradePlotMarker> &line, const Order &order, Level level)
{
    using Mediator = cxdata::trading::OrdersMediator;
    // What the line edits: the entry order itself, or a stop or limit (its own, or an entry
    // order's stop or limit level).
    const Kind kind = kindOf(order, level);
    // Member pointers let the three kinds share the same closures below. These defaults serve
    // entry orders, where a null permission check means that the menu entry is enabled as long as
    // the mediator exists.
    void (Mediator::*edit)(const Order &) = &Mediator::editOrder;
    void (Mediator::*move)(const Order &, double, bool) = &Mediator::moveOrder;
    bool (Mediator::*allowed)(const Order &) const = nullptr;
    QString text = tr("Edit Entry Order...");
    if (kind == Kind::Stop) {
        edit = &Mediator::editOrderStop;
        move = &Mediator::moveOrderStop;
        allowed = &Mediator::canEditOrderStop;
        text = tr("Edit Stop Order...");
    } else if (kind == Kind::Limit) {
        edit = &Mediator::editOrderLimit;
        move = &Mediator::moveOrderLimit;
        allowed = &Mediator::canEditOrderLimit;
        text = tr("Edit Limit Order...");
    }
    // The closures can outlive the mediator. The QPointer then turns null, which disables the menu
    // entry and makes a drop send nothing.
    const QPointer<Mediator> orders = m_orders;
    // Back where the order stands until the broker's update moves it. An entry order's own
    // stop or limit line returns to that stop or limit, not to the entry rate.
    const QString home = label(order, level);
    setRecordLineHandlers(
        line,
        [orders, order, edit, allowed, text] {
            // Permission is asked for each time the entries are built, not once when the line is
            // made, so the answer reflects the mediator's state at that moment. The order it is
            // asked about is still the captured copy.
            const bool enabled = orders && (!allowed || (orders->*allowed)(order));
            return QVector<MenuEntry>{{text,
                                       [orders, order, edit] {
                                           if (orders)
                                               (orders->*edit)(order);
                                       },
                                       enabled}};
        },
        [orders, order, move](double price) {
            if (orders)
                (orders->*move)(order, price, false);
        },
        {levelPrice(order, level), home, pen(order, level)});
}

// A stop order of its own and the stop level of an entry order both come out as Stop, and so share
// pen, menu text and mediator calls; limits work the same way. For example, type "S" at
// Level::Rate gives Stop, "LE" at Level::Rate gives Entry, and "LE" at Level::Limit gives Limit.
OrderPlot::Kind OrderPlot::kindOf(const Order &order, Level level)
{
    if (level == Level::Stop || (level == Level::Rate && order.type == QLatin1String("S")))
        return Kind::Stop;
    if (level == Level::Limit || (level == Level::Rate && order.type == QLatin1String("L")))
        return Kind::Limit;
    return Kind::Entry;
}

double OrderPlot::levelPrice(const Order &order, Level level)
{
    switch (level) {
    case Level::Stop:
        return order.stop;
    case Level::Limit:
        return order.limit;
    case Level::Rate:
        break;
    }
    return order.rate;
}

QString OrderPlot::label(const Order &order, Level level) const
{
    if (level == Level::Stop)
        return QStringLiteral("stopLoss [%1]").arg(order.orderId);
    if (level == Level::Limit)
        return QStringLiteral("takeProfit [%1]").arg(order.orderId);
    // An attached order also names its primaryId: order 7 with primaryId 3 reads "7 [3]", while
    // the stop line of an entry order 7 reads "stopLoss [7]". Passing both ids to one arg() call
    // fills both places at once, so a percent sign in the first id cannot be taken for a
    // placeholder.
    if (isPendingStop(order) || isPendingLimit(order))
        return QStringLiteral("%1 [%2]").arg(order.orderId, order.primaryId);
    if (isEntryOrder(order))
        return order.orderId;
    return QString();
}

QPen OrderPlot::pen(const Order &order, Level level) const
{
    switch (kindOf(order, level)) {
    case Kind::Stop:
        return m_stopPen;
    case Kind::Limit:
        return m_limitPen;
    case Kind::Entry:
        break;
    }
    return m_entryPen;
}

void OrderPlot::onOrderInserted(Order order)
{
    if (order.instrument == symbol())
        updateAll();
}

void OrderPlot::onOrderUpdated(Order order)
{
    if ((order.type == QLatin1String("S") || order.type == QLatin1String("L")) && order.workingIndicator) {
        // Filled into a trade: the trades overlay shows it from now on.
        removeLine(m_entryLines, order.orderId);
        return;
    }
    // Both levels are handled before the early return below, so they are brought up to date even
    // when the order has no rate line.
    followLevel(order, Level::Stop);
    followLevel(order, Level::Limit);
    const QSharedPointer<TradePlotMarker> line = m_entryLines.value(order.orderId);
    if (!line)
        return;
    line->setYValue(order.rate);
    line->setLabel(labelText(label(order, Level::Rate), pen(order, Level::Rate), m_labelFont));
    // The old handlers hold the order as it was before this update. Left in place, they would send
    // that old order to the mediator and return a dropped line to the old price.
    setHandlers(line, order, Level::Rate);
}

void OrderPlot::followLevel(const Order &order, Level level)
{
    LineMap &lines = level == Level::Stop ? m_stopLines : m_limitLines;
    const double price = levelPrice(order, level);
    // A stop going from 1.09 to 0 loses its line here, one going from 0 to 1.08 gains a line
    // below, and one going from 1.08 to 1.07 has its line moved.
    if (price == 0.0) {
        removeLine(lines, order.orderId);
        return;
    }
    const QSharedPointer<TradePlotMarker> line = lines.value(order.orderId);
    if (!line) {
        // Only an order this chart shows gets a new line.
        if (order.instrument == symbol())
            lines.insert(order.orderId, addLine(order, level));
        return;
    }
    line->setYValue(price);
    line->setLabel(labelText(label(order, level), pen(order, level), m_labelFont));
    setHandlers(line, order, level);
}

void OrderPlot::onOrderRemoved(Order order)
{
    // The order id alone decides, so lines go even when the order's type or levels differ from
    // those they were drawn with.
    removeLine(m_stopLines, order.orderId);
    removeLine(m_limitLines, order.orderId);
    removeLine(m_entryLines, order.orderId);
}
