#pragma once

// The trading accounts of the logged-in user, sorted by account name, with the columns a
// trader watches (balance, margin, equity, profit) and no context menu.

#include "trading_gui/brokertablewidget.h"

class AccountTableWidget : public BrokerTableWidget
{
    Q_OBJECT

public:
    AccountTableWidget(QForexConnect *forexConnect, QWidget *parent);
    // Rich text shown while the table is empty.
    void setEmptyText(const QString &text);

protected:
    QAbstractItemModel *sourceModel() const override;
    QList<int> hiddenColumns() const override;
    void layoutColumns() override;
};
