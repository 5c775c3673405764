/*
 * Shows the connection's closed trades through a sorting proxy handed to the base class. The
 * constructor names the coloured columns, then sets up the table. The overrides supply the model,
 * the hidden columns and the layout.
 */
#include "trading_gui/closedtradetablewidget.h"

#include <QSortFilterProxyModel>

#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

namespace {
// Column numbers of the source model, not positions on screen.
enum Column {
    TradeId = 0,
    OfferId = 4,
    BuySell = 6,
    GrossPl = 7,
    OpenRate = 10,
    OpenTime = 12,
    CloseRate = 17,
    CloseTime = 19,
    Pl = 27,
    Instrument = 28,
};
} // namespace

ClosedTradeTableWidget::ClosedTradeTableWidget(QForexConnect *forexConnect, QWidget *parent)
    : BrokerTableWidget(forexConnect, new QSortFilterProxyModel, parent)
{
    showProfit({Pl, GrossPl});
    colourBuySell(BuySell);
    setupTable();
    countRowsInTitle(tr("Closed Trades (%1)"));
}

void ClosedTradeTableWidget::setEmptyText(const QString &text)
{
    tableView()->setPlaceholderText(text);
}

QAbstractItemModel *ClosedTradeTableWidget::sourceModel() const
{
    // Null without a connection.
    return forexConnect() ? forexConnect()->closedTradeModel() : nullptr;
}

QList<int> ClosedTradeTableWidget::hiddenColumns() const
{
    return {2, 3, 4, 11, 13, 14, 15, 16, 18, 20, 21, 22, 23, 24, 25, 26};
}

void ClosedTradeTableWidget::layoutColumns()
{
    sortInHeaderOrder(TradeId);
    resizeToContents({BuySell});
    setSectionWidths({OpenRate, CloseRate}, rateWidth());
    setSectionWidths({OpenTime, CloseTime}, timeWidth());
    // OfferId is itself hidden, so the instrument, column 28, takes the place of column 4 without
    // displacing a visible one.
    moveColumnToPositionOf(Instrument, OfferId);
}
