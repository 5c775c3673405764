/*
 * Supplies the base table with the broker's message model, or null without a connection, hides
 * five of its columns and gives the text the width that time and sender leave.
 */
#include "trading_gui/messagetablewidget.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>

#include "broker/session/messagetableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "widgets/tableview.h"

namespace {
enum Column { Time = 1, From = 2, Text = 5 };
} // namespace

MessageTableWidget::MessageTableWidget(QForexConnect *forexConnect, QWidget *parent)
    : BrokerTableWidget(forexConnect, new QSortFilterProxyModel, parent)
{
    tableView()->setPlaceholderText(tr("<big>No messages</big>"));
    // Called here and not in the base constructor, from which the overrides below could not be
    // reached.
    setupTable();
    setWindowTitle(tr("Messages"));
}

QAbstractItemModel *MessageTableWidget::sourceModel() const
{
    return forexConnect() ? forexConnect()->messageModel() : nullptr;
}

QList<int> MessageTableWidget::hiddenColumns() const
{
    return {0, 3, 4, 6, 7};
}

void MessageTableWidget::layoutColumns()
{
    tableView()->horizontalHeader()->setSectionResizeMode(Text, QHeaderView::Stretch);
    setSectionWidths({Time, From}, timeWidth());
}
