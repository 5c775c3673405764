#pragma once

// The mirror of the broker's seven live tables. The library reports table changes on its own
// threads; the listener only takes a reference to the row, copies its id and posts a queued
// call here, so every conversion and every change of a row store happens on the GUI thread,
// in the order the library reported them. The session client hands over the table manager
// once the tables are loaded and takes it back at a disconnection.

#include <QByteArray>
#include <QMutex>
#include <QObject>

#include "broker/session/forexconnectrecords.h"
#include "platform/forexconnect/forexconnect.h"

class AccountTableModel;
class ClosedTradeTableModel;
class MessageTableModel;
class OfferTableModel;
class OrderTableModel;
class SummaryTableModel;
class TradeTableModel;

class ForexConnectTableModel : public QObject
{
    Q_OBJECT

public:
    class TableListener;

    explicit ForexConnectTableModel(QObject *parent = nullptr);
    ~ForexConnectTableModel() override;

    AccountTableModel *accountTableModel() const { return m_accounts; }
    OrderTableModel *orderTableModel() const { return m_orders; }
    OfferTableModel *offerTableModel() const { return m_offers; }
    TradeTableModel *tradeTableModel() const { return m_trades; }
    ClosedTradeTableModel *closedTradeTableModel() const { return m_closedTrades; }
    MessageTableModel *messageTableModel() const { return m_messages; }
    SummaryTableModel *summaryTableModel() const { return m_summary; }

    // Subscribes to the manager's tables and reads them in; tablesLoaded() follows every
    // report already queued. A second load re-reads over the records already stored.
    void setTableManager(IO2GTableManager *tableManager);
    // Unsubscribes and empties every store (offers first, summary last).
    void detachTableManager(IO2GTableManager *tableManager);

    // Converts a row by its table type into its store (the walk and added reports).
    void insertRow(IO2GRow *row);
    // Converts or merges a changed row into its store.
    void updateRow(const QByteArray &rowID, IO2GRow *row);

signals:
    // The walk of setTableManager begins: the rows and messages that come until tablesLoaded
    // are the broker's tables read in whole, not events in the order they happened.
    void tablesAboutToBeLoaded();
    void tablesLoaded();
    // A trade the broker opened while the tables were held: a row the reading of the tables
    // brings (at login, and again after every reconnection) is one that was already open.
    void tradeOpened(corvexa::forexconnect::Trade trade);

private:
    Q_INVOKABLE void queuedInsert(QByteArray rowID, O2G2Ptr<IO2GRow> rowData);
    Q_INVOKABLE void queuedUpdate(QByteArray rowID, O2G2Ptr<IO2GRow> rowData);
    Q_INVOKABLE void queuedRemove(QByteArray rowID, int tableType);

    // The instrument of the record's offer, looked up once when the record first arrives.
    QByteArray instrumentOfOffer(const QByteArray &offerId) const;

    TableListener *m_listener;
    AccountTableModel *m_accounts;
    OrderTableModel *m_orders;
    OfferTableModel *m_offers;
    TradeTableModel *m_trades;
    ClosedTradeTableModel *m_closedTrades;
    MessageTableModel *m_messages;
    SummaryTableModel *m_summary;
    // True while setTableManager reads the tables in.
    bool m_readingTables = false;
};
