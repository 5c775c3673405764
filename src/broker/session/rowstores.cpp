/*
 * Applies the broker's row changes to the sorted record vectors and announces each one after the
 * vector has changed, apart from the notice that precedes a removal. The shared templates do the
 * work, and a macro turns them into the slots of every store but the offers store. That one
 * borrows insert, delete and reset, and merges its updates field by field from the pushed row.
 */
#include "broker/session/rowstores.h"

using namespace corvexa::forexconnect;

namespace {

// The four operations every store shares; Store emits its own typed signals.
template <class Store, class Record>
void storeUpdate(Store *store, QVector<Record> &records, const Record &record)
{
    const int position = indexOfKey(records, RecordTraits<Record>::key(record));
    if (position < 0)
        return;
    records[position] = record;
    emit store->updated(record);
}

// The lower bound is both the place to look for the key and the place to insert it. With keys A, B
// and D, inserting C gives position 2, where D does not match, so C goes in before it; inserting B
// gives position 1, which matches and is replaced.
template <class Store, class Record>
void storeInsert(Store *store, QVector<Record> &records, const Record &record)
{
    const QByteArray &key = RecordTraits<Record>::key(record);
    const int position = lowerBoundByKey(records, key);
    if (position < records.size() && RecordTraits<Record>::key(records.at(position)) == key) {
        records[position] = record;
        emit store->updated(record);
        return;
    }
    records.insert(position, record);
    emit store->inserted(record);
}

template <class Store, class Record>
void storeDelete(Store *store, QVector<Record> &records, const QByteArray &rowID)
{
    const int position = indexOfKey(records, rowID);
    if (position < 0)
        return;
    // A copy: a listener may change the store while the signal runs.
    const Record leaving = records.at(position);
    emit store->aboutToBeRemoved(leaving);
    // Looked up again because a listener of aboutToBeRemoved may have shifted the rows or removed
    // this one; in the latter case removed() is not emitted a second time from here.
    const int still = indexOfKey(records, rowID);
    if (still < 0)
        return;
    records.remove(still);
    emit store->removed(rowID);
}

// One modelReset() stands for all the rows; no removal signals are sent for them.
template <class Store, class Record>
void storeReset(Store *store, QVector<Record> &records)
{
    records.clear();
    emit store->modelReset();
}

} // namespace

#define ORVANE_DEFINE_ROW_STORE_SLOTS(Store, Record) \
    void Store::slotInsert(Record record) { storeInsert(this, m_records, record); } \
    void Store::slotUpdate(Record record) { storeUpdate(this, m_records, record); } \
    void Store::slotDelete(QByteArray rowID) { storeDelete(this, m_records, rowID); } \
    void Store::reset() { storeReset(this, m_records); }

ORVANE_DEFINE_ROW_STORE_SLOTS(AccountTableModel, Account)
ORVANE_DEFINE_ROW_STORE_SLOTS(OrderTableModel, Order)
ORVANE_DEFINE_ROW_STORE_SLOTS(TradeTableModel, Trade)
ORVANE_DEFINE_ROW_STORE_SLOTS(ClosedTradeTableModel, ClosedTrade)
ORVANE_DEFINE_ROW_STORE_SLOTS(MessageTableModel, Message)
ORVANE_DEFINE_ROW_STORE_SLOTS(SummaryTableModel, Summary)

void OfferTableModel::slotInsert(Offer record)
{
    storeInsert(this, m_records, record);
}

void OfferTableModel::slotDelete(QByteArray rowID)
{
    storeDelete(this, m_records, rowID);
}

void OfferTableModel::reset()
{
    storeReset(this, m_records);
}

void OfferTableModel::updateFromRow(const QByteArray &rowID, IO2GOfferRow *row)
{
    const int position = indexOfKey(m_records, rowID);
    if (position < 0)
        return;
    Offer &offer = m_records[position];
    // Kept before the merge overwrites it, as it is the only way to tell afterwards whether the
    // status changed. A push that leaves the status as it was emits updated() alone.
    const QByteArray previousStatus = offer.subscriptionStatus;
    applyOfferUpdate(offer, row);
    // Copies: a listener may change the store while the signals run.
    const Offer merged = offer;
    emit updated(merged);
    if (merged.subscriptionStatus != previousStatus)
        emit subscriptionStatusChanged(merged.instrument, merged.subscriptionStatus);
}

// The position holds only until the next insertion, removal or reset of the store.
int OfferTableModel::findByOfferId(const QByteArray &offerId) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).offerId == offerId)
            return i;
    }
    return -1;
}

int OfferTableModel::findByInstrument(const QByteArray &instrument) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).instrument == instrument)
            return i;
    }
    return -1;
}
