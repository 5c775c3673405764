#pragma once

// The outliner's tree of one chart window: the panes under an invisible root, and under each
// pane its drawings (in z order) and the studies overlaid on it. The tree follows the chart
// live through the chart's, the panes' and the item editors' signals; the proxy hides the
// drawings of other symbols.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>

class IndicatorPlot;
class QObject;
class QTAChartChart;
class QTAChartPlot;
class QwtPlotItem;

class QtaChartTreeNode
{
public:
    enum Type { Plot = 0, PlotItem = 1, Overlay = 2, Root = 3 };

    QtaChartTreeNode(const QString &text, QtaChartTreeNode *parent, void *object);
    virtual ~QtaChartTreeNode();
    virtual int type() const = 0;

    QString text;
    QtaChartTreeNode *parent;
    QList<QtaChartTreeNode *> children;
    // What the row stands for: a pane or an overlay study (as its QObject), or a plot item
    // (as its QwtPlotItem); null for the root.
    void *object;

protected:
    // The drawings of a pane (item nodes), then its overlay studies (overlay nodes).
    void addPaneChildren(QTAChartPlot *pane);
};

class QtaChartTreePlotNode : public QtaChartTreeNode
{
public:
    QtaChartTreePlotNode(QTAChartPlot *pane, QtaChartTreeNode *parent);
    int type() const override { return Plot; }
};

class QtaChartTreePlotItemNode : public QtaChartTreeNode
{
public:
    QtaChartTreePlotItemNode(QwtPlotItem *item, QtaChartTreeNode *parent);
    int type() const override { return PlotItem; }
};

class QtaChartTreePlotOverlayNode : public QtaChartTreeNode
{
public:
    QtaChartTreePlotOverlayNode(IndicatorPlot *overlay, QtaChartTreeNode *parent);
    int type() const override { return Overlay; }
};

class QtaChartTreeRootNode : public QtaChartTreeNode
{
public:
    QtaChartTreeRootNode();
    int type() const override { return Root; }
};

class QtaChartItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { ObjectRole = Qt::UserRole, NodeRole, TypeRole, SymbolRole };

    explicit QtaChartItemModel(QObject *parent = nullptr);
    ~QtaChartItemModel() override;

    void setChart(QTAChartChart *chart);
    QTAChartChart *chart() const { return m_chart.data(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of a plot item under its pane's node; invalid when it has none.
    QModelIndex indexOfItem(QwtPlotItem *item) const;

signals:
    void chartChanged(QTAChartChart *chart);
    void selectionChanged(QModelIndex index);

public slots:
    void clearSelection();
    void addPlotNode(QTAChartPlot *plot);
    void removePlotNode(QTAChartPlot *plot);
    void onChartDestroyed();
    void onPlotItemAttached(QwtPlotItem *item, bool on);
    void addPlotItemNode(QwtPlotItem *item);
    void removePlotItemNode(QwtPlotItem *item);
    void addOverlayIndicator(IndicatorPlot *overlay);
    void removeOverlayIndicator(IndicatorPlot *overlay);
    void onEditorSelectionChanged();

private:
    QModelIndex indexOfNode(QtaChartTreeNode *node) const;
    void connectChart(QTAChartChart *chart, bool on);
    // Removes and deletes the first child of the node that stands for the object.
    void removeChildFor(QtaChartTreeNode *node, void *object);

    QtaChartTreeRootNode *m_root;
    QPointer<QTAChartChart> m_chart;
    QHash<QTAChartPlot *, QtaChartTreeNode *> m_nodeOfPlot;
    QHash<QtaChartTreeNode *, QTAChartPlot *> m_plotOfNode;
};

// Keeps the panes and overlays, and of the item rows those whose symbol holds the filter
// text (the chart's symbol).
class QtaChartItemProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit QtaChartItemProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
