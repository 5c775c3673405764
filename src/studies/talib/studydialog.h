#pragma once

// "Insert Study": every TA-Lib function in a tree under its group, filtered as the user
// types. Choosing a function row (Enter in the filter, activating a row, Apply) emits its
// name and closes the dialog; group rows choose nothing.

#include <QDialog>
#include <QSortFilterProxyModel>

class LineEdit;
class QAbstractButton;
class QDialogButtonBox;
class QTreeView;
class TALib;
class TAFuncTreeModel;

// Keeps the function rows whose name or description matches the filter, and the groups that
// still hold one; a group's own name is not matched.
class IndicatorBrowserProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

public Q_SLOTS:
    void setFilterRegExp(const QString &pattern);

Q_SIGNALS:
    void expandAll();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool functionAccepted(int sourceRow, const QModelIndex &sourceParent) const;
};

class StudyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StudyDialog(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    LineEdit *filterEdit() const { return m_filter; }
    QTreeView *treeView() const { return m_tree; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }

Q_SIGNALS:
    void indicatorSelected(QString name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void acceptItem(const QModelIndex &index);
    void firstIndicatorSelected();
    void onClicked(QAbstractButton *button);

private:
    QModelIndex currentOrTopRow() const;

    LineEdit *m_filter = nullptr;
    QTreeView *m_tree = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    TALib *m_library = nullptr;
    TAFuncTreeModel *m_model = nullptr;
    IndicatorBrowserProxyModel *m_proxy = nullptr;
};
