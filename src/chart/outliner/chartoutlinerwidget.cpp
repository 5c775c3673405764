/*
 * Shows a chart's contents as a tree and carries selection, editing and deletion between the rows
 * and the chart. Data runs from the chart through the item model and a filtering proxy to the
 * view. Handlers fed by the view receive proxy indexes, while the model's selectionChanged
 * delivers source indexes that select() has to map first. Each row offers a type and an untyped
 * object pointer, and the handlers check the type before they choose a cast.
 */
#include "chart/outliner/chartoutlinerwidget.h"

#include <QAction>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <qwt_plot_item.h>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "chart/outliner/qtachartitemmodel.h"
#include "chart/qtachartchart.h"
#include "drawings/plotitemeditor.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/paneitem.h"
#include "plot/plotitemtypes.h"

namespace {

// The void pointer carries no type, so this is valid only for rows whose object was stored as a
// QObject; plot item rows go through itemOf() instead. An index without data gives null.
QObject *objectOf(const QModelIndex &index)
{
    return static_cast<QObject *>(index.data(QtaChartItemModel::ObjectRole).value<void *>());
}

QwtPlotItem *itemOf(const QModelIndex &index)
{
    return static_cast<QwtPlotItem *>(index.data(QtaChartItemModel::ObjectRole).value<void *>());
}

// Null when the item is null, is attached to no plot, sits in a plot of another class, or its pane
// has no PlotItemEditor; callers then do nothing.
PlotItemEditor *editorOf(QwtPlotItem *item)
{
    auto *pane = item ? dynamic_cast<QTAChartPlot *>(item->plot()) : nullptr;
    return pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr;
}

} // namespace

ChartOutlinerWidget::ChartOutlinerWidget(QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    resize(240, 330);
    setWindowTitle(tr("Outliner"));

    m_editAction = new QAction(tr("Edit Attributes..."), this);
    m_deleteAction = new QAction(tr("Delete"), this);
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_deleteAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    m_view = new QTreeView(this);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_view);
    m_model = new QtaChartItemModel(this);
    m_proxy = new QtaChartItemProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // The view gets its selection model for the proxy here, so the currentRowChanged connection
    // below has to come later.
    m_view->setModel(m_proxy);
    // An action's shortcut works only once the action belongs to a widget; the context menu alone
    // would not make the Delete key work.
    m_view->addAction(m_deleteAction);

    connect(m_model, &QtaChartItemModel::chartChanged, m_view, &QTreeView::expandAll);
    connect(m_model, &QtaChartItemModel::selectionChanged, this, &ChartOutlinerWidget::select);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ChartOutlinerWidget::onCustomContextMenuRequested);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ChartOutlinerWidget::selectPlotItem);
    connect(m_view, &QAbstractItemView::activated, this, &ChartOutlinerWidget::editAttributes);
    connect(m_editAction, &QAction::triggered, this, &ChartOutlinerWidget::slotEditAttributes);
    connect(m_deleteAction, &QAction::triggered, this, &ChartOutlinerWidget::slotEraseItem);
}

void ChartOutlinerWidget::setChart(QTAChartChart *chart)
{
    // Only the chart shown sets the filter: a chart handed over earlier keeps its symbol changes.
    if (m_filterChart && m_filterChart != chart)
        disconnect(m_filterChart, &QTAChartChart::symbolChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    m_model->setChart(chart);
    // A QPointer turns null when the chart is destroyed, so the next call does not disconnect from
    // a dead object.
    m_filterChart = chart;
    if (chart) {
        // Setting the same chart again skips the disconnect above, and the unique connection keeps
        // the filter from being set twice per symbol change.
        connect(chart, &QTAChartChart::symbolChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString,
                Qt::UniqueConnection);
        // The signal reports later changes only, so the present symbol is applied by hand.
        m_proxy->setFilterFixedString(chart->stream()->symbol());
    }
    // Comes after the filter, because rows that a new filter lets in start out collapsed.
    m_view->expandAll();
}

QTAChartChart *ChartOutlinerWidget::chart() const
{
    return m_model->chart();
}

void ChartOutlinerWidget::setVisible(bool visible)
{
    // Next to the lower left of the main window, every time it is shown.
    if (visible && (windowType() & Qt::Window) && (windowType() & Qt::Dialog) && parentWidget()) {
        const QWidget *top = parentWidget()->window();
        // With the main window at x 100, its frame bottom at 900 and a height of 330 here, the
        // window goes to (270, 450). Moving before the base call makes it appear in place.
        move(top->x() + 170, top->frameGeometry().bottom() - height() - 120);
    }
    QWidget::setVisible(visible);
}

void ChartOutlinerWidget::editAttributes(const QModelIndex &index)
{
    QTAChartChart *chart = m_model->chart();
    switch (index.data(QtaChartItemModel::TypeRole).toInt()) {
    case QtaChartTreeNode::PlotItem: {
        QwtPlotItem *item = itemOf(index);
        // Drawings are edited by the editor of the pane they are attached to, studies by the chart
        // itself.
        if (PlotItemEditor *editor = editorOf(item))
            editor->editPlotItemAttributes(item);
        break;
    }
    case QtaChartTreeNode::Plot:
    case QtaChartTreeNode::Overlay:
        // A pane row whose object is no IndicatorPlot fails the cast and is left alone.
        if (auto *study = qobject_cast<IndicatorPlot *>(objectOf(index)); study && chart)
            chart->editAttributes(study);
        break;
    default:
        break;
    }
}

void ChartOutlinerWidget::slotEditAttributes()
{
    editAttributes(m_view->currentIndex());
}

void ChartOutlinerWidget::slotEraseItem()
{
    erasePlotItem(m_view->currentIndex());
}

void ChartOutlinerWidget::selectPlotItem(const QModelIndex &index)
{
    // Runs before the row type is tested, so moving to a pane or overlay row also drops the
    // previous selection.
    m_model->clearSelection();
    if (!index.isValid() || index.data(QtaChartItemModel::TypeRole).toInt() != QtaChartTreeNode::PlotItem)
        return;
    QwtPlotItem *item = itemOf(index);
    const int rtti = item ? item->rtti() : 0;
    // Other kinds of plot item can have rows too, but only these two are looked up as a PaneItem
    // and selected.
    if (rtti == PlotItemType::Drawing || rtti == PlotItemType::Marker) {
        if (PaneItem *paneItem = PaneItem::of(item))
            paneItem->setSelected(true);
    }
}

void ChartOutlinerWidget::erasePlotItem(const QModelIndex &index)
{
    QTAChartChart *chart = m_model->chart();
    switch (index.data(QtaChartItemModel::TypeRole).toInt()) {
    case QtaChartTreeNode::PlotItem: {
        QwtPlotItem *item = itemOf(index);
        if (PlotItemEditor *editor = editorOf(item))
            editor->erasePlotItem(item);
        break;
    }
    case QtaChartTreeNode::Plot:
        // Same dispatch as in editAttributes(), except that panes and overlays part ways here: the
        // chart has a separate removal call for each.
        if (auto *study = qobject_cast<IndicatorPlot *>(objectOf(index)); study && chart)
            chart->removeIndicator(study);
        break;
    case QtaChartTreeNode::Overlay:
        if (auto *overlay = qobject_cast<IndicatorPlot *>(objectOf(index)); overlay && chart)
            chart->removeOverlayIndicator(overlay);
        break;
    default:
        break;
    }
}

void ChartOutlinerWidget::select(const QModelIndex &index)
{
    // A row hidden by the filter maps to an invalid index, which clears the view's selection just
    // as an invalid source index does.
    const QModelIndex proxyIndex = m_proxy->mapFromSource(index);
    if (index.isValid() && proxyIndex.isValid())
        m_view->selectionModel()->select(proxyIndex, QItemSelectionModel::ClearAndSelect);
    else
        m_view->selectionModel()->clearSelection();
}

void ChartOutlinerWidget::onCustomContextMenuRequested(const QPoint &pos)
{
    if (!m_view->indexAt(pos).isValid())
        return;
    // The menu lives only for this call and merely borrows the two actions, which this widget
    // owns.
    QMenu menu(this);
    menu.addAction(m_editAction);
    menu.addSeparator();
    menu.addAction(m_deleteAction);
    // Needs the complete menu, so it follows the last addAction().
    AutoAltKeyAccelerator::assign(&menu);
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // the view.
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}
