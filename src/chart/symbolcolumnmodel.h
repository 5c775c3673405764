#pragma once

// The rows of a table seen through one column, for a list that shows only that column (the
// chart toolbar's symbol box over the broker's offers). Changes to the other columns are not
// passed on: an offers table changes its prices thousands of times a second, and every open
// chart's box would otherwise re-sort and repaint its unchanged symbol for each of them.
// Rows inserted, removed or moved, resets and changes of the column itself pass as usual.

#include <QIdentityProxyModel>

class SymbolColumnModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit SymbolColumnModel(int column, QObject *parent = nullptr);

    int shownColumn() const { return m_column; }
    void setSourceModel(QAbstractItemModel *source) override;

private:
    void forwardChange(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    int m_column;
};
