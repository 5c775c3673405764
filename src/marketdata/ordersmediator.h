#pragma once

// Stand-in: the broker-neutral mirror of the broker's open orders. It keeps the factory and
// offers the signals and queries the rest of the system connects to, but follows no broker
// table yet, so its order list stays empty.

#include <QList>
#include <QObject>

#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/tradingrecords.h"

namespace cxdata {
namespace trading {

class OrdersMediator : public QObject
{
    Q_OBJECT

public:
    OrdersMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent);
    ~OrdersMediator() override;

    QList<Order> orders() const;
    bool canEditOrderStop(const Order &order) const;
    bool canEditOrderLimit(const Order &order) const;

signals:
    void orderInserted(cxdata::trading::Order order);
    void orderUpdated(cxdata::trading::Order order);
    void orderRemoved(cxdata::trading::Order order);

private:
    std::shared_ptr<IBrokerWidgetFactory> m_factory;
};

} // namespace trading
} // namespace cxdata
