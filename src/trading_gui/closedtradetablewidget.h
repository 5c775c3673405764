#pragma once

// The trades closed recently (this session's closed trades table), newest id first, with
// profit and loss on green or red; the title counts them. No context menu.

#include "trading_gui/brokertablewidget.h"

class ClosedTradeTableWidget : public BrokerTableWidget
{
    Q_OBJECT

public:
    ClosedTradeTableWidget(QForexConnect *forexConnect, QWidget *parent);
    // Rich text shown while the table is empty.
    void setEmptyText(const QString &text);

protected:
    QAbstractItemModel *sourceModel() const override;
    QList<int> hiddenColumns() const override;
    void layoutColumns() override;
};
