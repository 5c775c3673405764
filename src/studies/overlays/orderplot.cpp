#include "studies/overlays/orderplot.h"

#include "app/facade/appcore.h"
#include "marketdata/ordersmediator.h"

using cxdata::trading::Order;

namespace {

bool isEntryOrder(const Order &order)
{
    return order.type == QLatin1String("SE") || order.type == QLatin1String("LE");
}

bool isPendingStop(const Order &order)
{
    return order.type == QLatin1String("S") && !order.workingIndicator;
}

bool isPendingLimit(const Order &order)
{
    return order.type == QLatin1String("L") && !order.workingIndicator;
}

} // namespace

OrderPlot::OrderPlot(QTAChartChart *chart)
    : OrderPlot(chart, AppCore::ordersMediator())
{
}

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
        if (order.stop != 0.0 && !m_stopLines.contains(order.orderId))
            m_stopLines.insert(order.orderId, addLine(order, Level::Stop));
        if (order.limit != 0.0 && !m_limitLines.contains(order.orderId))
            m_limitLines.insert(order.orderId, addLine(order, Level::Limit));
    }
}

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
    QPointer<OrderPlot> self(this);
    setLineHandlers(
        line, [self, order, level](TradePlotMarker *) { return self && self->showMenu(order, level); },
        [self, order, level](TradePlotMarker *marker) {
            if (self)
                self->dropped(marker, order, level);
        });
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
    if (isPendingStop(order) || isPendingLimit(order))
        return QStringLiteral("%1 [%2]").arg(order.orderId, order.primaryId);
    if (isEntryOrder(order))
        return order.orderId;
    return QString();
}

QPen OrderPlot::pen(const Order &order, Level level) const
{
    if (level == Level::Stop || (level == Level::Rate && order.type == QLatin1String("S")))
        return m_stopPen;
    if (level == Level::Limit || (level == Level::Rate && order.type == QLatin1String("L")))
        return m_limitPen;
    return m_entryPen;
}

bool OrderPlot::showMenu(const Order &order, Level level)
{
    QPointer<OrderPlot> self(this);
    const auto mediator = [self]() -> cxdata::trading::OrdersMediator * {
        return self ? self->m_orders.data() : nullptr;
    };
    const bool stop = level == Level::Stop || (level == Level::Rate && order.type == QLatin1String("S"));
    const bool limit = level == Level::Limit || (level == Level::Rate && order.type == QLatin1String("L"));
    if (stop) {
        return runMenu({{tr("Edit Stop Order..."),
                         [mediator, order] {
                             if (auto *orders = mediator())
                                 orders->editOrderStop(order);
                         },
                         m_orders && m_orders->canEditOrderStop(order)}});
    }
    if (limit) {
        return runMenu({{tr("Edit Limit Order..."),
                         [mediator, order] {
                             if (auto *orders = mediator())
                                 orders->editOrderLimit(order);
                         },
                         m_orders && m_orders->canEditOrderLimit(order)}});
    }
    return runMenu({{tr("Edit Entry Order..."), [mediator, order] {
                         if (auto *orders = mediator())
                             orders->editOrder(order);
                     }}});
}

void OrderPlot::dropped(TradePlotMarker *line, const Order &order, Level level)
{
    const bool stop = level == Level::Stop || (level == Level::Rate && order.type == QLatin1String("S"));
    const bool limit = level == Level::Limit || (level == Level::Rate && order.type == QLatin1String("L"));
    const std::optional<double> price = draggedPrice(line->yValue());
    if (price && m_orders) {
        if (stop)
            m_orders->moveOrderStop(order, *price, false);
        else if (limit)
            m_orders->moveOrderLimit(order, *price, false);
        else
            m_orders->moveOrder(order, *price, false);
    }
    // Back where the order stands until the broker's update moves it. An entry order's own
    // stop or limit line returns to that stop or limit, not to the entry rate.
    line->setYValue(levelPrice(order, level));
    if (AppCore::brokerType() != BrokerType::Oanda)
        line->setLabel(labelText(label(order, level), pen(order, level), m_labelFont));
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
    followLevel(order, Level::Stop);
    followLevel(order, Level::Limit);
    const QSharedPointer<TradePlotMarker> line = m_entryLines.value(order.orderId);
    if (!line)
        return;
    line->setYValue(order.rate);
    line->setLabel(labelText(label(order, Level::Rate), pen(order, Level::Rate), m_labelFont));
    setHandlers(line, order, Level::Rate);
}

void OrderPlot::followLevel(const Order &order, Level level)
{
    LineMap &lines = level == Level::Stop ? m_stopLines : m_limitLines;
    const double price = levelPrice(order, level);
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
    removeLine(m_stopLines, order.orderId);
    removeLine(m_limitLines, order.orderId);
    removeLine(m_entryLines, order.orderId);
}
