#include "broker/session/forexconnecttablemodel.h"

#include "broker/session/ordertablemodel.h"
#include "broker/session/tradetablemodel.h"

ForexConnectTableModel::ForexConnectTableModel(QObject *parent)
    : QObject(parent), m_orders(new OrderTableModel(this)), m_trades(new TradeTableModel(this))
{
}

ForexConnectTableModel::~ForexConnectTableModel() = default;

void ForexConnectTableModel::setTableManager(const O2G2Ptr<IO2GTableManager> &tableManager)
{
    m_tableManager = tableManager;
    if (m_tableManager)
        emit tablesLoaded();
}

void ForexConnectTableModel::detach()
{
    m_tableManager.reset();
}
