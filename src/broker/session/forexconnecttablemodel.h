#pragma once

// Stand-in: the mirror of the broker's tables. It holds the two row stores the rest of the
// system listens to; the other tables come with the broker session.

#include <QObject>

class OrderTableModel;
class TradeTableModel;

class ForexConnectTableModel : public QObject
{
    Q_OBJECT

public:
    explicit ForexConnectTableModel(QObject *parent = nullptr);
    ~ForexConnectTableModel() override;

    OrderTableModel *orderTableModel() const { return m_orders; }
    TradeTableModel *tradeTableModel() const { return m_trades; }

signals:
    void tablesLoaded();

private:
    OrderTableModel *m_orders;
    TradeTableModel *m_trades;
};
