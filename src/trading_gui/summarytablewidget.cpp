/*
 * Shows the broker's summary model through a sorting proxy and turns clicks and menu choices on a
 * row into closing commands. A click reaches tableClicked(), which reads the row's offer id and
 * hands it to the command object at once. createContextMenu() instead builds actions that carry
 * the offer id and are served by the same object when they trigger. layoutColumns() makes fresh
 * button delegates for the two close columns each time it runs.
 */
#include "trading_gui/summarytablewidget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QSortFilterProxyModel>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "broker/session/abstracttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/summarytableproxymodel.h"
#include "trading_gui/tradingcommandactions.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

namespace {
enum Column {
    OfferId = 0,
    Instrument = 2,
    SellNetPl = 3,
    BuyClose = 6,
    SellClose = 7,
    BuyNetPl = 10,
    GrossPl = 12,
    NetPl = 13,
};
} // namespace

using cxdata::trading::BuySell;

SummaryTableWidget::SummaryTableWidget(QForexConnect *forexConnect, QWidget *parent)
    : BrokerTableWidget(forexConnect, new QSortFilterProxyModel, parent)
    , m_commands(new TradingCommandActions(forexConnect, this))
{
    showProfit({SellNetPl, BuyNetPl, GrossPl, NetPl});
    setupTable();
    setWindowTitle(tr("Summary"));
    showRefusalsOf(m_commands);
    connect(tableView(), &QAbstractItemView::clicked, this, &SummaryTableWidget::tableClicked);
}

void SummaryTableWidget::setEmptyText(const QString &text)
{
    tableView()->setPlaceholderText(text);
}

QAbstractItemModel *SummaryTableWidget::sourceModel() const
{
    return forexConnect() ? forexConnect()->summaryModel() : nullptr;
}

QList<int> SummaryTableWidget::hiddenColumns() const
{
    // Column 0 holds the offer id. Hiding affects only the view, so clicks and the menu still read
    // it from the model.
    return {0, 1};
}

void SummaryTableWidget::layoutColumns()
{
    tableView()->setSortingEnabled(true);
    tableView()->sortByColumn(Instrument, Qt::AscendingOrder);
    setSectionWidths({BuyClose, SellClose}, rateWidth());
    // New buttons for every load; the previous ones go once replaced.
    const QList<ButtonItemDelegate *> previous = m_buttons;
    m_buttons.clear();
    for (int column : {SellClose, BuyClose}) {
        auto *button = new ButtonItemDelegate(tableView());
        tableView()->setItemDelegateForColumn(column, button);
        m_buttons << button;
    }
    // The view does not own its column delegates, so the old pair is freed here, after both
    // columns have their new ones.
    qDeleteAll(previous);
}

// The sell close is where the longs close, the buy close where the shorts do.
void SummaryTableWidget::tableClicked(const QModelIndex &index)
{
    // Any cell of a row answers for column n under FirstColumnRole + n, so a click in column 6 or
    // 7 still yields the offer id of column 0.
    const QByteArray offerId = index.data(AbstractTableModel::FirstColumnRole + OfferId).toString().toUtf8();
    // BuySell names the side of the trades being closed, not the side of the closing order.
    if (index.column() == SellClose)
        m_commands->closeAllTradesOfSide(offerId, BuySell::Buy);
    else if (index.column() == BuyClose)
        m_commands->closeAllTradesOfSide(offerId, BuySell::Sell);
}

QMenu *SummaryTableWidget::createContextMenu(const QPoint &viewportPos)
{
    const QModelIndex index = sourceIndexAt(viewportPos);
    if (!index.isValid())
        return nullptr;
    const QString instrument = index.sibling(index.row(), Instrument).data().toString();
    const QString offerId = index.sibling(index.row(), OfferId).data().toString();
    auto *menu = new QMenu(this);
    for (QAction *action : {m_commands->createCloseAllTradesAction(menu, instrument, offerId),
                            m_commands->createCloseAllTradesBySideAction(menu, instrument, offerId, BuySell::Sell),
                            m_commands->createCloseAllTradesBySideAction(menu, instrument, offerId, BuySell::Buy),
                            m_commands->createFlattenEverythingAction(menu)}) {
        // The close actions are null when instrument and offer id are both empty.
        if (action)
            menu->addAction(action);
    }
    AutoAltKeyAccelerator::assign(menu);
    return menu;
}

