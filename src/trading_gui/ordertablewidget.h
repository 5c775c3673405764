#pragma once

// The account's pending entry orders (stops and limits attached to trades or orders are not
// listed; the title counts what is). The context menu edits the order or its attached stop or
// limit in the broker's edit dialogs, cancels one order, all orders, all orders of the
// instrument, or flattens everything.

#include "trading_gui/brokertablewidget.h"

class QMenu;
class TradingCommandActions;

class OrderTableWidget : public BrokerTableWidget
{
    Q_OBJECT

public:
    OrderTableWidget(QForexConnect *forexConnect, QWidget *parent);

    // The context menu of the row under the viewport point; null over no row. The caller
    // owns it.
    QMenu *createContextMenu(const QPoint &viewportPos) override;

signals:
    void showModifyOrder(QString orderId, QString accountId);
    void showModifyLimit(QString orderId, QString accountId);
    void showModifyStop(QString orderId, QString accountId);

public slots:
    // The broker's edit dialogs for the order, shown with the order's own rates.
    void slotShowModifyOrder(QString orderId, QString accountId);
    void slotShowModifyLimit(QString orderId, QString accountId);
    void slotShowModifyStop(QString orderId, QString accountId);

protected:
    QAbstractItemModel *sourceModel() const override;
    QList<int> hiddenColumns() const override;
    void layoutColumns() override;

private slots:
    void onModifyOrderTriggered();
    void onModifyLimitTriggered();
    void onModifyStopTriggered();

private:

    TradingCommandActions *m_commands;
};
