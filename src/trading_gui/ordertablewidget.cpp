/*
 * Shows the broker's order model as a table and turns menu picks on a row into edit dialogs or
 * cancel commands. The overridden methods supply the model, the hidden columns and the layout. An
 * edit pick runs in three steps: the menu action carries the order and account ids, its slot emits
 * a show signal with them, and a connection made in the constructor leads that signal to the slot
 * that opens the dialog. Cancel picks skip those signals and go straight to the command object.
 */
#include "trading_gui/ordertablewidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "broker/session/abstracttablemodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "trading_gui/tradingcommandactions.h"
#include "widgets/tableview.h"

namespace {
// Column numbers in the source model. The menu code uses them on a source index, so they must
// follow that model's own order, gaps included.
enum Column {
    OrderId = 0,
    Rate = 2,
    AccountId = 7,
    OfferId = 9,
    BuySell = 11,
    Type = 13,
    Status = 14,
    ExpireDate = 32,
    Stop = 35,
    Limit = 36,
    Instrument = 39,
};

// Reads any column of the row through a role instead of a sibling index: the account id is asked
// for as FirstColumnRole + 7, whichever column the index lies in.
QString roleText(const QModelIndex &index, int column)
{
    return index.data(AbstractTableModel::FirstColumnRole + column).toString();
}
} // namespace

OrderTableWidget::OrderTableWidget(QForexConnect *forexConnect, QWidget *parent)
    : BrokerTableWidget(forexConnect, new OrderTableFilterProxyModel(nullptr), parent)
    , m_commands(new TradingCommandActions(forexConnect, this))
{
    tableView()->setPlaceholderText(tr("<big>No entry orders</big>"));
    colourBuySell(BuySell);
    // Called from this constructor's body, where virtual calls reach the overrides below; from the
    // base constructor they would not.
    setupTable();
    countRowsInTitle(tr("Orders (%1)"));
    showRefusalsOf(m_commands);
    connect(this, &OrderTableWidget::showModifyOrder, this, &OrderTableWidget::slotShowModifyOrder);
    connect(this, &OrderTableWidget::showModifyLimit, this, &OrderTableWidget::slotShowModifyLimit);
    connect(this, &OrderTableWidget::showModifyStop, this, &OrderTableWidget::slotShowModifyStop);
}

QAbstractItemModel *OrderTableWidget::sourceModel() const
{
    return forexConnect() ? forexConnect()->orderModel() : nullptr;
}

QList<int> OrderTableWidget::hiddenColumns() const
{
    // OfferId (9) is hidden but still serves as the place the instrument moves to. With the loop's
    // 17 to 31 added, column 16 stays visible between two hidden runs.
    QList<int> hidden{1, 3, 4, 5, 6, 8, 9, 10, 12, 15, 33, 34, 37, 38};
    for (int column = 17; column <= 31; ++column)
        hidden << column;
    return hidden;
}

void OrderTableWidget::layoutColumns()
{
    sortInHeaderOrder(OrderId);
    resizeToContents({BuySell, Type, Status});
    setSectionWidths({Rate, Stop, Limit}, rateWidth());
    setSectionWidths({ExpireDate}, timeWidth());
    // The rate right after the side, the instrument where the offer id would be.
    moveColumnToPositionOf(Rate, BuySell);
    moveColumnToPositionOf(Instrument, OfferId);
}

QMenu *OrderTableWidget::createContextMenu(const QPoint &viewportPos)
{
    // A source index, so that the column numbers above fit it.
    const QModelIndex index = sourceIndexAt(viewportPos);
    if (!index.isValid())
        return nullptr;
    const QString orderId = roleText(index, OrderId);
    const QString accountId = roleText(index, AccountId);
    auto *menu = new QMenu(this);
    const auto addEdit = [&](const QString &text, void (OrderTableWidget::*slot)()) {
        QAction *action = menu->addAction(text);
        // The ids are stored when the menu is built, so a pick acts on the row that was clicked
        // even if the table has changed since.
        action->setData(orderId);
        action->setProperty("accountId", accountId);
        connect(action, &QAction::triggered, this, slot);
    };
    addEdit(tr("Edit Entry Order..."), &OrderTableWidget::onModifyOrderTriggered);
    addEdit(tr("Edit Stop Order..."), &OrderTableWidget::onModifyStopTriggered);
    addEdit(tr("Edit Limit Order..."), &OrderTableWidget::onModifyLimitTriggered);
    menu->addSeparator();

    QAction *cancel = menu->addAction(tr("Cancel Order"));
    cancel->setProperty("orderId", index.sibling(index.row(), OrderId).data().toString());
    cancel->setProperty("accountId", index.sibling(index.row(), AccountId).data().toString());
    connect(cancel, &QAction::triggered, m_commands, &TradingCommandActions::deleteOrder);

    QAction *cancelAll = menu->addAction(tr("Cancel All Orders"));
    connect(cancelAll, &QAction::triggered, m_commands, &TradingCommandActions::deleteAllOrders);

    const QString offerId = roleText(index, OfferId);
    const OfferTableProxyModel *offers = forexConnect() ? forexConnect()->offerTableModel() : nullptr;
    // The name is for the menu text alone; the command gets the offer id.
    const QString instrument = offers ? offers->instrumentForOfferId(offerId) : QString();
    QAction *cancelInstrument = menu->addAction(tr("Cancel All %1 Orders").arg(instrument));
    cancelInstrument->setData(offerId);
    connect(cancelInstrument, &QAction::triggered, m_commands, &TradingCommandActions::deleteAllOrdersOfferId);

    menu->addAction(m_commands->createFlattenEverythingAction(menu));
    // Comes last, when all the entries are in the menu.
    AutoAltKeyAccelerator::assign(menu);
    return menu;
}



void OrderTableWidget::onModifyOrderTriggered()
{
    QString orderId, accountId;
    if (sentIds(&orderId, &accountId))
        emit showModifyOrder(orderId, accountId);
}

void OrderTableWidget::onModifyLimitTriggered()
{
    QString orderId, accountId;
    if (sentIds(&orderId, &accountId))
        emit showModifyLimit(orderId, accountId);
}

void OrderTableWidget::onModifyStopTriggered()
{
    QString orderId, accountId;
    if (sentIds(&orderId, &accountId))
        emit showModifyStop(orderId, accountId);
}

void OrderTableWidget::slotShowModifyOrder(QString orderId, QString accountId)
{
    // The factory takes the account id first, the signals the order id first. Both are strings, so
    // a swap would compile without a word. Without a factory no dialog opens.
    if (const BrokerWidgetFactoryPtr factory = brokerWidgetFactory())
        showDialog(factory->createEditEntryOrderDialogNoRate(accountId, orderId, this));
}

void OrderTableWidget::slotShowModifyLimit(QString orderId, QString accountId)
{
    if (const BrokerWidgetFactoryPtr factory = brokerWidgetFactory())
        showDialog(factory->createEditLimitOrderDialog(accountId, orderId, 0.0, this));
}

void OrderTableWidget::slotShowModifyStop(QString orderId, QString accountId)
{
    if (const BrokerWidgetFactoryPtr factory = brokerWidgetFactory())
        showDialog(factory->createEditStopOrderDialog(accountId, orderId, 0.0, this));
}
