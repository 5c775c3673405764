#include "marketdata/ordersmediator.h"

namespace cxdata {
namespace trading {

namespace {

// A price dragged to zero means "no price": the user fills the dialog in. Comparing with
// zero treats -0.0 the same way.
bool sendsAtOnce(double price, bool confirm)
{
    return !confirm && price != 0.0;
}

// NaN never equals itself, so a NaN on either side counts as a change.
bool rateDiffers(double a, double b)
{
    return !(a == b);
}

} // namespace

OrdersMediator::OrdersMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    registerTradingMetaTypes();
}

OrdersMediator::~OrdersMediator() = default;

QList<Order> OrdersMediator::orders() const
{
    return m_orders.values();
}

void OrdersMediator::onOrderInserted(const Order &order)
{
    // A repeated insertion replaces the record whole and is announced as an insertion again:
    // consumers rebuild their drawing of the order from it.
    m_orders.insert(order.orderId, order);
    emit orderInserted(order);
}

void OrdersMediator::onOrderUpdated(const Order &order)
{
    const auto it = m_orders.find(order.orderId);
    if (it == m_orders.end())
        return;

    bool changed = false;
    if (rateDiffers(order.rate, it->rate)) {
        it->rate = order.rate;
        changed = true;
    }
    if (order.workingIndicator != it->workingIndicator) {
        it->workingIndicator = order.workingIndicator;
        changed = true;
    }
    if (changed) {
        const Order stored = *it; // a handler may remove the order while the signal runs
        emit orderUpdated(stored);
    }
}

void OrdersMediator::onOrderRemoved(const QByteArray &orderId)
{
    const QString id = QString::fromLatin1(orderId);
    const auto it = m_orders.constFind(id);
    if (it == m_orders.cend())
        return;
    // Announced before the erase so that handlers still find the order in orders().
    const Order order = *it;
    emit orderRemoved(order);
    m_orders.remove(id);
}

void OrdersMediator::onOrderModelReset()
{
    // Every handler sees the full list until the reset is over.
    const QList<Order> removed = m_orders.values();
    for (const Order &order : removed)
        emit orderRemoved(order);
    m_orders.clear();
}

QString OrdersMediator::stopLimitId(const Order &order) const
{
    return m_stopLimitTarget == StopLimitTarget::OwnOrder ? order.orderId : order.primaryId;
}

void OrdersMediator::editOrder(const Order &order)
{
    slotModifyOrder(order.accountId, order.orderId, 0.0, false);
}

void OrdersMediator::editOrderStop(const Order &order)
{
    slotModifyOrderStop(order.accountId, stopLimitId(order), 0.0, false);
}

void OrdersMediator::editOrderLimit(const Order &order)
{
    slotModifyOrderLimit(order.accountId, stopLimitId(order), 0.0, false);
}

void OrdersMediator::moveOrder(const Order &order, double price, bool confirm)
{
    slotModifyOrder(order.accountId, order.orderId, price, sendsAtOnce(price, confirm));
}

void OrdersMediator::moveOrderStop(const Order &order, double price, bool confirm)
{
    slotModifyOrderStop(order.accountId, stopLimitId(order), price, sendsAtOnce(price, confirm));
}

void OrdersMediator::moveOrderLimit(const Order &order, double price, bool confirm)
{
    slotModifyOrderLimit(order.accountId, stopLimitId(order), price, sendsAtOnce(price, confirm));
}

bool OrdersMediator::canEditOrderStop(const Order &) const
{
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditOrderStop);
}

bool OrdersMediator::canEditOrderLimit(const Order &) const
{
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditOrderLimit);
}

void OrdersMediator::slotModifyOrder(const QString &accountId, const QString &orderId, double price, bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(
        [factory = m_factory, accountId, orderId, price](QWidget *parent) {
            return factory->createEditEntryOrderDialog(accountId, orderId, price, parent);
        },
        autoSend);
}

void OrdersMediator::slotModifyOrderLimit(const QString &accountId, const QString &orderId, double price,
                                          bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(
        [factory = m_factory, accountId, orderId, price](QWidget *parent) {
            return factory->createEditLimitOrderDialog(accountId, orderId, price, parent);
        },
        autoSend);
}

void OrdersMediator::slotModifyOrderStop(const QString &accountId, const QString &orderId, double price,
                                         bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(
        [factory = m_factory, accountId, orderId, price](QWidget *parent) {
            return factory->createEditStopOrderDialog(accountId, orderId, price, parent);
        },
        autoSend);
}

void OrdersMediator::openDialog(const IBrokerDialogOpener::DialogMaker &make, bool autoSend)
{
    openBrokerDialog(m_dialogOpener.get(), make, autoSend);
}

} // namespace trading
} // namespace cxdata
