#pragma once

// Inside of the stand-in library: the reference-counted objects it hands out (rows, tables,
// value maps, requests, answers and their readers). Only the stand-in's own files and the tests
// of platform/forexconnect include this.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/forexconnect/o2gsession.h"

namespace o2gstandin {

// Objects of the library alive right now; a test that has released everything expects 0.
int liveObjectCount();
void countObject(int delta);

// The library's own objects: the listeners' count, and the leak counter besides.
template <class Interface>
class RefCounted : public TO2GThreadSafeAddRef<Interface>
{
public:
    RefCounted() { countObject(1); }
    RefCounted(const RefCounted &) = delete;
    RefCounted &operator=(const RefCounted &) = delete;

protected:
    ~RefCounted() override { countObject(-1); }
};

// The OLE date of a wall-clock date-time (its date and time as they stand), and the UTC
// milliseconds of an OLE date read as UTC (0 when it cannot be read).
double oleFromWallClock(const QDateTime &wallClock);
qint64 utcMsFromOle(double oleTime);

// Adds a reference and returns the object, for getters that hand out what they hold.
template <class T>
T *shared(const O2G2Ptr<T> &held)
{
    if (held)
        held->addRef();
    return held.get();
}

// ---- Rows -----------------------------------------------------------------------------------

struct Cell
{
    QByteArray text;
    double number = 0.0;
    bool present = false;
};

// The cells of one row of one table; a cell not present is not carried (partial updates).
struct RowData
{
    O2GTableType table = TableUnknown;
    QVector<Cell> cells;

    RowData() = default;
    explicit RowData(O2GTableType table);
    // Column -> value; texts from strings or byte arrays, numbers, booleans and OLE dates from
    // numbers.
    RowData(O2GTableType table, std::initializer_list<std::pair<int, QVariant>> values);

    void set(int column, const QVariant &value);
    bool has(int column) const { return column >= 0 && column < cells.size() && cells[column].present; }
    QByteArray text(int column) const { return has(column) ? cells[column].text : QByteArray(); }
    double number(int column) const { return has(column) ? cells[column].number : 0.0; }
    QByteArray id() const { return text(0); }
    // Copies the cells other carries over these.
    void merge(const RowData &other);
};

int columnCount(O2GTableType table);
O2GValueKind columnKind(O2GTableType table, int column);

// A library row of the right interface over a copy of the data.
IO2GRow *makeRow(const RowData &data);
// The data back out of a row made by makeRow.
RowData rowData(IO2GRow *row);

// ---- Value maps, requests, answers ----------------------------------------------------------

class ValueMap : public RefCounted<IO2GValueMap>
{
public:
    struct Entry
    {
        int id = 0;
        O2GValueKind kind = ValueNone;
        QByteArray text;
        int integer = 0;
        double number = 0.0;
        bool boolean = false;
    };

    void setString(int parameterID, const char *value) override;
    void setInt(int parameterID, int value) override;
    void setDouble(int parameterID, double value) override;
    void setBoolean(int parameterID, bool value) override;
    void appendChild(IO2GValueMap *child) override;
    void clear() override;
    int size() override;
    int getParameterID(int index) override;
    O2GValueKind getKind(int index) override;
    const char *getString(int index) override;
    int getInt(int index) override;
    double getDouble(int index) override;
    bool getBoolean(int index) override;
    int getChildrenCount() override;
    IO2GValueMap *getChild(int index) override;

    // By parameter id; empty or 0 when not written.
    QByteArray text(int parameterID) const;
    double number(int parameterID) const;
    bool has(int parameterID) const;
    const QVector<Entry> &entries() const { return m_entries; }
    ValueMap *child(int index) const;
    int childCount() const { return m_children.size(); }

private:
    Entry &entry(int parameterID);
    const Entry *find(int parameterID) const;

    QVector<Entry> m_entries;
    QVector<O2G2Ptr<IO2GValueMap>> m_children;
};

enum class RequestKind { Command, Snapshot, Refresh };

struct SnapshotParameters
{
    QByteArray instrument;
    QByteArray timeframe;
    int maxRows = 0;
    double from = 0.0;
    double to = 0.0;
    bool includeWeekends = true;
    int openPriceMode = CandleOpenPreviousClose;
};

class Request : public RefCounted<IO2GRequest>
{
public:
    Request(RequestKind kind, O2G2Ptr<ValueMap> valueMap);

    const char *getRequestID() override { return m_id.constData(); }
    int getChildrenCount() override { return m_children.size(); }
    IO2GRequest *getChildRequest(int index) override;

    QByteArray id() const { return m_id; }
    RequestKind kind() const { return m_kind; }
    ValueMap *valueMap() const { return m_valueMap.get(); }
    Request *child(int index) const { return m_children.value(index).get(); }
    SnapshotParameters snapshot;
    O2GTableType refreshTable = TableUnknown;

private:
    QByteArray m_id;
    RequestKind m_kind;
    O2G2Ptr<ValueMap> m_valueMap;
    QVector<O2G2Ptr<Request>> m_children;
};

struct SnapshotBar
{
    double date = 0.0; // OLE, UTC
    double bidOpen = 0.0, bidHigh = 0.0, bidLow = 0.0, bidClose = 0.0;
    double askOpen = 0.0, askHigh = 0.0, askLow = 0.0, askClose = 0.0;
    int volume = 0;
};

struct TableUpdate
{
    O2GTableType table = TableUnknown;
    O2GTableUpdateType kind = UpdateUnknown;
    RowData row;
};

// Everything an answer may carry; which part is read depends on its type.
struct ResponseData
{
    O2GResponseType type = ResponseUnknown;
    QByteArray requestId;
    QVector<RowData> rows;             // table refresh
    QVector<TableUpdate> updates;      // pushed table updates
    QVector<SnapshotBar> bars;         // snapshot
    bool isBar = true;
    QMap<QByteArray, QByteArray> properties; // system properties
    QByteArray orderId;                // order command
};

class Response : public RefCounted<IO2GResponse>
{
public:
    explicit Response(ResponseData data) : m_data(std::move(data)) {}
    O2GResponseType getType() override { return m_data.type; }
    const char *getRequestID() override { return m_data.requestId.constData(); }
    const ResponseData &data() const { return m_data; }

private:
    ResponseData m_data;
};

class ReaderFactory : public RefCounted<IO2GResponseReaderFactory>
{
public:
    IO2GOffersTableResponseReader *createOffersTableReader(IO2GResponse *response) override;
    IO2GAccountsTableResponseReader *createAccountsTableReader(IO2GResponse *response) override;
    IO2GTablesUpdatesReader *createTablesUpdatesReader(IO2GResponse *response) override;
    IO2GMarketDataSnapshotResponseReader *createMarketDataSnapshotReader(IO2GResponse *response) override;
    IO2GSystemPropertiesReader *createSystemPropertiesReader(IO2GResponse *response) override;
    IO2GOrderResponseReader *createOrderResponseReader(IO2GResponse *response) override;
    bool processMarginRequirementsResponse(IO2GResponse *response) override;
};

IO2GMarketDataSnapshotResponseReader *makeSnapshotReader(const QVector<SnapshotBar> &bars, bool isBar);

class Timeframe : public RefCounted<IO2GTimeframe>
{
public:
    Timeframe(QByteArray id, int queryDepth) : m_id(std::move(id)), m_depth(queryDepth) {}
    const char *getID() override { return m_id.constData(); }
    int getQueryDepth() override { return m_depth; }

private:
    QByteArray m_id;
    int m_depth;
};

// The broker timeframes every backend serves, with their row limits.
QVector<QPair<QByteArray, int>> standardTimeframes();
IO2GTimeframeCollection *makeTimeframeCollection(const QVector<QPair<QByteArray, int>> &timeframes);

// ---- Tables ---------------------------------------------------------------------------------

class Table : public RefCounted<IO2GTable>
{
public:
    explicit Table(O2GTableType type) : m_type(type) {}
    ~Table() override;

    O2GTableType getType() override { return m_type; }
    int size() override;
    bool getNextRow(IO2GTableIterator &iterator, IO2GRow *&row) override;
    bool getNextRowByColumnValue(int column, const char *value, IO2GTableIterator &iterator,
                                 IO2GRow *&row) override;
    IO2GRow *findRow(const char *rowID) override;
    void subscribeUpdate(O2GTableUpdateType kind, IO2GTableListener *listener) override;
    void unsubscribeUpdate(O2GTableUpdateType kind, IO2GTableListener *listener) override;

    // Library side (its thread): applies one change and tells the table's listeners. A change
    // merges the row's cells into the stored row; listeners get the row as it came. Returns
    // false for a change or removal of an unknown id (nothing happens then).
    bool apply(O2GTableUpdateType kind, const RowData &row);
    QVector<RowData> rows() const;
    bool contains(const QByteArray &id) const;
    RowData row(const QByteArray &id) const;
    void clear();
    int listenerCount() const;
    // Runs task once, on the reader's thread and without the table's lock, when a walk by
    // getNextRow next reads past the last row: a test has the broker act between two tables of
    // a program's walk, as a real broker's reports may land at any moment of it.
    void runAfterLastRow(std::function<void()> task);

private:
    int indexOf(const QByteArray &id) const;

    O2GTableType m_type;
    mutable QMutex m_mutex;
    QVector<RowData> m_rows;
    std::function<void()> m_afterLastRow;
    QVector<QPair<O2GTableUpdateType, IO2GTableListener *>> m_listeners;
};

class TableManager : public RefCounted<IO2GTableManager>
{
public:
    TableManager();
    O2GTableManagerStatus getStatus() override { return m_status; }
    IO2GTable *getTable(O2GTableType type) override;
    Table *table(O2GTableType type) const;
    void setStatus(O2GTableManagerStatus status) { m_status = status; }

private:
    std::atomic<O2GTableManagerStatus> m_status{TablesLoading};
    QVector<O2G2Ptr<Table>> m_tables;
};

} // namespace o2gstandin
