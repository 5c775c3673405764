#pragma once

// Stand-in: the mirror of the broker's tables. It holds the two row stores the rest of the
// system listens to; the other tables come with the broker session. It keeps the session's
// table manager while the tables are loaded and announces them, but reads no rows yet.

#include <QObject>

#include "platform/forexconnect/forexconnect.h"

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

    // The session client hands over the manager of loaded tables, and takes it back at a
    // disconnection.
    void setTableManager(const O2G2Ptr<IO2GTableManager> &tableManager);
    void detach();

signals:
    void tablesLoaded();

private:
    OrderTableModel *m_orders;
    TradeTableModel *m_trades;
    O2G2Ptr<IO2GTableManager> m_tableManager;
};
