#include "marketdata/ordersmediator.h"

namespace cxdata {
namespace trading {

OrdersMediator::OrdersMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    registerTradingMetaTypes();
}

OrdersMediator::~OrdersMediator() = default;

QList<Order> OrdersMediator::orders() const
{
    return {};
}

bool OrdersMediator::canEditOrderStop(const Order &) const
{
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditOrderStop);
}

bool OrdersMediator::canEditOrderLimit(const Order &) const
{
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditOrderLimit);
}

} // namespace trading
} // namespace cxdata
