#pragma once

// The log viewer: a table over a log model it does not own, with a context menu to inspect,
// copy and clear records and to follow new ones.

#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAbstractTableModel;
class QTableView;

namespace kestal {

class ILogViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ILogViewWidget(QWidget *parent = nullptr);
    ~ILogViewWidget() override;

    virtual void setModel(QAbstractTableModel *model) = 0;
    virtual QAbstractTableModel *model() const = 0;
};

class LogViewWidget : public ILogViewWidget
{
    Q_OBJECT

public:
    explicit LogViewWidget(QWidget *parent = nullptr);
    ~LogViewWidget() override;

    void setModel(QAbstractTableModel *model) override;
    QAbstractTableModel *model() const override;

public slots:
    void copySelectedItems();
    void setAutoScroll(bool b);

private slots:
    void showItemViewContextMenu(QPoint pos);
    void maybeScroll();
    void clearLog();
    void showProperties(QModelIndex index);
    void showPropertiesForSelectedItems();

private:
    QModelIndexList selectedRows() const;

    QPointer<QAbstractTableModel> m_model;
    QTableView *m_view = nullptr;
    bool m_autoScroll = true;
};

} // namespace kestal
