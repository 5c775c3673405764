#pragma once

// The alert table's view of the alert model: the model's columns plus one "Delete" column
// after them, which the table paints as a button.

#include <QIdentityProxyModel>

class PriceAlertProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    static constexpr int DeleteColumn = 11;

    explicit PriceAlertProxyModel(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
};
