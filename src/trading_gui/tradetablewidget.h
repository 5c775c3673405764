#pragma once

// The account's open trades with their closing rate, stop and limit. A click on a trade's
// Close cell closes it at market. The context menu edits the trade's stop or limit in the
// broker's position dialogs, closes part or all of it, closes every trade of the instrument,
// flattens everything, and moves the stop or limit a number of pips from the market or from
// the entry. Each pip entry reads the rate it will set, computed by the trade manager's own
// formula from the offer's current prices, so what the label says is what is sent; an entry
// whose stop or limit would lie on the wrong side of the market is disabled, and so is every
// pip entry while the offer's pip size is unknown.

#include "trading_gui/brokertablewidget.h"

class ButtonItemDelegate;
class QMenu;
class TradingCommandActions;

class TradeTableWidget : public BrokerTableWidget
{
    Q_OBJECT

public:
    TradeTableWidget(QForexConnect *forexConnect, QWidget *parent);

    // The context menu of the row under the viewport point; null over no row. The caller
    // owns it.
    QMenu *createContextMenu(const QPoint &viewportPos) override;

signals:
    void showModifyStop(QString tradeId, QString accountId);
    void showModifyLimit(QString tradeId, QString accountId);

public slots:
    // The broker's position dialogs for the trade, shown with the trade's own rates.
    void slotShowModifyStop(QString tradeId, QString accountId);
    void slotShowModifyLimit(QString tradeId, QString accountId);

protected:
    QAbstractItemModel *sourceModel() const override;
    QList<int> hiddenColumns() const override;
    void layoutColumns() override;

private slots:
    void tableClicked(const QModelIndex &index);
    void onModifyStopTriggered();
    void onModifyLimitTriggered();

private:
    struct PipMenuInputs;
    PipMenuInputs pipMenuInputs(const QModelIndex &trade) const;
    void addPipMenus(QMenu *menu, const QModelIndex &trade);

    TradingCommandActions *m_commands;
    ButtonItemDelegate *m_closeButton = nullptr;
};
