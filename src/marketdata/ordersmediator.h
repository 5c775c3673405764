#pragma once

// The broker-neutral mirror of the broker's open orders. It keeps a copy of every order the
// broker's orders table announces, re-announces insertions, rate and working-state changes and
// removals with that copy, and opens the broker's order-editing dialogs through the widget
// factory, so the chart overlays never build a broker request themselves.
//
// This library sits below the broker session, so the mediator cannot name the broker's row
// types. followOrderTable() is a template instead: the layer that holds both (the application
// controller) instantiates it with the broker's orders table, and the row is turned into an
// Order here, right at the connection.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>

#include "marketdata/ibrokerdialogopener.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/tradingrecords.h"


namespace cxdata {
namespace trading {

namespace detail {
// The argument type of a one-argument signal, without reference or const.
template <typename Table, typename Arg>
std::decay_t<Arg> signalArgument(void (Table::*)(Arg));
} // namespace detail

class OrdersMediator : public QObject
{
    Q_OBJECT

public:
    OrdersMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent);
    ~OrdersMediator() override;

    // The user interface's side of opening the broker dialogs: it picks the window a dialog
    // belongs to and shows it. Null (the start) opens each dialog as a window of its own.
    void setDialogOpener(std::shared_ptr<IBrokerDialogOpener> opener) { m_dialogOpener = std::move(opener); }
    std::shared_ptr<IBrokerDialogOpener> dialogOpener() const { return m_dialogOpener; }

    // Follows a broker orders table: a QObject with the signals inserted(Row), updated(Row),
    // removed(QByteArray orderId) and modelReset(), whose Row has the byte arrays orderId,
    // tradeId, accountId, instrument, type and primaryId, the double rate and the bool
    // workingIndicator. Only what the table announces after this call is seen.
    template <typename OrderTable>
    void followOrderTable(OrderTable *table);

    // The record of one broker order row; stop and limit stay 0.
    template <typename Row>
    static Order orderFromRow(const Row &row);

    // Every stored order, in ascending order of id.
    QList<Order> orders() const;

    // The order the stop and limit dialogs address. The FXCM broker changes a stop or limit
    // through the entry order it is attached to (primaryId, empty for a stop or limit of an
    // open trade); the OANDA broker type (1) changes the stop or limit order itself. The
    // application controller sets it from the broker type fixed at start-up.
    enum class StopLimitTarget { EntryOrder, OwnOrder };
    void setStopLimitTarget(StopLimitTarget target) { m_stopLimitTarget = target; }
    StopLimitTarget stopLimitTarget() const { return m_stopLimitTarget; }

    void editOrder(const Order &order);
    void editOrderStop(const Order &order);
    void editOrderLimit(const Order &order);
    // Open the dialog pre-filled with the price and, unless confirm is set or the price is
    // zero, submit it at once.
    void moveOrder(const Order &order, double price, bool confirm);
    void moveOrderStop(const Order &order, double price, bool confirm);
    void moveOrderLimit(const Order &order, double price, bool confirm);

    bool canEditOrderStop(const Order &order) const;
    bool canEditOrderLimit(const Order &order) const;

signals:
    void orderInserted(cxdata::trading::Order order);
    void orderUpdated(cxdata::trading::Order order);
    void orderRemoved(cxdata::trading::Order order);

public slots:
    void slotModifyOrder(const QString &accountId, const QString &orderId, double price, bool autoSend);
    void slotModifyOrderLimit(const QString &accountId, const QString &orderId, double price, bool autoSend);
    void slotModifyOrderStop(const QString &accountId, const QString &orderId, double price, bool autoSend);

private slots:
    void onOrderInserted(const cxdata::trading::Order &order);
    void onOrderUpdated(const cxdata::trading::Order &order);
    void onOrderRemoved(const QByteArray &orderId);
    void onOrderModelReset();

private:
    // The id the stop and limit dialogs are given for this order.
    QString stopLimitId(const Order &order) const;
    void openDialog(const IBrokerDialogOpener::DialogMaker &make, bool autoSend);

    std::shared_ptr<IBrokerWidgetFactory> m_factory;
    std::shared_ptr<IBrokerDialogOpener> m_dialogOpener;
    QMap<QString, Order> m_orders;
    StopLimitTarget m_stopLimitTarget = StopLimitTarget::EntryOrder;
};

template <typename OrderTable>
void OrdersMediator::followOrderTable(OrderTable *table)
{
    if (!table)
        return;
    using Row = decltype(detail::signalArgument(&OrderTable::inserted));
    connect(table, &OrderTable::inserted, this, [this](const Row &row) { onOrderInserted(orderFromRow(row)); });
    connect(table, &OrderTable::updated, this, [this](const Row &row) { onOrderUpdated(orderFromRow(row)); });
    connect(table, &OrderTable::removed, this, &OrdersMediator::onOrderRemoved);
    connect(table, &OrderTable::modelReset, this, &OrdersMediator::onOrderModelReset);
}

template <typename Row>
Order OrdersMediator::orderFromRow(const Row &row)
{
    // Ids and codes as the broker sends them: plain ASCII ids read as Latin-1, the fields
    // that may carry text the broker composed as UTF-8.
    Order order;
    order.orderId = QString::fromLatin1(row.orderId);
    order.rate = row.rate;
    order.tradeId = QString::fromUtf8(row.tradeId);
    order.accountId = QString::fromLatin1(row.accountId);
    order.instrument = QString::fromLatin1(row.instrument);
    order.type = QString::fromUtf8(row.type);
    order.primaryId = QString::fromUtf8(row.primaryId);
    order.workingIndicator = row.workingIndicator;
    return order;
}

} // namespace trading
} // namespace cxdata
