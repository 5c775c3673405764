#pragma once

// How the grid's in-cell editor hands its text to a cell. Committing a cell's text is the
// trader entering its formula, which may send the formula's order: the editor commits an
// unchanged text only when the trader asked for it (Return, Enter, Tab, Backtab). An editor
// that merely loses the focus (the trader double-clicked a cell to look at it and clicked
// elsewhere) commits only a text that was changed: looking at an order cell sends nothing.

#include <QPointer>
#include <QStyledItemDelegate>

class SheetCellDelegate : public QStyledItemDelegate
{
public:
    explicit SheetCellDelegate(QObject *parent = nullptr);

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // The editor in which the trader pressed a key that commits, until its commit.
    mutable QPointer<QObject> m_committedByKey;
};
