#pragma once

// The "Outliner" tool window: the panes, overlay studies and drawings of one chart as a
// tree. Selecting a row selects its drawing in the chart; a selection made in the chart
// selects the row; rows can be edited and deleted.

#include <QPointer>
#include <QWidget>

class QAction;
class QModelIndex;
class QTAChartChart;
class QTreeView;
class QtaChartItemModel;
class QtaChartItemProxyModel;

class ChartOutlinerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChartOutlinerWidget(QWidget *parent = nullptr);

    void setChart(QTAChartChart *chart);
    QTAChartChart *chart() const;

    QTreeView *view() const { return m_view; }
    QtaChartItemModel *model() const { return m_model; }
    QtaChartItemProxyModel *proxy() const { return m_proxy; }
    QAction *editAction() const { return m_editAction; }
    QAction *deleteAction() const { return m_deleteAction; }

public slots:
    void setVisible(bool visible) override;
    void editAttributes(const QModelIndex &index);
    void slotEditAttributes();
    void slotEraseItem();
    void selectPlotItem(const QModelIndex &index);
    void erasePlotItem(const QModelIndex &index);
    void select(const QModelIndex &index);
    void onCustomContextMenuRequested(const QPoint &pos);

private:
    QtaChartItemModel *m_model;
    QtaChartItemProxyModel *m_proxy;
    QTreeView *m_view;
    QAction *m_editAction;
    QAction *m_deleteAction;
    QPointer<QTAChartChart> m_filterChart;
};
