#pragma once

// The row stores of the table mirror: one per broker table, each keeping the current records
// of its table in key order (see lowerBoundByKey) with no two of one key, and announcing every
// change by a signal that carries the record. The facade feeds the view models from these
// signals; the orders and positions mediators follow the orders and trades stores directly.
//
// All stores behave alike: an insertion of a known key updates it, an update or removal of an
// unknown key is ignored, reset() empties the store. The offers store takes no whole-record
// updates; it merges pushed rows in place (updateFromRow).

#include <QByteArray>
#include <QObject>
#include <QVector>

#include "broker/session/forexconnectrecords.h"

// The members every store has, for its record type. Signals, then slots, in this order.
#define ORVANE_ROW_STORE_MEMBERS(Record) \
    Q_SIGNAL void inserted(Record record); \
    Q_SIGNAL void updated(Record record); \
    /* The record that is about to leave: what a listener may still want to know of it. */ \
    Q_SIGNAL void aboutToBeRemoved(Record record); \
    Q_SIGNAL void removed(QByteArray rowID); \
    Q_SIGNAL void modelReset();

#define ORVANE_ROW_STORE_SLOTS(Record) \
    Q_SLOT void slotInsert(Record record); \
    Q_SLOT void slotUpdate(Record record); \
    Q_SLOT void slotDelete(QByteArray rowID); \
    Q_SLOT void reset();

// A whole store of one record type (all but the offers store, which merges updates).
#define ORVANE_ROW_STORE(Store, Record) \
public: \
    explicit Store(QObject *parent = nullptr) : QObject(parent) {} \
    ORVANE_ROW_STORE_ACCESS(Record) \
    ORVANE_ROW_STORE_MEMBERS(Record) \
    ORVANE_ROW_STORE_SLOTS(Record) \
private: \
    QVector<Record> m_records;

#define ORVANE_ROW_STORE_ACCESS(Record) \
    const QVector<Record> &records() const { return m_records; } \
    /* The stored record of the key, or null. */ \
    const Record *find(const QByteArray &key) const \
    { \
        const int position = corvexa::forexconnect::indexOfKey(m_records, key); \
        return position < 0 ? nullptr : &m_records.at(position); \
    }

class AccountTableModel : public QObject
{
    Q_OBJECT
    ORVANE_ROW_STORE(AccountTableModel, corvexa::forexconnect::Account)
};

class OrderTableModel : public QObject
{
    Q_OBJECT
    ORVANE_ROW_STORE(OrderTableModel, corvexa::forexconnect::Order)
};

class OfferTableModel : public QObject
{
    Q_OBJECT
public:
    explicit OfferTableModel(QObject *parent = nullptr) : QObject(parent) {}
    ORVANE_ROW_STORE_ACCESS(corvexa::forexconnect::Offer)
    ORVANE_ROW_STORE_MEMBERS(corvexa::forexconnect::Offer)
    Q_SIGNAL void subscriptionStatusChanged(QByteArray instrument, QByteArray status);

    // A present key is replaced by the whole new record, presence flags included.
    Q_SLOT void slotInsert(corvexa::forexconnect::Offer record);
    Q_SLOT void slotDelete(QByteArray rowID);
    Q_SLOT void reset();

    // Merges a pushed row into the stored offer of that id; nothing for an unknown id.
    void updateFromRow(const QByteArray &rowID, IO2GOfferRow *row);
    // Linear walks in store order: the position of the first match, or -1.
    int findByOfferId(const QByteArray &offerId) const;
    int findByInstrument(const QByteArray &instrument) const;

private:
    QVector<corvexa::forexconnect::Offer> m_records;
};

class TradeTableModel : public QObject
{
    Q_OBJECT
    ORVANE_ROW_STORE(TradeTableModel, corvexa::forexconnect::Trade)
};

class ClosedTradeTableModel : public QObject
{
    Q_OBJECT
    ORVANE_ROW_STORE(ClosedTradeTableModel, corvexa::forexconnect::ClosedTrade)
};

class MessageTableModel : public QObject
{
    Q_OBJECT
    ORVANE_ROW_STORE(MessageTableModel, corvexa::forexconnect::Message)
};

class SummaryTableModel : public QObject
{
    Q_OBJECT
    ORVANE_ROW_STORE(SummaryTableModel, corvexa::forexconnect::Summary)
};
