#pragma once

// The broker's messages in the order the broker sent them (no sorting): time, sender and the
// text, which takes the free width.

#include "trading_gui/brokertablewidget.h"

class MessageTableWidget : public BrokerTableWidget
{
    Q_OBJECT

public:
    MessageTableWidget(QForexConnect *forexConnect, QWidget *parent);

protected:
    QAbstractItemModel *sourceModel() const override;
    QList<int> hiddenColumns() const override;
    void layoutColumns() override;
};
