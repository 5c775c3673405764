#pragma once

// The rows of the basket entry dialog: one currency pair each, with its side, the amount in
// thousands and optional stop and limit distances in pips. Rows live in memory only; choosing
// a basket fills the model afresh.

#include <QAbstractTableModel>
#include <QList>
#include <QMap>

#include "widgets/styleditemdelegate.h"

class BasketModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Symbol, Side, Amount, StopPips, LimitPips, ColumnCount };
    // A cell as the user gave it, unconverted (the display shows the amount as a whole number).
    static constexpr int TypedRole = Qt::UserRole;

    explicit BasketModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void appendRow(const QByteArray &symbol, const QByteArray &side, double amount);
    void clear();

private:
    QList<QMap<int, QVariant>> m_rows;
};

// The editor of the side column: a combo box of "B" and "S".
class BuySellDelegate : public AbstractComboItemDelegate
{
    Q_OBJECT

public:
    explicit BuySellDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
