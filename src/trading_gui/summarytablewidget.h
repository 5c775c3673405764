#pragma once

// The open positions summed per instrument. A click on a close rate closes one side of the
// instrument at market (the sell close the longs, the buy close the shorts), without asking;
// the context menu closes all of the instrument, one side of it, or everything.

#include "trading_gui/brokertablewidget.h"

class ButtonItemDelegate;
class QMenu;
class TradingCommandActions;

class SummaryTableWidget : public BrokerTableWidget
{
    Q_OBJECT

public:
    SummaryTableWidget(QForexConnect *forexConnect, QWidget *parent);
    // Rich text shown while the table is empty.
    void setEmptyText(const QString &text);

    // The context menu of the row under the viewport point; null over no row. The caller
    // owns it.
    QMenu *createContextMenu(const QPoint &viewportPos) override;

protected:
    QAbstractItemModel *sourceModel() const override;
    QList<int> hiddenColumns() const override;
    void layoutColumns() override;

private slots:
    void tableClicked(const QModelIndex &index);

private:
    TradingCommandActions *m_commands;
    QList<ButtonItemDelegate *> m_buttons;
};
