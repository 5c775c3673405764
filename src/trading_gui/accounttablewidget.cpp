/*
 * Gives the broker table its account-specific parts: the source model, the columns to hide, and
 * the sizing and sort order.
 */
#include "trading_gui/accounttablewidget.h"

#include <QSortFilterProxyModel>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "widgets/tableview.h"

namespace {
enum Column { AccountName = 1, MarginCallFlag = 8, MaintenanceType = 10 };
} // namespace

AccountTableWidget::AccountTableWidget(QForexConnect *forexConnect, QWidget *parent)
    : BrokerTableWidget(forexConnect, new QSortFilterProxyModel, parent)
{
    // Called here because during the base constructor virtual calls would not yet reach this
    // class's overrides.
    setupTable();
    setWindowTitle(tr("Accounts"));
}

void AccountTableWidget::setEmptyText(const QString &text)
{
    tableView()->setPlaceholderText(text);
}

QAbstractItemModel *AccountTableWidget::sourceModel() const
{
    return forexConnect() ? forexConnect()->accountTableModel() : nullptr;
}

QList<int> AccountTableWidget::hiddenColumns() const
{
    // Column 1, the sort key, is hidden too: sorting works on the model and does not need it
    // shown.
    return {1, 2, 4, 5, 7, 9, 11, 12, 13, 14, 15};
}

void AccountTableWidget::layoutColumns()
{
    resizeToContents({MarginCallFlag, MaintenanceType});
    tableView()->setSortingEnabled(true);
    tableView()->sortByColumn(AccountName, Qt::AscendingOrder);
}
