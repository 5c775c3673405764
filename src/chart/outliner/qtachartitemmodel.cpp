/*
 * Presents one chart's panes, drawings and overlay studies as a single-column Qt tree that follows
 * the chart while it changes. setChart fills in the pane rows and wires the chart's signals; from
 * then on the add and remove slots edit the node tree a row at a time, inside Qt's begin and end
 * calls, so that attached views stay in step. An index carries its node as the internal pointer
 * and a node knows its parent, so the tree can be walked both ways from an index. m_nodeOfPlot
 * leads from a pane to its top-level node, where the item and overlay slots start. The proxy at
 * the end filters the drawing rows by symbol.
 */
#include "chart/outliner/qtachartitemmodel.h"

#include <qwt_plot_item.h>
#include <qwt_text.h>

#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/plottextlabel.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotdisplayname.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {

// The pane's own title wins; an empty one falls back to the display name item, if there is one.
// With neither the result is empty and the row shows its prefix alone.
QString paneText(QTAChartPlot *pane)
{
    QString text = pane->title().text();
    if (text.isEmpty() && pane->displayNameItem())
        text = pane->displayNameItem()->text().text();
    return text;
}

// Names an item that has no title. The rtti value picks the branch and the dynamic_cast confirms
// it, so an item with the value but not the class still ends as "item".
QString itemKind(QwtPlotItem *item)
{
    switch (item->rtti()) {
    case PlotItemType::Drawing:
        if (auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item))
            return drawing->typeKey();
        break;
    case PlotItemType::Marker:
        if (auto *marker = dynamic_cast<PlotMarker *>(item)) {
            // A marker of tool 2 is named "hline"; a number without a case, such as 3, gives
            // "marker".
            switch (marker->drawingTool()) {
            case 1:
                return QStringLiteral("vline");
            case 2:
                return QStringLiteral("hline");
            case 6:
                return QStringLiteral("text");
            case 8:
                return QStringLiteral("symbol");
            default:
                return QStringLiteral("marker");
            }
        }
        break;
    case QwtPlotItem::Rtti_PlotMarker:
        return QStringLiteral("marker");
    default:
        break;
    }
    return QStringLiteral("item");
}

// An item of none of these three classes yields an invalid variant, which the proxy's filter reads
// as empty text.
QVariant itemSymbol(QwtPlotItem *item)
{
    if (auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item))
        return drawing->chartSymbol();
    if (auto *marker = dynamic_cast<PlotMarker *>(item))
        return marker->chartSymbol();
    if (auto *label = dynamic_cast<PlotTextLabel *>(item))
        return label->chartSymbol();
    return QVariant();
}

// The price pane, then the study panes in the chart's order.
QVector<QTAChartPlot *> panesOf(const QTAChartChart *chart)
{
    QVector<QTAChartPlot *> panes{chart->pricePlot()};
    for (IndicatorPlot *study : chart->studyPlots())
        panes << study;
    return panes;
}

} // namespace

// --- nodes --------------------------------------------------------------------------------------

QtaChartTreeNode::QtaChartTreeNode(const QString &text, QtaChartTreeNode *parent, void *object)
    : text(text), parent(parent), object(object)
{
}

QtaChartTreeNode::~QtaChartTreeNode()
{
    // A node owns its children, so deleting it takes the whole branch along. The panes and items
    // the nodes stand for are left alone.
    qDeleteAll(children);
}

void QtaChartTreeNode::addPaneChildren(QTAChartPlot *pane)
{
    // This order holds for the first fill; addPlotItemNode and addOverlayIndicator append later
    // arrivals at the end. An overlay's node calls this method for itself, so the nesting goes as
    // deep as the overlays do.
    for (QwtPlotItem *item : pane->drawings())
        children << new QtaChartTreePlotItemNode(item, this);
    for (IndicatorPlot *overlay : pane->overlayIndicators())
        children << new QtaChartTreePlotOverlayNode(overlay, this);
}

// The pane is converted to QObject * before it turns into void *, because the bases of one object
// can have different addresses. Whoever reads the pointer back must cast it to QObject * first.
QtaChartTreePlotNode::QtaChartTreePlotNode(QTAChartPlot *pane, QtaChartTreeNode *parent)
    : QtaChartTreeNode(QStringLiteral("(plot) %1").arg(paneText(pane)), parent, static_cast<QObject *>(pane))
{
    addPaneChildren(pane);
}

// Stored as a QwtPlotItem *, not as a QObject *: data() casts back to exactly this type, and
// indexOfItem and removeChildFor compare the address.
QtaChartTreePlotItemNode::QtaChartTreePlotItemNode(QwtPlotItem *item, QtaChartTreeNode *parent)
    : QtaChartTreeNode(item->title().text(), parent, item)
{
    // An untitled horizontal line marker, for example, gets the row text "(hline)".
    if (text.isEmpty())
        text = QStringLiteral("(%1)").arg(itemKind(item));
}

QtaChartTreePlotOverlayNode::QtaChartTreePlotOverlayNode(IndicatorPlot *overlay, QtaChartTreeNode *parent)
    : QtaChartTreeNode(QStringLiteral("(indi) %1").arg(paneText(overlay)), parent, static_cast<QObject *>(overlay))
{
    addPaneChildren(overlay);
}

QtaChartTreeRootNode::QtaChartTreeRootNode()
    : QtaChartTreeNode(QString(), nullptr, nullptr)
{
}

// --- model --------------------------------------------------------------------------------------

QtaChartItemModel::QtaChartItemModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(new QtaChartTreeRootNode)
{
}

QtaChartItemModel::~QtaChartItemModel()
{
    delete m_root;
}

void QtaChartItemModel::setChart(QTAChartChart *chart)
{
    if (chart == m_chart)
        return;
    // m_chart is a QPointer, so a chart destroyed in the meantime reads as null and its panes are
    // not asked for; onChartDestroyed has dropped the rows by then.
    if (QTAChartChart *previous = m_chart.data()) {
        for (QTAChartPlot *pane : panesOf(previous))
            removePlotNode(pane);
        connectChart(previous, false);
    }
    m_chart = chart;
    if (chart) {
        for (QTAChartPlot *pane : panesOf(chart))
            addPlotNode(pane);
        connectChart(chart, true);
    }
    emit chartChanged(chart);
}

void QtaChartItemModel::connectChart(QTAChartChart *chart, bool on)
{
    if (!on) {
        // Null for signal and slot cuts every connection from the chart to this model, so a
        // connection added below needs no counterpart here.
        disconnect(chart, nullptr, this, nullptr);
        return;
    }
    connect(chart, &QTAChartChart::plotAdded, this, &QtaChartItemModel::addPlotNode);
    connect(chart, &QTAChartChart::plotAboutToBeRemoved, this, &QtaChartItemModel::removePlotNode);
    connect(chart, &QObject::destroyed, this, &QtaChartItemModel::onChartDestroyed);
    connect(chart, &QTAChartChart::overlayIndicatorAdded, this, &QtaChartItemModel::addOverlayIndicator);
    connect(chart, &QTAChartChart::overlayIndicatorAboutToBeRemoved, this,
            &QtaChartItemModel::removeOverlayIndicator);
}

QModelIndex QtaChartItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    // An invalid parent stands for the invisible root. The node placed in the new index is what
    // the other methods read back, so an index must not be used after its node is deleted.
    auto *node = parent.isValid() ? static_cast<QtaChartTreeNode *>(parent.internalPointer()) : m_root;
    if (row >= node->children.size())
        return QModelIndex();
    return createIndex(row, 0, node->children.at(row));
}

QModelIndex QtaChartItemModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    auto *node = static_cast<QtaChartTreeNode *>(child.internalPointer());
    // For a pane the parent is the root, which indexOfNode turns into an invalid index, Qt's sign
    // for a top-level row.
    return indexOfNode(node->parent);
}

QModelIndex QtaChartItemModel::indexOfNode(QtaChartTreeNode *node) const
{
    if (!node || node == m_root || !node->parent)
        return QModelIndex();
    // The row is searched for on each call instead of being stored, so removing a sibling needs no
    // renumbering.
    const int row = node->parent->children.indexOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

int QtaChartItemModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention for trees only column 0 has children.
    if (parent.column() > 0)
        return 0;
    auto *node = parent.isValid() ? static_cast<QtaChartTreeNode *>(parent.internalPointer()) : m_root;
    return node->children.size();
}

int QtaChartItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant QtaChartItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    auto *node = static_cast<QtaChartTreeNode *>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->text;
    case ObjectRole:
        // The pointer travels as void *. TypeRole tells how to cast it back: QwtPlotItem * for an
        // item row, QObject * for a pane or an overlay.
        return QVariant::fromValue(node->object);
    case NodeRole:
        return QVariant::fromValue(static_cast<void *>(node));
    case TypeRole:
        return node->type();
    case SymbolRole:
        if (node->type() == QtaChartTreeNode::PlotItem)
            return itemSymbol(static_cast<QwtPlotItem *>(node->object));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant QtaChartItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Node");
    return QAbstractItemModel::headerData(section, orientation, role);
}

void QtaChartItemModel::clearSelection()
{
    if (m_chart)
        m_chart->clearSelection();
}

void QtaChartItemModel::addPlotNode(QTAChartPlot *plot)
{
    // A pane announced twice keeps its one row, and its signals are not connected a second time.
    if (!plot || m_nodeOfPlot.contains(plot))
        return;
    connect(plot, &QwtPlot::itemAttached, this, &QtaChartItemModel::onPlotItemAttached);
    connect(plot, &QTAChartPlot::plotItemAdded, this, &QtaChartItemModel::addPlotItemNode);
    connect(plot->plotItemEditor(), &PanePlotItemEditor::selectionChanged, this,
            &QtaChartItemModel::onEditorSelectionChanged);

    // The list may change only between beginInsertRows and endInsertRows, and the row is fixed
    // beforehand: with two panes present the new one gets row 2. The node's constructor collects
    // the drawings and overlays the pane already has, so they arrive with this one insertion.
    const int row = m_root->children.size();
    beginInsertRows(QModelIndex(), row, row);
    auto *node = new QtaChartTreePlotNode(plot, m_root);
    m_nodeOfPlot.insert(plot, node);
    m_plotOfNode.insert(node, plot);
    m_root->children << node;
    endInsertRows();
}

void QtaChartItemModel::removePlotNode(QTAChartPlot *plot)
{
    if (!plot)
        return;
    // Done before the row is looked up, so that a pane without a row is cut off as well. The
    // editor is a sender of its own and needs its own call.
    disconnect(plot, nullptr, this, nullptr);
    disconnect(plot->plotItemEditor(), nullptr, this, nullptr);
    QtaChartTreeNode *node = m_nodeOfPlot.value(plot);
    const int row = node ? m_root->children.indexOf(node) : -1;
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Both hashes forget the node before it is deleted, or a later lookup would return a dangling
    // pointer.
    m_nodeOfPlot.remove(plot);
    m_plotOfNode.remove(node);
    m_root->children.removeAt(row);
    delete node;
    endRemoveRows();
}

void QtaChartItemModel::onChartDestroyed()
{
    // The panes may be gone with the chart, so none is touched here. One reset replaces the
    // row-by-row removal, since removePlotNode calls into the pane.
    beginResetModel();
    m_nodeOfPlot.clear();
    m_plotOfNode.clear();
    qDeleteAll(m_root->children);
    m_root->children.clear();
    endResetModel();
}

void QtaChartItemModel::onPlotItemAttached(QwtPlotItem *item, bool on)
{
    // Only detaching matters here; a new item gets its row through plotItemAdded.
    if (!on)
        removePlotItemNode(item);
}

void QtaChartItemModel::addPlotItemNode(QwtPlotItem *item)
{
    // An item without a pane, or a pane without a row, leaves node null; its index is then invalid
    // and nothing is inserted.
    auto *pane = item ? dynamic_cast<QTAChartPlot *>(item->plot()) : nullptr;
    QtaChartTreeNode *node = m_nodeOfPlot.value(pane);
    const QModelIndex parent = indexOfNode(node);
    // An item re-sorted for a new z is announced again; it keeps the one row it has.
    if (!parent.isValid() || indexOfItem(item).isValid())
        return;
    const int row = node->children.size();
    beginInsertRows(parent, row, row);
    node->children << new QtaChartTreePlotItemNode(item, node);
    endInsertRows();
}

void QtaChartItemModel::removePlotItemNode(QwtPlotItem *item)
{
    auto *pane = item ? dynamic_cast<QTAChartPlot *>(item->plot()) : nullptr;
    if (pane) {
        removeChildFor(m_nodeOfPlot.value(pane), item);
        return;
    }
    // Detached already: its pane is whichever node still lists it.
    for (QtaChartTreeNode *node : m_nodeOfPlot)
        removeChildFor(node, item);
}

void QtaChartItemModel::addOverlayIndicator(IndicatorPlot *overlay)
{
    if (!m_chart || !overlay)
        return;
    // Overlays announced by the chart belong to the price pane, so the row goes under that pane's
    // node.
    QtaChartTreeNode *node = m_nodeOfPlot.value(m_chart->pricePlot());
    const QModelIndex parent = indexOfNode(node);
    if (!parent.isValid())
        return;
    const int row = node->children.size();
    beginInsertRows(parent, row, row);
    node->children << new QtaChartTreePlotOverlayNode(overlay, node);
    endInsertRows();
}

void QtaChartItemModel::removeOverlayIndicator(IndicatorPlot *overlay)
{
    if (m_chart && overlay)
        removeChildFor(m_nodeOfPlot.value(m_chart->pricePlot()), static_cast<QObject *>(overlay));
}

// Compares addresses and never reads the object, which may be half destroyed when its removal is
// announced. The pointer has to be cast the way the node's constructor cast it.
void QtaChartItemModel::removeChildFor(QtaChartTreeNode *node, void *object)
{
    if (!node)
        return;
    for (int row = 0; row < node->children.size(); ++row) {
        QtaChartTreeNode *child = node->children.at(row);
        if (child->object != object)
            continue;
        beginRemoveRows(indexOfNode(node), row, row);
        node->children.removeAt(row);
        delete child;
        endRemoveRows();
        return;
    }
}

QModelIndex QtaChartItemModel::indexOfItem(QwtPlotItem *item) const
{
    // Looks at the direct children of the panes; an item nested under an overlay's node is not
    // found.
    for (QtaChartTreeNode *node : m_nodeOfPlot) {
        for (QtaChartTreeNode *child : node->children) {
            if (child->object == item)
                return indexOfNode(child);
        }
    }
    return QModelIndex();
}

void QtaChartItemModel::onEditorSelectionChanged()
{
    // Works only as a slot, since sender() names the editor. Of several selected items the first
    // stands for the selection, and an empty selection is announced as an invalid index.
    auto *editor = qobject_cast<PanePlotItemEditor *>(sender());
    if (!editor)
        return;
    const QList<QwtPlotItem *> selected = editor->selectedItems();
    emit selectionChanged(selected.isEmpty() ? QModelIndex() : indexOfItem(selected.first()));
}

// --- proxy --------------------------------------------------------------------------------------

QtaChartItemProxyModel::QtaChartItemProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The base class now matches its filter text against the symbol instead of the row's text.
    setFilterRole(QtaChartItemModel::SymbolRole);
}

bool QtaChartItemProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Panes and overlays pass unfiltered, because a rejected parent would hide its drawings along
    // with itself.
    if (index.data(QtaChartItemModel::TypeRole).toInt() != QtaChartTreeNode::PlotItem)
        return true;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
