// The broker tables: the row records and their converters, the table mirror with its row
// stores, and the seven view models (columns against a fixture written from the documented
// tables, dataChanged runs, script accessors, the orders filter, the drag text).

#include <QAbstractItemModelTester>
#include <QMetaMethod>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/messagetableproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/rowstores.h"
#include "broker/session/summarytableproxymodel.h"
#include "broker/session/tradetableproxymodel.h"
#include "platform/forexconnect/standinobjects.h"
#include "support/testfiles.h"

using namespace corvexa::forexconnect;
using o2gstandin::RowData;

namespace {

// Wraps the raw row in the library's smart pointer, which has to release it: cleanupTestCase()
// expects no live library object once the tests have run.
O2G2Ptr<IO2GRow> libraryRow(const RowData &data)
{
    return O2G2Ptr<IO2GRow>(o2gstandin::makeRow(data));
}

// The cast is unchecked, so the caller must name the row class that belongs to the table the row
// was made for. The pointer is borrowed and is valid only while the smart pointer holds the row,
// which is why the tests keep each row in a named local before converting it.
template <class Row>
Row *as(const O2G2Ptr<IO2GRow> &row)
{
    return static_cast<Row *>(row.get());
}

// A row of the table with every cell carried: texts "t<column>", numbers column + 0.5,
// integers the column, booleans false, dates a day per column after 2017-09-21.
RowData fullRow(O2GTableType table, const QByteArray &key)
{
    // Filling each cell with a value derived from its column makes a mix-up visible: a converter
    // that reads a neighbouring column gets a different number or text. Tests can also compute the
    // expected value from the column alone.
    RowData row(table);
    for (int column = 0; column < o2gstandin::columnCount(table); ++column) {
        switch (o2gstandin::columnKind(table, column)) {
        case ValueText:
            // Column 0 takes the caller's key instead of a generated text, because the stores and
            // models identify a row by it.
            row.set(column, column == 0 ? key : QByteArray("t") + QByteArray::number(column));
            break;
        case ValueInt:
            row.set(column, column);
            break;
        case ValueBool:
            row.set(column, false);
            break;
        default:
            // Prices and dates share this branch, so the number has to work as both. Column 15
            // gives 43015.5, which read as a date is noon UTC on 2017-10-07, well away from 0 and
            // from the no-date marker that convertedDates() covers.
            row.set(column, 43000.0 + column + 0.5);
            break;
        }
    }
    return row;
}

// The same row with the given columns changed.
RowData changedRow(RowData row, const QList<int> &columns)
{
    // The row came in by value, so the caller's base row stays as it was and can be compared with
    // the result. Each new value differs from what fullRow() puts there: false becomes true,
    // integer 4 becomes 5, and a date moves on by one day.
    for (int column : columns) {
        switch (o2gstandin::columnKind(row.table, column)) {
        case ValueText:
            row.set(column, QByteArray("changed"));
            break;
        case ValueBool:
            row.set(column, true);
            break;
        default:
            row.set(column, row.number(column) + 1);
            break;
        }
    }
    return row;
}

Offer offerFrom(const RowData &data)
{
    // The row is released when this function returns, so callers rely on the Offer holding nothing
    // that points back into it.
    const O2G2Ptr<IO2GRow> row = libraryRow(data);
    return toOffer(as<IO2GOfferRow>(row));
}

Order orderRecord(const QByteArray &id, const QByteArray &type, int contingencyType = 0, bool working = false)
{
    RowData data = fullRow(OrdersTable, id);
    // The three cells overwritten below are the ones the orders filter tests vary. The rest keep
    // their generated values, so the defaults describe an order with contingency type 0 that is
    // not working.
    data.set(IO2GOrderRow::Type, type);
    data.set(IO2GOrderRow::ContingencyType, contingencyType);
    data.set(IO2GOrderRow::WorkingIndicator, working);
    const O2G2Ptr<IO2GRow> row = libraryRow(data);
    return toOrder(as<IO2GOrderRow>(row));
}

using Runs = QList<QPair<int, int>>;

// Gives the record another attached instrument; records without one are left as they are.
template <class Record>
auto attachInstrument(Record &record, int) -> decltype(void(record.instrument = QByteArray()))
{
    // This overload exists only for records with an instrument member: for others the decltype in
    // its return type fails to compile and the overload drops out of the candidates.
    record.instrument = "EUR/USD";
}
// The fallback for records without an instrument. Callers pass a literal 0, which is an int, so
// the overload above is the better match whenever it exists; this one needs a conversion to long
// and is taken only when the other is gone.
template <class Record>
void attachInstrument(Record &, long)
{
}

// Reduces each dataChanged signal to its first and last column. The rows are dropped, as the
// callers work with a model of one row. A single signal over columns 19 to 21 becomes the pair
// (19, 21), while three separate signals would give three pairs.
QList<QPair<int, int>> runs(const QSignalSpy &spy)
{
    QList<QPair<int, int>> found;
    for (const QList<QVariant> &arguments : spy)
        found << qMakePair(arguments.at(0).toModelIndex().column(), arguments.at(1).toModelIndex().column());
    return found;
}

// Inserts a full record of the table into a fresh model, then applies the change (by update
// or by a second insertion) and answers the dataChanged runs and whether rows were inserted.
template <class Model, class Record, class Row>
QList<QPair<int, int>> runsOfChange(O2GTableType table, Record (*convert)(Row *), const QList<int> &columns,
                                    bool changeInstrument, bool viaInsert, int *rowsInserted)
{
    Model model;
    // Both versions of the row carry the key K1, so the second one meets the stored record. The
    // column list must therefore leave out column 0, since changing it would change the key.
    const RowData base = fullRow(table, "K1");
    const O2G2Ptr<IO2GRow> before = libraryRow(base);
    const O2G2Ptr<IO2GRow> after = libraryRow(changedRow(base, columns));
    model.slotInsert(convert(as<Row>(before)));
    Record changed = convert(as<Row>(after));
    // Done on the converted record because the order, trade and closed trade converters leave the
    // instrument empty; no cell of the row could bring about this change.
    if (changeInstrument)
        attachInstrument(changed, 0);
    // The spies start after the first insertion, so what they count comes from the change alone.
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    if (viaInsert)
        model.slotInsert(changed);
    else
        model.slotUpdate(changed);
    *rowsInserted = inserted.count();
    return runs(spy);
}

// The parent owns the model, so callers do not delete it. The names are those used in the first
// field of the fixture files and in the data rows of dataChangedRuns().
QAbstractItemModel *makeModel(const QString &table, QObject *parent)
{
    if (table == QLatin1String("Account"))
        return new AccountTableProxyModel(parent);
    if (table == QLatin1String("Trade"))
        return new TradeTableProxyModel(parent);
    if (table == QLatin1String("ClosedTrade"))
        return new ClosedTradeTableProxyModel(parent);
    if (table == QLatin1String("Summary"))
        return new SummaryTableProxyModel(parent);
    if (table == QLatin1String("Message"))
        return new MessageTableProxyModel(parent);
    if (table == QLatin1String("Order"))
        return new OrderTableProxyModel(parent);
    if (table == QLatin1String("Offer"))
        return new OfferTableProxyModel(parent);
    // An unknown name gives a null model, which columnsMatchFixture() turns into a failure naming
    // the table.
    return nullptr;
}

// Record and Row are deduced from the address of the converter, so the cast inside always matches
// what the converter takes. Only the table constant has to be kept in step by hand: it decides
// which columns the row is given.
template <class Model, class Record, class Row>
void insertFull(Model *model, O2GTableType table, Record (*convert)(Row *), const QByteArray &key)
{
    const O2G2Ptr<IO2GRow> row = libraryRow(fullRow(table, key));
    model->slotInsert(convert(as<Row>(row)));
}

// Puts one full row into whichever model it is.
void fillOneRow(QAbstractItemModel *model, const QByteArray &key)
{
    // The model's own class picks the table and converter, so tests can treat all seven models
    // alike. A null model matches no branch and nothing happens. Calling this again with a known
    // key goes through slotInsert() too, which then replaces the row instead of adding one.
    if (auto *m = qobject_cast<AccountTableProxyModel *>(model))
        insertFull(m, AccountsTable, &toAccount, key);
    else if (auto *m = qobject_cast<TradeTableProxyModel *>(model))
        insertFull(m, TradesTable, &toTrade, key);
    else if (auto *m = qobject_cast<ClosedTradeTableProxyModel *>(model))
        insertFull(m, ClosedTradesTable, &toClosedTrade, key);
    else if (auto *m = qobject_cast<SummaryTableProxyModel *>(model))
        insertFull(m, SummaryTable, &toSummary, key);
    else if (auto *m = qobject_cast<MessageTableProxyModel *>(model))
        insertFull(m, MessagesTable, &toMessage, key);
    else if (auto *m = qobject_cast<OrderTableProxyModel *>(model))
        insertFull(m, OrdersTable, &toOrder, key);
    else if (auto *m = qobject_cast<OfferTableProxyModel *>(model))
        insertFull(m, OffersTable, &toOffer, key);
}

// Keeps the order in which the store holds its records, since that order is what
// storesOrderKeysByBytes() checks.
QStringList storeKeys(const OrderTableModel &store)
{
    QStringList keys;
    for (const Order &order : store.records())
        keys << QString::fromLatin1(order.orderId);
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test, except that initTestCase() and cleanupTestCase() frame
// the whole run and a slot ending in _data supplies the rows for the test of the same name. The
// tests build their own mirror, stores and models, so they share no state beyond the count of live
// library objects checked at the end.
class TestBrokerTables : public QObject
{
    Q_OBJECT

private slots:
    // Has to run before the first test: signal spies and queued calls store copies of their
    // arguments, which Qt can do only for types its meta-type system knows.
    void initTestCase() { registerForexConnectRecordMetaTypes(); }

    // Records and converters.
    void convertedDates_data();
    void convertedDates();
    void offerUpdateChangesOnlyCarriedFields();
    void offerUpdateKeepsInstrumentAndPipCost();
    void freshRecordsHaveNoInstrument();

    // Mirror and row stores.
    void storesOrderKeysByBytes();
    void addedReportForKnownOfferUpdates();
    void reportsForUnknownKeysEmitNothing();
    void instrumentAttachedOnlyOnInsertion();
    void subscriptionStatusChangeFollowsUpdate();
    void detachResetsStoresInOrder();
    void tablesLoadedFollowsQueuedReports();

    // View models.
    void columnsMatchFixture();
    void invokablesMatchFixture();
    void dataChangedRuns_data();
    void dataChangedRuns();
    void columnRolesAnswerTheirColumn();
    void scriptAccessors();
    void indexesToText();
    void orderFilter_data();
    void orderFilter();
    void accounts();
    void modelsPassTheModelTester();

    // Retries while the event loop runs, so references still held by queued work get a chance to
    // be dropped. A leak in any test shows up here and not in the test that caused it.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestBrokerTables::convertedDates_data()
{
    QTest::addColumn<double>("ole");
    QTest::addColumn<QDateTime>("expected");
    // The first three rows expect a null QDateTime: zero, the marker itself and anything above it
    // all mean that there is no date.
    QTest::newRow("0 is no date") << 0.0 << QDateTime();
    QTest::newRow("the no-date marker") << 949998.0 << QDateTime();
    QTest::newRow("beyond the marker") << 1e9 << QDateTime();
    // The whole part counts days from 1899-12-30 and the fraction is the part of the day in UTC,
    // so 43102 is 2018-01-02 and .5 is noon. The expectation is turned into local time because
    // that is how the records hold dates.
    QTest::newRow("2018-01-02 12:00 UTC") << 43102.5 << QDateTime(QDate(2018, 1, 2), QTime(12, 0), Qt::UTC).toLocalTime();
}

void TestBrokerTables::convertedDates()
{
    QFETCH(double, ole);
    QFETCH(QDateTime, expected);
    const O2G2Ptr<IO2GRow> row =
        libraryRow(RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A"}, {IO2GAccountRow::LastMarginCallDate, ole}}));
    const Account account = toAccount(as<IO2GAccountRow>(row));
    QCOMPARE(account.lastMarginCallDate.isNull(), expected.isNull());
    QCOMPARE(account.lastMarginCallDate, expected);
    // QDateTime equality compares moments, so a date left in UTC would pass the comparison above.
    // The time spec has to be checked on its own.
    if (expected.isValid())
        QCOMPARE(account.lastMarginCallDate.timeSpec(), Qt::LocalTime);
}

void TestBrokerTables::offerUpdateChangesOnlyCarriedFields()
{
    RowData full = fullRow(OffersTable, "1");
    // Marks the cell as not carried while leaving the rest of the row full, which gives the record
    // one unset flag among set ones.
    full.cells[IO2GOfferRow::QuoteID].present = false; // a field the broker left out
    Offer offer = offerFrom(full);
    QVERIFY(!offer.present[RecordTraits<Offer>::quoteId]);
    // A copy from before the update, against which every column and flag is compared afterwards.
    const Offer before = offer;

    // A typical small tick: five cells and nothing else. It carries the pip cost as well, so
    // together with offerUpdateKeepsInstrumentAndPipCost() both outcomes for that field are
    // covered.
    const O2G2Ptr<IO2GRow> tick = libraryRow(RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"},
                                                                   {IO2GOfferRow::Bid, 1.1050},
                                                                   {IO2GOfferRow::Ask, 1.1052},
                                                                   {IO2GOfferRow::Time, 43102.5},
                                                                   {IO2GOfferRow::PipCost, 0.09}}));
    applyOfferUpdate(offer, as<IO2GOfferRow>(tick));
    QCOMPARE(offer.bid, 1.1050);
    QCOMPARE(offer.ask, 1.1052);
    QCOMPARE(offer.time, QDateTime(QDate(2018, 1, 2), QTime(12, 0), Qt::UTC).toLocalTime());
    QCOMPARE(offer.pipCost, 0.09);
    // Walks all columns and not just the five in the tick, so an update that cleared or overwrote
    // a field it did not carry fails here with the column number in the message.
    for (int column = 0; column < RecordTraits<Offer>::ColumnCount; ++column) {
        const bool carried = column == RecordTraits<Offer>::offerId || column == RecordTraits<Offer>::bid
            || column == RecordTraits<Offer>::ask || column == RecordTraits<Offer>::time
            || column == RecordTraits<Offer>::pipCost;
        if (!carried)
            QVERIFY2(RecordTraits<Offer>::sameValue(offer, before, column), qPrintable(QString::number(column)));
        // Only the columns below PresenceFlagCount have a flag. The expected flag is the old one
        // or'ed with whether the tick carried the field: bid was set and stays set, while the
        // quote id was unset and not carried, so it stays unset.
        if (column < Offer::PresenceFlagCount)
            QCOMPARE(offer.present[column], before.present[column] || carried);
    }
    // Flags are only ever set: the quote id the tick did not carry stays unflagged.
    QVERIFY(!offer.present[RecordTraits<Offer>::quoteId]);
}

void TestBrokerTables::offerUpdateKeepsInstrumentAndPipCost()
{
    Offer offer = offerFrom(RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"},
                                                  {IO2GOfferRow::Instrument, "EUR/USD"},
                                                  {IO2GOfferRow::PipCost, 0.1}}));
    // The instrument cell is present here but its text is empty, which is a different case from a
    // cell that is absent.
    const O2G2Ptr<IO2GRow> blank = libraryRow(
        RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, ""}, {IO2GOfferRow::Bid, 1.2}}));
    applyOfferUpdate(offer, as<IO2GOfferRow>(blank));
    // An empty instrument counts as not delivered, so the stored name and its flag survive while
    // the bid from the same row is taken over.
    QCOMPARE(offer.instrument, QByteArray("EUR/USD"));
    QVERIFY(offer.present[RecordTraits<Offer>::instrument]);
    // The update did not carry the pip cost: the stored one stays.
    QCOMPARE(offer.pipCost, 0.1);
    QCOMPARE(offer.bid, 1.2);

    // An instrument never delivered is not flagged by an empty one either.
    Offer bare = offerFrom(RowData(OffersTable, {{IO2GOfferRow::OfferID, "2"}}));
    // The row's id is 1 and the record's is 2, which does not matter here: the function is handed
    // its record directly, and only the instrument flag is checked.
    applyOfferUpdate(bare, as<IO2GOfferRow>(blank));
    QVERIFY(!bare.present[RecordTraits<Offer>::instrument]);
}

void TestBrokerTables::freshRecordsHaveNoInstrument()
{
    const O2G2Ptr<IO2GRow> order = libraryRow(fullRow(OrdersTable, "O1"));
    const O2G2Ptr<IO2GRow> trade = libraryRow(fullRow(TradesTable, "T1"));
    const O2G2Ptr<IO2GRow> closed = libraryRow(fullRow(ClosedTradesTable, "C1"));
    // Even a full row yields no instrument for these three tables. The mirror fills it in from the
    // offers on insertion, as instrumentAttachedOnlyOnInsertion() shows, so code that uses a
    // converter on its own must expect an empty one.
    QVERIFY(toOrder(as<IO2GOrderRow>(order)).instrument.isEmpty());
    QVERIFY(toTrade(as<IO2GTradeRow>(trade)).instrument.isEmpty());
    QVERIFY(toClosedTrade(as<IO2GClosedTradeRow>(closed)).instrument.isEmpty());
    // The converters fill every field in order: the last read field is there.
    QCOMPARE(toOrder(as<IO2GOrderRow>(order)).stopTrailRate, 43000.0 + 38 + 0.5);
}

void TestBrokerTables::storesOrderKeysByBytes()
{
    OrderTableModel store;
    for (const char *id : {"9", "20", "10", "100", "3"})
        store.slotInsert(orderRecord(id, "LE"));
    // Keys are compared as bytes and not as numbers: "10" is a prefix of "100" and comes first,
    // "100" precedes "20" because '1' is below '2', and "3" follows "20" for the same reason.
    QCOMPARE(storeKeys(store), (QStringList{"10", "100", "20", "3", "9"}));

    // The view model sorts its rows by the same rule without being connected to a store, so the
    // row numbers in the other tests follow from the keys and not from the order of insertion.
    OrderTableProxyModel model;
    for (const char *id : {"20", "100", "3"})
        model.slotInsert(orderRecord(id, "LE"));
    QCOMPARE(model.index(0, 0).data().toByteArray(), QByteArray("100"));
    QCOMPARE(model.index(1, 0).data().toByteArray(), QByteArray("20"));
    QCOMPARE(model.index(2, 0).data().toByteArray(), QByteArray("3"));
}

void TestBrokerTables::addedReportForKnownOfferUpdates()
{
    ForexConnectTableModel mirror;
    OfferTableModel *offers = mirror.offerTableModel();
    QSignalSpy inserted(offers, &OfferTableModel::inserted);
    QSignalSpy updated(offers, &OfferTableModel::updated);
    const O2G2Ptr<IO2GRow> first = libraryRow(fullRow(OffersTable, "1"));
    // Carries only the id and the instrument, so any other value found in the stored record
    // afterwards must have been left over from the first row.
    const O2G2Ptr<IO2GRow> again =
        libraryRow(RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}}));
    mirror.insertRow(first);
    mirror.insertRow(again);
    // Both rows went in through insertRow(), yet only the first is announced as an insertion. The
    // second finds its key in the store and is announced as an update.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(updated.count(), 1);
    // The whole record is replaced, presence flags included.
    const Offer stored = offers->records().first();
    // This is where a second insertion differs from updateRow(): an update merges the carried
    // fields into the offer, while an insertion puts a new record in its place. The bid from the
    // first row is gone and reads 0.0.
    QVERIFY(!stored.present[RecordTraits<Offer>::bid]);
    QCOMPARE(stored.bid, 0.0);
}

void TestBrokerTables::reportsForUnknownKeysEmitNothing()
{
    ForexConnectTableModel mirror;
    const O2G2Ptr<IO2GRow> known = libraryRow(fullRow(OrdersTable, "O1"));
    mirror.insertRow(known);
    // Connected after the known order went in, so a count of zero below refers to the reports for
    // unknown keys alone.
    QSignalSpy updated(mirror.orderTableModel(), &OrderTableModel::updated);
    QSignalSpy removed(mirror.tradeTableModel(), &TradeTableModel::removed);
    QSignalSpy offerUpdated(mirror.offerTableModel(), &OfferTableModel::updated);
    const O2G2Ptr<IO2GRow> unknownOrder = libraryRow(fullRow(OrdersTable, "O2"));
    const O2G2Ptr<IO2GRow> unknownOffer = libraryRow(fullRow(OffersTable, "7"));
    mirror.updateRow("O2", unknownOrder);
    mirror.updateRow("7", unknownOffer);
    // The slot is called by name. Caller and mirror live in the same thread, so the default
    // connection type runs it at once and the counts below can be checked without spinning the
    // event loop.
    QVERIFY(QMetaObject::invokeMethod(&mirror, "queuedRemove", Q_ARG(QByteArray, "T9"), Q_ARG(int, TradesTable)));
    QCOMPARE(updated.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(offerUpdated.count(), 0);
    // The update for O2 was dropped and not turned into an insertion.
    QCOMPARE(mirror.orderTableModel()->records().size(), 1);
}

void TestBrokerTables::instrumentAttachedOnlyOnInsertion()
{
    ForexConnectTableModel mirror;
    RowData offer(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}});
    const O2G2Ptr<IO2GRow> offerRow = libraryRow(offer);
    // The offer must be in its store before the trade that refers to it, because the instrument is
    // looked up at the moment the trade is inserted.
    mirror.insertRow(offerRow);

    RowData known = fullRow(TradesTable, "T1");
    known.set(IO2GTradeRow::OfferID, "1");
    // T2 refers to offer 2, which the mirror does not hold yet, so its lookup finds nothing.
    RowData orphan = fullRow(TradesTable, "T2");
    orphan.set(IO2GTradeRow::OfferID, "2");
    const O2G2Ptr<IO2GRow> knownRow = libraryRow(known);
    const O2G2Ptr<IO2GRow> orphanRow = libraryRow(orphan);
    mirror.insertRow(knownRow);
    mirror.insertRow(orphanRow);

    // The missing offer arrives; the orphan still gets no instrument on its next update.
    const O2G2Ptr<IO2GRow> lateOffer =
        libraryRow(RowData(OffersTable, {{IO2GOfferRow::OfferID, "2"}, {IO2GOfferRow::Instrument, "USD/JPY"}}));
    mirror.insertRow(lateOffer);
    // The update rows change one number only. Converted on their own they would have an empty
    // instrument, so an update that simply overwrote the stored trade would lose the name from T1.
    const O2G2Ptr<IO2GRow> knownUpdate = libraryRow(changedRow(known, {IO2GTradeRow::PL}));
    const O2G2Ptr<IO2GRow> orphanUpdate = libraryRow(changedRow(orphan, {IO2GTradeRow::PL}));
    mirror.updateRow("T1", knownUpdate);
    mirror.updateRow("T2", orphanUpdate);

    const QVector<Trade> &trades = mirror.tradeTableModel()->records();
    // T1 sorts before T2, so index 0 is the trade whose offer was known. It keeps its instrument
    // and takes the new profit value, which shows that the update really arrived.
    QCOMPARE(trades.at(0).instrument, QByteArray("EUR/USD"));
    QCOMPARE(trades.at(0).pl, known.number(IO2GTradeRow::PL) + 1);
    // The lookup is not repeated on updates: offer 2 is known by now, yet T2 stays without an
    // instrument.
    QVERIFY(trades.at(1).instrument.isEmpty());
}

void TestBrokerTables::subscriptionStatusChangeFollowsUpdate()
{
    ForexConnectTableModel mirror;
    OfferTableModel *offers = mirror.offerTableModel();
    const O2G2Ptr<IO2GRow> row = libraryRow(RowData(
        OffersTable,
        {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}, {IO2GOfferRow::SubscriptionStatus, "D"}}));
    // Inserted before the slots are connected, so the event log starts with the update.
    mirror.insertRow(row);
    // Both signals write to one list, which is what makes their relative order testable; two
    // signal spies would only give counts.
    QStringList events;
    connect(offers, &OfferTableModel::updated, this, [&](const Offer &) { events << "updated"; });
    connect(offers, &OfferTableModel::subscriptionStatusChanged, this,
            [&](const QByteArray &instrument, const QByteArray &status) {
                events << QString::fromLatin1(instrument + " " + status);
            });
    // Carries no instrument, so the name in the second event has to come from the stored offer.
    const O2G2Ptr<IO2GRow> subscribe =
        libraryRow(RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::SubscriptionStatus, "T"}}));
    mirror.updateRow("1", subscribe);
    // The update is announced first, so a listener that reacts to the new status already finds it
    // in the store.
    QCOMPARE(events, (QStringList{"updated", "EUR/USD T"}));
    // A replacement through an added report says nothing of the subscription.
    events.clear();
    // This sets the status back from T to D, yet only the update signal follows: the status signal
    // belongs to updateRow() and not to replacement by insertion.
    mirror.insertRow(row);
    QCOMPARE(events, QStringList{"updated"});
}

void TestBrokerTables::detachResetsStoresInOrder()
{
    ForexConnectTableModel mirror;
    // All seven stores write into this one list. It is not cleared between attaching and
    // detaching, so a reset sent out by setTableManager() would make the comparison fail as well.
    QStringList resets;
    connect(mirror.offerTableModel(), &OfferTableModel::modelReset, this, [&] { resets << "offers"; });
    connect(mirror.accountTableModel(), &AccountTableModel::modelReset, this, [&] { resets << "accounts"; });
    connect(mirror.orderTableModel(), &OrderTableModel::modelReset, this, [&] { resets << "orders"; });
    connect(mirror.tradeTableModel(), &TradeTableModel::modelReset, this, [&] { resets << "trades"; });
    connect(mirror.closedTradeTableModel(), &ClosedTradeTableModel::modelReset, this, [&] { resets << "closed trades"; });
    connect(mirror.messageTableModel(), &MessageTableModel::modelReset, this, [&] { resets << "messages"; });
    connect(mirror.summaryTableModel(), &SummaryTableModel::modelReset, this, [&] { resets << "summary"; });
    const O2G2Ptr<o2gstandin::TableManager> manager(new o2gstandin::TableManager);
    mirror.setTableManager(manager);
    // Followed for: offers, orders, trades and summary all kinds; accounts and closed trades
    // additions and changes; messages additions only.
    const QVector<int> kinds{3, 2, 3, 3, 2, 1, 3};
    // The list is indexed by the table type itself, so its entries must stay in the order of the
    // enumeration: index 1 is the accounts table with two kinds of report, index 5 the messages
    // table with one.
    for (int type = OffersTable; type <= SummaryTable; ++type)
        QCOMPARE(manager->table(O2GTableType(type))->listenerCount(), kinds.at(type));
    // Detaching takes the same manager that was attached, since it has to unsubscribe from that
    // manager's tables as well as empty the stores.
    mirror.detachTableManager(manager);
    QCOMPARE(resets, (QStringList{"offers", "accounts", "orders", "trades", "closed trades", "messages", "summary"}));
    // Unsubscribed from every table it followed.
    for (int type = OffersTable; type <= SummaryTable; ++type)
        QCOMPARE(manager->table(O2GTableType(type))->listenerCount(), 0);
}

void TestBrokerTables::tablesLoadedFollowsQueuedReports()
{
    ForexConnectTableModel mirror;
    const O2G2Ptr<o2gstandin::TableManager> manager(new o2gstandin::TableManager);
    // These rows are in the tables before the mirror is attached, so they can reach the stores
    // only through the walk in setTableManager() and not as reports.
    manager->table(OffersTable)->apply(UpdateInsert, RowData(OffersTable, {{0, "1"}, {1, "EUR/USD"}}));
    manager->table(TradesTable)->apply(UpdateInsert, RowData(TradesTable, {{0, "T1"}, {IO2GTradeRow::OfferID, "1"}}));
    // A report the listener posted while the walk ran.
    const O2G2Ptr<IO2GRow> early = libraryRow(RowData(OrdersTable, {{0, "O1"}, {IO2GOrderRow::OfferID, "1"}}));
    // Posted before the walk starts and left in the event queue until the loop runs. It plays the
    // part of a report that arrives during loading and must not be overtaken by tablesLoaded().
    QVERIFY(QMetaObject::invokeMethod(&mirror, "queuedInsert", Qt::QueuedConnection, Q_ARG(QByteArray, "O1"),
                                      Q_ARG(O2G2Ptr<IO2GRow>, early)));
    // -1 means that the signal has not been seen yet, which keeps that case apart from a load with
    // no orders.
    int ordersAtLoad = -1;
    connect(&mirror, &ForexConnectTableModel::tablesLoaded, this,
            [&] { ordersAtLoad = mirror.orderTableModel()->records().size(); });
    mirror.setTableManager(manager);
    // The signal must not fire from inside setTableManager(), because the order posted above is
    // still waiting at this point.
    QCOMPARE(ordersAtLoad, -1);
    // The walk itself is synchronous: the trade is stored already, and it has its instrument, so
    // the offers were read before the trades.
    QCOMPARE(mirror.tradeTableModel()->records().first().instrument, QByteArray("EUR/USD"));
    // Qt delivers calls queued to one object in the order they were posted. The insertion
    // therefore runs first, and the handler finds one order when the signal follows.
    QTRY_COMPARE(ordersAtLoad, 1);
    QCOMPARE(mirror.orderTableModel()->records().first().instrument, QByteArray("EUR/USD"));

    // Reports reach the stores through the listener, queued to this thread.
    manager->table(TradesTable)->apply(UpdateDelete, RowData(TradesTable, {{0, "T1"}}));
    manager->table(MessagesTable)->apply(UpdateInsert, RowData(MessagesTable, {{0, "M1"}}));
    // The deletion has left the library's table but is still queued for the mirror, so the trade
    // remains until the event loop runs. Callers must not expect a store to change as soon as a
    // report comes in.
    QCOMPARE(mirror.tradeTableModel()->records().size(), 1);
    QTRY_COMPARE(mirror.tradeTableModel()->records().size(), 0);
    QTRY_COMPARE(mirror.messageTableModel()->records().size(), 1);
    // Detached while both the mirror and the manager are still alive, so no listener is left
    // behind in the tables when they are destroyed.
    mirror.detachTableManager(manager);
}

void TestBrokerTables::columnsMatchFixture()
{
    const QList<QByteArray> lines = readFile(QFINDTESTDATA("data/table_columns.tsv")).split('\n');
    QMap<QString, int> columnsSeen;
    // Parent of all models made below, so they are destroyed with it even when a check returns
    // early.
    QObject owner;
    QMap<QString, QAbstractItemModel *> models;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> cells = line.split('\t');
        // The fields are the table, column, header text, role name, role number, alignment and
        // tool tip. In the last two a dash means that the model must give no value at all.
        QCOMPARE(cells.size(), 7);
        const QString table = QString::fromLatin1(cells.at(0));
        // The model is made and given one row when its table is first met, and is reused for that
        // table's remaining lines.
        if (!models.contains(table)) {
            models.insert(table, makeModel(table, &owner));
            fillOneRow(models.value(table), "K");
        }
        QAbstractItemModel *model = models.value(table);
        QVERIFY2(model, qPrintable(table));
        const int column = cells.at(1).toInt();
        const int role = cells.at(4).toInt();
        const QString where = table + QLatin1Char(' ') + QString::number(column);
        // The counter starts at 0 and goes up by one per line, so the lines of a table must list
        // its columns in order and without gaps.
        QCOMPARE(column, columnsSeen[table]++);
        // Qt::UserRole is 256, so column 0 has role 257 and column 21 has role 278. Views that
        // address cells by role depend on this, and inserting a column shifts the roles of those
        // after it.
        QCOMPARE(role, Qt::UserRole + 1 + column);
        QVERIFY2(model->headerData(column, Qt::Horizontal).toString() == QString::fromUtf8(cells.at(2)), qPrintable(where));
        QVERIFY2(model->roleNames().value(role) == cells.at(3), qPrintable(where));
        const QModelIndex cell = model->index(0, column);
        const QVariant alignment = cell.data(Qt::TextAlignmentRole);
        if (cells.at(5) == "-")
            QVERIFY2(!alignment.isValid(), qPrintable(where));
        else
            QVERIFY2(alignment.toInt() == cells.at(5).toInt(), qPrintable(where));
        const QVariant toolTip = cell.data(Qt::ToolTipRole);
        if (cells.at(6) == "-")
            QVERIFY2(!toolTip.isValid(), qPrintable(where));
        else
            QVERIFY2(toolTip.toString() == QString::fromUtf8(cells.at(6)), qPrintable(where));
        // The role answers the column's display value.
        QCOMPARE(model->index(0, 0).data(role), cell.data(Qt::DisplayRole));
    }
    QCOMPARE(models.size(), 7);
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        // Catches the opposite error to the loop above: a column that the model has and the
        // fixture does not list.
        QCOMPARE(it.value()->columnCount(), columnsSeen.value(it.key()));
        QVERIFY(!it.value()->headerData(0, Qt::Vertical).toString().isEmpty());
        // The vertical header must have its own text and not simply repeat the title of the column
        // with the same number.
        QVERIFY(it.value()->headerData(0, Qt::Vertical) != it.value()->headerData(0, Qt::Horizontal));
    }
}

void TestBrokerTables::invokablesMatchFixture()
{
    QObject owner;
    const QList<QByteArray> lines = readFile(QFINDTESTDATA("data/table_invokables.tsv")).split('\n');
    int tables = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> cells = line.split('\t');
        const QString table = QString::fromLatin1(cells.at(0));
        const QMetaObject *meta = makeModel(table, &owner)->metaObject();
        QStringList found;
        // Starting at methodOffset() skips what the model inherits, so only methods declared by
        // the class itself are compared.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Q_INVOKABLE methods have the type Method. Whatever else the class declares must be a
            // slot, so adding a signal to one of these models fails here.
            if (method.methodType() == QMetaMethod::Method)
                found << QString::fromLatin1(method.name() + ':' + method.typeName());
            else
                QCOMPARE(method.methodType(), QMetaMethod::Slot);
        }
        QStringList slotNames;
        // moc numbers signals first, then slots, then invokables. As the classes have no signals
        // of their own, their slots begin right at the offset.
        for (int i = meta->methodOffset(); i < meta->methodOffset() + 4; ++i)
            slotNames << QString::fromLatin1(meta->method(i).methodSignature());
        QCOMPARE(slotNames.mid(2), (QStringList{"slotDelete(QByteArray)", "reset()"}));
        QVERIFY2(slotNames.at(0).startsWith(QLatin1String("slotInsert(corvexa::forexconnect::")), qPrintable(slotNames.at(0)));
        // The fixture holds one line per table with its invokables written as name:type and
        // separated by spaces. The order counts too, so moving a declaration in the header means
        // changing the fixture.
        QCOMPARE(found.join(QLatin1Char(' ')), QString::fromLatin1(cells.at(1)));
        ++tables;
    }
    QCOMPARE(tables, 7);
}

void TestBrokerTables::dataChangedRuns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<bool>("instrument");
    QTest::addColumn<bool>("viaInsert");
    QTest::addColumn<Runs>("expected");
    // Neighbouring changed columns are reported as one run: 19, 20 and 21 become (19, 21), while
    // column 7 stands alone.
    QTest::newRow("trade 7, 19-21") << "Trade" << QList<int>{7, 19, 20, 21} << false << false
                                    << Runs{{7, 7}, {19, 21}};
    // A record that differs in its instrument alone sends no signal, so views are not told about
    // such a change.
    QTest::newRow("trade instrument only") << "Trade" << QList<int>{} << true << false << Runs{};
    // Adding a known key again behaves like an update: one run for the changed column and no new
    // row.
    QTest::newRow("trade re-added") << "Trade" << QList<int>{22} << false << true << Runs{{22, 22}};
    QTest::newRow("account balance, equity") << "Account" << QList<int>{3, 16} << false << false
                                             << Runs{{3, 3}, {16, 16}};
    QTest::newRow("account nothing") << "Account" << QList<int>{} << false << false << Runs{};
    QTest::newRow("summary 9-11") << "Summary" << QList<int>{9, 10, 11} << false << false << Runs{{9, 11}};
    // One unchanged column is enough to split a run: with 3 left out, 2 and 4 are reported apart,
    // whereas the next row changes 2 to 4 and gets a single run.
    QTest::newRow("order 2, 4, 14") << "Order" << QList<int>{2, 4, 14} << false << false
                                    << Runs{{2, 2}, {4, 4}, {14, 14}};
    QTest::newRow("order 2-4") << "Order" << QList<int>{2, 3, 4} << false << false << Runs{{2, 4}};
    QTest::newRow("order instrument only") << "Order" << QList<int>{} << true << true << Runs{};
    QTest::newRow("closed trade instrument only") << "ClosedTrade" << QList<int>{} << true << false << Runs{};
    // A run that reaches column 27 must still be sent after the loop over the columns has ended.
    // Column 1 is the lowest usable one, as column 0 holds the key.
    QTest::newRow("closed trade first and last") << "ClosedTrade" << QList<int>{1, 27} << false << false
                                                 << Runs{{1, 1}, {27, 27}};
    QTest::newRow("message text, flag") << "Message" << QList<int>{5, 7} << false << false << Runs{{5, 5}, {7, 7}};
}

void TestBrokerTables::dataChangedRuns()
{
    QFETCH(QString, table);
    QFETCH(QList<int>, columns);
    QFETCH(bool, instrument);
    QFETCH(bool, viaInsert);
    QFETCH(Runs, expected);
    // Stays at -1 if no branch below knows the table name, so a misspelt name in the data fails
    // the last check.
    int rowsInserted = -1;
    QList<QPair<int, int>> found;
    if (table == QLatin1String("Trade"))
        found = runsOfChange<TradeTableProxyModel>(TradesTable, &toTrade, columns, instrument, viaInsert, &rowsInserted);
    else if (table == QLatin1String("Order"))
        found = runsOfChange<OrderTableProxyModel>(OrdersTable, &toOrder, columns, instrument, viaInsert, &rowsInserted);
    else if (table == QLatin1String("ClosedTrade"))
        found = runsOfChange<ClosedTradeTableProxyModel>(ClosedTradesTable, &toClosedTrade, columns, instrument,
                                                         viaInsert, &rowsInserted);
    else if (table == QLatin1String("Account"))
        found = runsOfChange<AccountTableProxyModel, Account, IO2GAccountRow>(AccountsTable, &toAccount, columns,
                                                                               false, viaInsert, &rowsInserted);
    else if (table == QLatin1String("Summary"))
        found = runsOfChange<SummaryTableProxyModel, Summary, IO2GSummaryRow>(SummaryTable, &toSummary, columns,
                                                                               false, viaInsert, &rowsInserted);
    else if (table == QLatin1String("Message"))
        found = runsOfChange<MessageTableProxyModel, Message, IO2GMessageRow>(MessagesTable, &toMessage, columns,
                                                                               false, viaInsert, &rowsInserted);
    QCOMPARE(found, expected);
    // Holds for the rows that use slotInsert() as well: their key is known, so no insertion may be
    // announced.
    QCOMPARE(rowsInserted, 0);
}

void TestBrokerTables::columnRolesAnswerTheirColumn()
{
    TradeTableProxyModel trades;
    RowData data = fullRow(TradesTable, "T1");
    const O2G2Ptr<IO2GRow> row = libraryRow(data);
    Trade trade = toTrade(as<IO2GTradeRow>(row));
    trade.instrument = "EUR/USD";
    trades.slotInsert(trade);
    // A column role gives the same answer from any cell of the row. Role 278 is 257 + 21, so
    // asking the cell in column 0 returns the closing price from column 21.
    QCOMPARE(trades.index(0, 0).data(278).toDouble(), data.number(IO2GTradeRow::Close));
    // The role is 257 + 24, the column that shows the instrument; the cell's own column 3 plays no
    // part.
    QCOMPARE(trades.index(0, 3).data(281).toByteArray(), QByteArray("EUR/USD"));
    // The model ends at column 24. Role 282 would be column 25, which does not exist, so the
    // answer is an empty variant, as it is for the invalid index on the next line.
    QCOMPARE(trades.index(0, 0).data(282), QVariant());
    QCOMPARE(trades.index(0, 25).data(), QVariant());
    QCOMPARE(trades.index(0, 0).data(Qt::DecorationRole), QVariant());
    QVERIFY(trades.flags(trades.index(0, 4)) & Qt::ItemIsDragEnabled);

    ClosedTradeTableProxyModel closed;
    const O2G2Ptr<IO2GRow> closedRow = libraryRow(fullRow(ClosedTradesTable, "C1"));
    closed.slotInsert(toClosedTrade(as<IO2GClosedTradeRow>(closedRow)));
    QCOMPARE(closed.index(0, 0).data(276), closed.index(0, 19).data());
    // Two empty variants would also compare equal, so this makes sure that the role really
    // delivered a date.
    QVERIFY(closed.index(0, 0).data(276).toDateTime().isValid());
}

void TestBrokerTables::scriptAccessors()
{
    TradeTableProxyModel trades;
    RowData buy = fullRow(TradesTable, "T1");
    buy.set(IO2GTradeRow::BuySell, "B");
    RowData lower = fullRow(TradesTable, "T2");
    // The side is compared with case: a small b is not a buy.
    lower.set(IO2GTradeRow::BuySell, "b");
    const O2G2Ptr<IO2GRow> buyRow = libraryRow(buy);
    const O2G2Ptr<IO2GRow> lowerRow = libraryRow(lower);
    trades.slotInsert(toTrade(as<IO2GTradeRow>(buyRow)));
    trades.slotInsert(toTrade(as<IO2GTradeRow>(lowerRow)));
    // The accessors take a QVariant and must accept both kinds of index, a persistent one here and
    // a plain one below. The second points at column 5 to show that only its row matters.
    const QVariant first = QVariant::fromValue(QPersistentModelIndex(trades.index(0, 0)));
    const QVariant second = QVariant::fromValue(trades.index(1, 5));
    QVERIFY(trades.isBuy(first));
    QVERIFY(!trades.isBuy(second));
    QVERIFY(!trades.isBuy(QVariant()));
    // fullRow() gives integer cells their own column number, so the column constant is also the
    // expected amount.
    QCOMPARE(trades.amount(first), int(IO2GTradeRow::Amount));
    QCOMPARE(trades.tradeId(second), QStringLiteral("T2"));
    // A number is not a row: the empty answer of each type.
    QCOMPARE(trades.amount(QVariant(0)), 0);
    QCOMPARE(trades.tradeId(QVariant(1)), QString());
    QVERIFY(trades.openTime(QVariant(0)).isNull());
    // Scripts reach them through the meta-object.
    double close = 0;
    // The return type named here must match the declared one exactly, or invokeMethod() refuses
    // the call and returns false.
    QVERIFY(QMetaObject::invokeMethod(&trades, "close", Q_RETURN_ARG(double, close), Q_ARG(QVariant, first)));
    QCOMPARE(close, buy.number(IO2GTradeRow::Close));

    MessageTableProxyModel messages;
    // The message type arrives as text. One message has a number in it and the other does not, to
    // test both results of the conversion.
    for (const auto &entry : {qMakePair(QByteArray("M1"), QByteArray("12")), qMakePair(QByteArray("M2"), QByteArray("x"))}) {
        const O2G2Ptr<IO2GRow> row =
            libraryRow(RowData(MessagesTable, {{IO2GMessageRow::MsgID, entry.first}, {IO2GMessageRow::Type, entry.second}}));
        messages.slotInsert(toMessage(as<IO2GMessageRow>(row)));
    }
    // The cell keeps the text as delivered; only the accessor turns it into a number, with 0 for
    // text such as "x" that is not one.
    QCOMPARE(messages.index(0, 3).data(), QVariant(QByteArray("12")));
    QCOMPARE(messages.type(QVariant::fromValue(messages.index(0, 0))), 12);
    QCOMPARE(messages.type(QVariant::fromValue(messages.index(1, 0))), 0);

    OrderTableProxyModel orders;
    RowData order = fullRow(OrdersTable, "O1");
    order.set(IO2GOrderRow::Lifetime, 2.6);
    const O2G2Ptr<IO2GRow> orderRow = libraryRow(order);
    orders.slotInsert(toOrder(as<IO2GOrderRow>(orderRow)));
    const QVariant orderIndex = QVariant::fromValue(orders.index(0, 0));
    // 2.6 becomes 3, so the value is rounded; plain conversion to int would give 2.
    QCOMPARE(orders.lifetime(orderIndex), 3);
    QCOMPARE(orders.statusTime(orderIndex), orders.index(0, 15).data().toString());
    QVERIFY(!orders.isBuy(QVariant::fromValue(QModelIndex())));

    AccountTableProxyModel accounts;
    // The model is empty and the variant holds no index, so each accessor must give the neutral
    // value of its type without touching a row.
    QCOMPARE(accounts.amountLimit(QVariant()), 0);
    QCOMPARE(accounts.baseUnitSize(QVariant()), 0);
    QVERIFY(!accounts.maintenanceFlag(QVariant()));

    ClosedTradeTableProxyModel closed;
    const O2G2Ptr<IO2GRow> closedRow = libraryRow(RowData(ClosedTradesTable, {{0, "C1"}, {IO2GClosedTradeRow::BuySell, "B"}}));
    closed.slotInsert(toClosedTrade(as<IO2GClosedTradeRow>(closedRow)));
    // isBuyAt() takes a model index directly where isBuy() takes a variant. Column 3 is passed to
    // show again that only the row counts.
    QVERIFY(closed.isBuyAt(closed.index(0, 3)));
    QVERIFY(!closed.isBuyAt(QModelIndex()));
}

void TestBrokerTables::indexesToText()
{
    QStandardItemModel model(3, 4);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
    }
    const QModelIndexList indexes{model.index(2, 1), model.index(1, 3), model.index(2, 3)};
    // Rows and columns appear in the order in which the selection first names them, here rows 2
    // and 1 and columns 1 and 3. Each row is then written in full over those columns, so r1c1 is
    // in the text although that cell was not selected.
    QCOMPARE(tableIndexesToText(indexes, Qt::DisplayRole), QStringLiteral("r2c1\tr2c3\nr1c1\tr1c3"));
    QCOMPARE(tableIndexesToText({}, Qt::DisplayRole), QString());
    // With nothing selected there is no mime object at all, so callers have to check for null.
    QVERIFY(!tableIndexesMimeData({}));

    AccountTableProxyModel accounts;
    for (const char *id : {"A1", "A2"}) {
        const O2G2Ptr<IO2GRow> row = libraryRow(RowData(AccountsTable, {{0, id}, {1, QByteArray(id) + "name"}}));
        accounts.slotInsert(toAccount(as<IO2GAccountRow>(row)));
    }
    // The caller owns the object that mimeData() returns, hence the scoped pointer.
    QScopedPointer<QMimeData> mime(accounts.mimeData({accounts.index(1, 1), accounts.index(0, 0)}));
    QVERIFY(mime);
    // The first index is in row 1 and column 1, so A2 precedes A1 and the name comes before the
    // id. Neither is sorted back into the order of the model.
    QCOMPARE(mime->text(), QStringLiteral("A2name\tA2\nA1name\tA1"));
}

void TestBrokerTables::orderFilter_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("contingencyType");
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("shown");
    // These first three types are hidden whatever else the order says; they are marked as working
    // to show that this does not bring them back.
    QTest::newRow("stop") << QByteArray("S") << 0 << true << false;
    QTest::newRow("limit") << QByteArray("L") << 0 << true << false;
    QTest::newRow("trailing stop") << QByteArray("ST") << 0 << true << false;
    QTest::newRow("limit entry") << QByteArray("LE") << 0 << false << true;
    QTest::newRow("stop entry") << QByteArray("SE") << 0 << false << true;
    // The working flag decides only when the contingency type is not 0. The two entry orders above
    // are not working and still shown, this one is hidden, and the next one is shown because it
    // works.
    QTest::newRow("contingent, not working") << QByteArray("LE") << 3 << false << false;
    QTest::newRow("contingent, working") << QByteArray("SE") << 3 << true << true;
}

void TestBrokerTables::orderFilter()
{
    QFETCH(QByteArray, type);
    QFETCH(int, contingencyType);
    QFETCH(bool, working);
    QFETCH(bool, shown);
    OrderTableProxyModel orders;
    // The order is in the source before the filter is attached, so this covers the evaluation of
    // existing rows and not of later changes.
    orders.slotInsert(orderRecord("O1", type, contingencyType, working));
    OrderTableFilterProxyModel filter;
    filter.setSourceModel(&orders);
    QCOMPARE(filter.rowCount(), shown ? 1 : 0);
}

void TestBrokerTables::accounts()
{
    AccountTableProxyModel accounts;
    for (const char *id : {"200", "1000"}) {
        const O2G2Ptr<IO2GRow> row = libraryRow(RowData(AccountsTable, {{0, id}}));
        accounts.slotInsert(toAccount(as<IO2GAccountRow>(row)));
    }
    // The order is by bytes, so "1000" comes before "200" and the account 200 is found in row 1
    // below.
    QCOMPARE(accounts.accounts(), (QStringList{"1000", "200"}));
    QCOMPARE(accounts.property("accounts").toStringList(), (QStringList{"1000", "200"}));
    QCOMPARE(accounts.findRowByAccountId(QStringLiteral("200")).row(), 1);
    QCOMPARE(accounts.findRowByAccountId(QStringLiteral("200")).column(), 0);

    AccountTableProxyModel lettered;
    const O2G2Ptr<IO2GRow> row = libraryRow(RowData(AccountsTable, {{0, "Demo1"}}));
    lettered.slotInsert(toAccount(as<IO2GAccountRow>(row)));
    // The lookup respects case, so "demo1" does not find "Demo1" and the result is an invalid
    // index.
    QVERIFY(!lettered.findRowByAccountId(QStringLiteral("demo1")).isValid());
}

void TestBrokerTables::modelsPassTheModelTester()
{
    QObject owner;
    for (const char *table : {"Account", "Trade", "ClosedTrade", "Summary", "Message", "Order", "Offer"}) {
        QAbstractItemModel *model = makeModel(QString::fromLatin1(table), &owner);
        // The tester follows the model's signals from here on and reports a violation as a test
        // failure. It is attached while the model is empty, so it sees every insertion,
        // replacement, removal and reset below.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The order is chosen to cover three cases: K1 goes in front of K2, K3 goes to the end,
        // and the second K1 replaces a row. That leaves three rows and not four.
        for (const char *key : {"K2", "K1", "K3", "K1"})
            fillOneRow(model, key);
        QVERIFY(QMetaObject::invokeMethod(model, "slotDelete", Q_ARG(QByteArray, "K2")));
        // An unknown key must be ignored without any removal signals, so two rows are left after
        // the deletion of K2.
        QVERIFY(QMetaObject::invokeMethod(model, "slotDelete", Q_ARG(QByteArray, "K9")));
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(QMetaObject::invokeMethod(model, "reset"));
        QCOMPARE(model->rowCount(), 0);
    }
}

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included below, after the definition.
QTEST_MAIN(TestBrokerTables)
#include "tst_brokertables.moc"
