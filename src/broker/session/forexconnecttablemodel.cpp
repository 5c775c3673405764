/*
 * Keeps seven row stores in step with the broker's tables. The listener's callbacks post a queued
 * call to the mirror, which turns the row into a value record, or merges it if it is an offer
 * update, and passes it to the store of its table type. setTableManager subscribes first and then
 * walks the tables through the same insertRow that added reports use. Orders, trades and closed
 * trades take their instrument from the offer store on insertion, so offers have to be there
 * first. One static list of table and update kinds drives both subscribing and unsubscribing.
 */
#include "broker/session/forexconnecttablemodel.h"

#include <QMutexLocker>

#include "broker/session/rowstores.h"

using namespace corvexa::forexconnect;

// Runs its callbacks on library threads: it touches no store, it only posts. The mirror
// detaches itself under the lock before it dies, so a callback never posts to a dead mirror.
class ForexConnectTableModel::TableListener : public TO2GThreadSafeAddRef<IO2GTableListener>
{
public:
    explicit TableListener(ForexConnectTableModel *mirror) : m_mirror(mirror) {}

    // Takes the mutex that the callbacks hold while they post, so it waits for a post in progress,
    // and later callbacks find null and return. Calls already posted are dropped by Qt when the
    // mirror, their receiver, is destroyed.
    void detachMirror()
    {
        QMutexLocker lock(&m_mutex);
        m_mirror = nullptr;
    }

    void onAdded(const char *rowID, IO2GRow *row) override
    {
        postRow(rowID, row, [](ForexConnectTableModel *mirror, const QByteArray &id, const O2G2Ptr<IO2GRow> &held) {
            mirror->queuedInsert(id, held);
        });
    }
    void onChanged(const char *rowID, IO2GRow *row) override
    {
        postRow(rowID, row, [](ForexConnectTableModel *mirror, const QByteArray &id, const O2G2Ptr<IO2GRow> &held) {
            mirror->queuedUpdate(id, held);
        });
    }
    void onDeleted(const char *rowID, IO2GRow *row) override
    {
        // The type is read here because the queued call carries no row, only the id and this
        // number. A null row gives TableUnknown, for which queuedRemove does nothing.
        const int tableType = row ? int(row->getTableType()) : int(TableUnknown);
        QMutexLocker lock(&m_mutex);
        if (!m_mirror)
            return;
        ForexConnectTableModel *mirror = m_mirror;
        // Posted with the lock still held, so the mirror cannot be destroyed between the null
        // check and the post. The id is deep-copied because the call runs after this callback has
        // returned.
        QMetaObject::invokeMethod(
            mirror, [mirror, id = QByteArray(rowID), tableType] { mirror->queuedRemove(id, tableType); },
            Qt::QueuedConnection);
    }
    void onStatusChanged(O2GTableStatus) override {}

private:
    // Shared path of added and changed reports: apply only chooses which queued method runs on the
    // mirror's thread.
    template <class Apply>
    void postRow(const char *rowID, IO2GRow *row, Apply apply)
    {
        // The queued call's own reference keeps the row alive until the call has run.
        const O2G2Ptr<IO2GRow> held = O2G2Ptr<IO2GRow>::shared(row);
        QMutexLocker lock(&m_mutex);
        if (!m_mirror)
            return;
        ForexConnectTableModel *mirror = m_mirror;
        QMetaObject::invokeMethod(
            mirror, [mirror, id = QByteArray(rowID), held, apply] { apply(mirror, id, held); }, Qt::QueuedConnection);
    }

    QMutex m_mutex;
    ForexConnectTableModel *m_mirror;
};

namespace {

// The update kinds each table is followed for: messages are only ever added, and accounts
// and closed trades are never removed by a report.
struct Subscription
{
    O2GTableType table;
    QVector<O2GTableUpdateType> kinds;
};

const QVector<Subscription> &subscriptions()
{
    static const QVector<Subscription> table{
        {OffersTable, {UpdateInsert, UpdateChange, UpdateDelete}},
        {AccountsTable, {UpdateInsert, UpdateChange}},
        {OrdersTable, {UpdateInsert, UpdateChange, UpdateDelete}},
        {TradesTable, {UpdateInsert, UpdateChange, UpdateDelete}},
        {ClosedTradesTable, {UpdateInsert, UpdateChange}},
        {MessagesTable, {UpdateInsert}},
        {SummaryTable, {UpdateInsert, UpdateChange, UpdateDelete}},
    };
    return table;
}

// An unchecked cast: the caller must already have matched getTableType() to Row.
template <class Row>
Row *rowAs(IO2GRow *row)
{
    return static_cast<Row *>(row);
}

// A record that arrived without an instrument keeps none: no new offer lookup on updates.
template <class Store, class Record>
void keepInstrument(const Store *store, Record &record)
{
    // A freshly converted record has an empty instrument, since that field is never read from the
    // row. If the stored order holds "EUR/USD", the update gets "EUR/USD" too; if the order is not
    // stored or has none, it stays empty. This must run before slotUpdate, which would otherwise
    // replace the stored text with the empty one.
    if (const Record *stored = store->find(RecordTraits<Record>::key(record))) {
        if (!stored->instrument.isEmpty())
            record.instrument = stored->instrument;
    }
}

} // namespace

ForexConnectTableModel::ForexConnectTableModel(QObject *parent) : QObject(parent)
{
    // Before any row is converted, so that queued calls and signals carry them by value.
    registerForexConnectRecordMetaTypes();
    // The listener is reference-counted, not a QObject child, so the destructor releases it
    // explicitly; the stores below are children and go with the mirror.
    m_listener = new TableListener(this);
    m_accounts = new AccountTableModel(this);
    m_orders = new OrderTableModel(this);
    m_offers = new OfferTableModel(this);
    m_trades = new TradeTableModel(this);
    m_closedTrades = new ClosedTradeTableModel(this);
    m_messages = new MessageTableModel(this);
    m_summary = new SummaryTableModel(this);
    // Sender and receiver share a thread, so this runs directly inside slotInsert and sees the
    // flag as it stands during the walk.
    connect(m_trades, &TradeTableModel::inserted, this, [this](const Trade &trade) {
        if (!m_readingTables)
            emit tradeOpened(trade);
    });
}

ForexConnectTableModel::~ForexConnectTableModel()
{
    // Detach before release: something else may still hold a reference to the listener, and its
    // callbacks must then find no mirror.
    m_listener->detachMirror();
    m_listener->release();
}

void ForexConnectTableModel::setTableManager(IO2GTableManager *tableManager)
{
    if (!tableManager)
        return;
    // Subscribing before the walk leaves no gap in which a change could be missed. Reports that
    // arrive during the walk wait in the event queue and are applied over the rows it has read.
    for (const Subscription &subscription : subscriptions()) {
        const O2G2Ptr<IO2GTable> table(tableManager->getTable(subscription.table));
        for (O2GTableUpdateType kind : subscription.kinds) {
            if (table)
                table->subscribeUpdate(kind, m_listener);
        }
    }
    emit tablesAboutToBeLoaded();
    // Offers first: the orders, trades and closed trades find their instruments in them.
    m_readingTables = true;
    // Counts through consecutive enum values, so the reading order comes from O2GTableType and not
    // from subscriptions().
    for (int type = OffersTable; type <= SummaryTable; ++type) {
        const O2G2Ptr<IO2GTable> table(tableManager->getTable(O2GTableType(type)));
        if (!table)
            continue;
        IO2GTableIterator iterator;
        IO2GRow *next = nullptr;
        while (table->getNextRow(iterator, next)) {
            const O2G2Ptr<IO2GRow> row(next);
            insertRow(row);
        }
    }
    // Cleared before control returns to the event loop, so trades inserted by queued reports do
    // emit tradeOpened.
    m_readingTables = false;
    // Queued, so that it follows every report that arrived during the walk.
    QMetaObject::invokeMethod(
        this, [this] { emit tablesLoaded(); }, Qt::QueuedConnection);
}

void ForexConnectTableModel::detachTableManager(IO2GTableManager *tableManager)
{
    // With a null manager there is nothing to unsubscribe from, but the stores are still emptied.
    if (tableManager) {
        for (const Subscription &subscription : subscriptions()) {
            const O2G2Ptr<IO2GTable> table(tableManager->getTable(subscription.table));
            for (O2GTableUpdateType kind : subscription.kinds) {
                if (table)
                    table->unsubscribeUpdate(kind, m_listener);
            }
        }
    }
    m_offers->reset();
    m_accounts->reset();
    m_orders->reset();
    m_trades->reset();
    m_closedTrades->reset();
    m_messages->reset();
    m_summary->reset();
}

QByteArray ForexConnectTableModel::instrumentOfOffer(const QByteArray &offerId) const
{
    // An unknown offer yields an empty text. The position is used at once, as it holds only until
    // the store next changes.
    const int position = m_offers->findByOfferId(offerId);
    return position < 0 ? QByteArray() : m_offers->records().at(position).instrument;
}

void ForexConnectTableModel::insertRow(IO2GRow *row)
{
    if (!row)
        return;
    switch (row->getTableType()) {
    case OffersTable:
        m_offers->slotInsert(toOffer(rowAs<IO2GOfferRow>(row)));
        break;
    case AccountsTable:
        m_accounts->slotInsert(toAccount(rowAs<IO2GAccountRow>(row)));
        break;
    case OrdersTable: {
        Order record = toOrder(rowAs<IO2GOrderRow>(row));
        // Set before slotInsert so that the stored record already has it. With offer "1" stored as
        // "EUR/USD", an order with offerId "1" gets "EUR/USD"; if that offer is absent the order
        // stays without an instrument, because updates do not look it up again.
        record.instrument = instrumentOfOffer(record.offerId);
        m_orders->slotInsert(record);
        break;
    }
    case TradesTable: {
        Trade record = toTrade(rowAs<IO2GTradeRow>(row));
        record.instrument = instrumentOfOffer(record.offerId);
        m_trades->slotInsert(record);
        break;
    }
    case ClosedTradesTable: {
        ClosedTrade record = toClosedTrade(rowAs<IO2GClosedTradeRow>(row));
        record.instrument = instrumentOfOffer(record.offerId);
        m_closedTrades->slotInsert(record);
        break;
    }
    case MessagesTable:
        m_messages->slotInsert(toMessage(rowAs<IO2GMessageRow>(row)));
        break;
    case SummaryTable:
        m_summary->slotInsert(toSummary(rowAs<IO2GSummaryRow>(row)));
        break;
    default:
        break;
    }
}

void ForexConnectTableModel::updateRow(const QByteArray &rowID, IO2GRow *row)
{
    if (!row)
        return;
    switch (row->getTableType()) {
    case OffersTable:
        // Handed over unconverted because a pushed offer may carry only some fields: one with just
        // a new bid must leave the stored ask alone. This is also the one case that uses the
        // reported id; the others go by the converted record's key.
        m_offers->updateFromRow(rowID, rowAs<IO2GOfferRow>(row));
        break;
    case AccountsTable:
        m_accounts->slotUpdate(toAccount(rowAs<IO2GAccountRow>(row)));
        break;
    case OrdersTable: {
        Order record = toOrder(rowAs<IO2GOrderRow>(row));
        keepInstrument(m_orders, record);
        m_orders->slotUpdate(record);
        break;
    }
    case TradesTable: {
        Trade record = toTrade(rowAs<IO2GTradeRow>(row));
        keepInstrument(m_trades, record);
        m_trades->slotUpdate(record);
        break;
    }
    case ClosedTradesTable: {
        ClosedTrade record = toClosedTrade(rowAs<IO2GClosedTradeRow>(row));
        keepInstrument(m_closedTrades, record);
        m_closedTrades->slotUpdate(record);
        break;
    }
    case MessagesTable:
        m_messages->slotUpdate(toMessage(rowAs<IO2GMessageRow>(row)));
        break;
    case SummaryTable:
        // No keepInstrument here: a summary row delivers its own instrument.
        m_summary->slotUpdate(toSummary(rowAs<IO2GSummaryRow>(row)));
        break;
    default:
        break;
    }
}

void ForexConnectTableModel::queuedInsert(QByteArray rowID, O2G2Ptr<IO2GRow> rowData)
{
    // The record's own key decides, not the reported id.
    Q_UNUSED(rowID)
    insertRow(rowData);
}

void ForexConnectTableModel::queuedUpdate(QByteArray rowID, O2G2Ptr<IO2GRow> rowData)
{
    updateRow(rowID, rowData);
}

// Works from the reported id alone, since no row is held for a removal.
void ForexConnectTableModel::queuedRemove(QByteArray rowID, int tableType)
{
    switch (tableType) {
    case OffersTable:
        m_offers->slotDelete(rowID);
        break;
    case AccountsTable:
        m_accounts->slotDelete(rowID);
        break;
    case OrdersTable:
        m_orders->slotDelete(rowID);
        break;
    case TradesTable:
        m_trades->slotDelete(rowID);
        break;
    case ClosedTradesTable:
        m_closedTrades->slotDelete(rowID);
        break;
    case MessagesTable:
        m_messages->slotDelete(rowID);
        break;
    case SummaryTable:
        m_summary->slotDelete(rowID);
        break;
    default:
        break;
    }
}
