/*
 * Shows a log model in a table and offers commands on its records by double click and context
 * menu. setModel ties a model to the view and to the automatic scrolling. Copying and the
 * properties command both start from selectedRows, while clearing is passed to the model itself.
 * The model is held by a guarded pointer, so a deleted model reads as null.
 */
#include "app/log/logviewwidget.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include "app/log/logitemdialog.h"
#include "app/log/logitemmodel.h"

namespace kestal {

ILogViewWidget::ILogViewWidget(QWidget *parent)
    : QWidget(parent)
{
}

ILogViewWidget::~ILogViewWidget() = default;

LogViewWidget::LogViewWidget(QWidget *parent)
    : ILogViewWidget(parent)
    , m_view(new QTableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_view, &QWidget::customContextMenuRequested, this, &LogViewWidget::showItemViewContextMenu);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &LogViewWidget::showProperties);
}

LogViewWidget::~LogViewWidget() = default;

void LogViewWidget::setModel(QAbstractTableModel *model)
{
    // Without this the previous model would go on scrolling the view, and setting the same model
    // twice would connect it twice.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;

    // The view does not delete the selection model it made for the previous model.
    QItemSelectionModel *oldSelection = m_view->selectionModel();
    m_view->setModel(model);
    // When the same model is set again the view keeps its selection model, which must then not be
    // deleted.
    if (oldSelection && oldSelection != m_view->selectionModel())
        oldSelection->deleteLater();

    // Measured once, from the rows present now; records added later do not widen the column.
    m_view->resizeColumnToContents(0);
    if (model)
        connect(model, &QAbstractItemModel::rowsInserted, this, &LogViewWidget::maybeScroll);
}

QAbstractTableModel *LogViewWidget::model() const
{
    return m_model.data();
}

QModelIndexList LogViewWidget::selectedRows() const
{
    const QItemSelectionModel *selection = m_view->selectionModel();
    if (!m_model || !selection)
        return {};
    // Column 0 stands for the row, giving one index per record. selectedRows counts only rows
    // selected in full, which the SelectRows behaviour provides.
    return selection->selectedRows(0);
}

void LogViewWidget::copySelectedItems()
{
    const QModelIndexList rows = selectedRows();
    // An empty selection leaves the clipboard as it was.
    if (rows.isEmpty())
        return;
    QStringList lines;
    lines.reserve(rows.size());
    for (const QModelIndex &index : rows)
        lines.append(index.data(LogItemModel::LineRole).toString());
    // Three selected rows become three lines with two line breaks between them and none at the
    // end.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void LogViewWidget::setAutoScroll(bool b)
{
    // Takes effect with the next inserted row; switching it on does not scroll by itself.
    m_autoScroll = b;
}

void LogViewWidget::showItemViewContextMenu(QPoint pos)
{
    Q_UNUSED(pos)
    const bool hasSelection = !selectedRows().isEmpty();

    auto *menu = new QMenu(this);
    // Deferred, so an action triggered from the menu finishes before the menu goes away.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);

    QAction *properties = menu->addAction(tr("Properties"), this, &LogViewWidget::showPropertiesForSelectedItems);
    properties->setEnabled(hasSelection);

    QAction *copy = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("&Copy"), this,
                                    &LogViewWidget::copySelectedItems);
    copy->setEnabled(hasSelection);

    menu->addAction(tr("Select All"), m_view, &QAbstractItemView::selectAll);
    menu->addAction(tr("Clear Log"), this, &LogViewWidget::clearLog);
    menu->addSeparator();

    QAction *autoScroll = menu->addAction(tr("Auto Scroll"));
    autoScroll->setCheckable(true);
    autoScroll->setChecked(m_autoScroll);
    // Connected after setChecked, so showing the current state does not count as a change.
    connect(autoScroll, &QAction::toggled, this, &LogViewWidget::setAutoScroll);

    // popup returns at once, which is why the menu lives on the heap. It needs a global position,
    // and the cursor's already is one.
    menu->popup(QCursor::pos());
}

void LogViewWidget::maybeScroll()
{
    if (m_autoScroll)
        m_view->scrollToBottom();
}

void LogViewWidget::clearLog()
{
    // A null model, or one that is not an ILogItemModel, makes the cast null and the command does
    // nothing.
    if (auto *logModel = qobject_cast<ILogItemModel *>(m_model.data()))
        logModel->clearLog();
}

void LogViewWidget::showProperties(QModelIndex index)
{
    if (!index.isValid() || !m_model)
        return;
    auto *dialog = new LogItemDialog(this);
    // Each window is non-modal and frees itself on closing, so several can be open at once and no
    // pointer to them is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setModel(m_model.data());
    dialog->setCurrentIndex(index.row());
    dialog->show();
}

void LogViewWidget::showPropertiesForSelectedItems()
{
    // Five selected records open five windows.
    const QModelIndexList rows = selectedRows();
    for (const QModelIndex &index : rows)
        showProperties(index);
}

} // namespace kestal
