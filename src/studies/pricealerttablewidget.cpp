/*
 * Shows the price alerts in a table and turns clicks, double clicks and a context menu into
 * removals and edit windows. The view sees the alert model through a proxy that adds the "Delete"
 * column, so an index from the view is mapped back to the source before it is used. Menu actions
 * carry their row as a persistent source index, which the slots read back through the sending
 * action. Adding and editing share one dialog path, where an invalid index means that no existing
 * alert was chosen.
 */
#include "studies/pricealerttablewidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "studies/pricealertdialog.h"
#include "studies/pricealertmodel.h"
#include "studies/pricealertproxymodel.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

PriceAlertTableWidget::PriceAlertTableWidget(const AppServices &services, ITradingSession *brokerFacade,
                                             QWidget *parent)
    : QWidget(parent), m_services(services), m_brokerFacade(brokerFacade), m_proxy(new PriceAlertProxyModel(this)),
      m_view(new TableView(this))
{
    m_proxy->setSourceModel(m_services.priceAlerts);

    m_view->setPlaceholderText(tr("<big>No price alerts</big>"));
    m_view->verticalHeader()->hide();
    m_view->setAlternatingRowColors(true);
    m_view->setModel(m_proxy);
    // Turns off in-place editors, so a double click leads to the dialog; the check box of the
    // first column still toggles, since the delegate handles that without an editor.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a column delegate, so the delegate is made its child.
    m_view->setItemDelegateForColumn(PriceAlertProxyModel::DeleteColumn, new ButtonItemDelegate(m_view));
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    connect(m_view, &QAbstractItemView::clicked, this, &PriceAlertTableWidget::tableClicked);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &PriceAlertTableWidget::tableDoubleClicked);
}

// Null when the proxy has no source model, hence the checks in the callers.
PriceAlertModel *PriceAlertTableWidget::alertModel() const
{
    return qobject_cast<PriceAlertModel *>(m_proxy->sourceModel());
}

void PriceAlertTableWidget::tableClicked(QModelIndex index)
{
    if (index.column() != PriceAlertProxyModel::DeleteColumn)
        return;
    // The model ignores indexes of other models, so the proxy's must be mapped: a click at row 2,
    // column 11 becomes source row 2, column 0.
    const QModelIndex source = m_proxy->mapToSource(index);
    if (PriceAlertModel *model = alertModel(); model && source.isValid())
        model->removeAlarm(source);
}

void PriceAlertTableWidget::tableDoubleClicked(QModelIndex index)
{
    const QModelIndex source = m_proxy->mapToSource(index);
    if (source.isValid())
        showEditDialog(source);
}

// Works only while a slot triggered by a menu action is running, because sender() is null
// otherwise. If the row was removed meanwhile, the persistent index has become invalid and the
// callers do nothing.
QModelIndex PriceAlertTableWidget::actionIndex() const
{
    auto *action = qobject_cast<QAction *>(sender());
    return action ? QModelIndex(action->data().value<QPersistentModelIndex>()) : QModelIndex();
}

void PriceAlertTableWidget::removeAlarm()
{
    const QModelIndex index = actionIndex();
    if (PriceAlertModel *model = alertModel(); model && index.isValid())
        model->removeAlarm(index);
}

void PriceAlertTableWidget::onAddAlarm()
{
    showEditDialog(QModelIndex());
}

void PriceAlertTableWidget::onEditAlarm()
{
    const QModelIndex index = actionIndex();
    if (index.isValid())
        showEditDialog(index);
}

void PriceAlertTableWidget::showEditDialog(QModelIndex index)
{
    // Not modal: each request gets a window of its own, which stays this table's child.
    auto *dialog = new PriceAlertDialog(m_services, m_brokerFacade, this);
    dialog->setCurrentIndex(index);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void PriceAlertTableWidget::showEditDialog()
{
    showEditDialog(QModelIndex());
}

void PriceAlertTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // indexAt() expects viewport coordinates, which exclude the headers. Below the last row it
    // gives an invalid index, and the menu then offers only "Add Alarm".
    const QPoint viewportPos = m_view->viewport()->mapFromGlobal(event->globalPos());
    const QModelIndex source = m_proxy->mapToSource(m_view->indexAt(viewportPos));

    QMenu menu(this);
    connect(menu.addAction(tr("Add Alarm")), &QAction::triggered, this, &PriceAlertTableWidget::onAddAlarm);
    if (source.isValid()) {
        // A persistent index: the row may move while the menu is open.
        const QVariant data = QVariant::fromValue(QPersistentModelIndex(source));
        QAction *remove = menu.addAction(tr("Remove Alarm"));
        remove->setData(data);
        connect(remove, &QAction::triggered, this, &PriceAlertTableWidget::removeAlarm);
        QAction *edit = menu.addAction(tr("Edit Alarm"));
        edit->setData(data);
        connect(edit, &QAction::triggered, this, &PriceAlertTableWidget::onEditAlarm);
    }
    AutoAltKeyAccelerator::assign(&menu);
    // exec() blocks until the menu closes, so the stack-allocated menu and its actions outlive the
    // slots they trigger.
    menu.exec(event->globalPos());
}
