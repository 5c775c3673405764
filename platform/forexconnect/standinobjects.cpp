#include "platform/forexconnect/standinobjects.h"

#include <QMutexLocker>

#include "platform/forexconnect/o2gdateutils.h"

namespace o2gstandin {

namespace {

std::atomic<int> g_liveObjects{0};
std::atomic<quint64> g_nextRequestId{1};

#define O2G_KIND_ENTRY(kind, name) CellKind_##kind,
enum CellKindMarker { CellKind_Text, CellKind_Number, CellKind_Int, CellKind_Bool, CellKind_Date };

O2GValueKind toValueKind(CellKindMarker marker)
{
    switch (marker) {
    case CellKind_Text:
        return ValueText;
    case CellKind_Int:
        return ValueInt;
    case CellKind_Bool:
        return ValueBool;
    case CellKind_Number:
    case CellKind_Date:
        break;
    }
    return ValueDouble;
}

const QVector<CellKindMarker> &kinds(O2GTableType table)
{
    static const QVector<CellKindMarker> offer{O2G_OFFER_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> account{O2G_ACCOUNT_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> order{O2G_ORDER_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> trade{O2G_TRADE_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> closed{O2G_CLOSED_TRADE_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> message{O2G_MESSAGE_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> summary{O2G_SUMMARY_COLUMNS(O2G_KIND_ENTRY)};
    static const QVector<CellKindMarker> none;
    switch (table) {
    case OffersTable:
        return offer;
    case AccountsTable:
        return account;
    case OrdersTable:
        return order;
    case TradesTable:
        return trade;
    case ClosedTradesTable:
        return closed;
    case MessagesTable:
        return message;
    case SummaryTable:
        return summary;
    case TableUnknown:
        break;
    }
    return none;
}

// What every row class holds, reachable from any row interface by a cross-cast.
class RowHolder
{
public:
    explicit RowHolder(RowData data) : m_data(std::move(data)) {}
    virtual ~RowHolder() = default;
    const RowData &data() const { return m_data; }

protected:
    RowData m_data;
};

// One row class per table over the same cells; the getters come from the column lists.
template <class Interface>
class CellRow : public RefCounted<Interface>, public RowHolder
{
public:
    explicit CellRow(RowData data) : RowHolder(std::move(data)) {}
    O2GTableType getTableType() override { return m_data.table; }
    int columnCount() override { return m_data.cells.size(); }
    bool isCellValid(int column) override { return m_data.has(column); }

protected:
    const char *cellText(int column) const { return m_data.cells.value(column).text.constData(); }
    double cellNumber(int column) const { return m_data.cells.value(column).number; }
    O2GCell_Text cell_Text(int column) const { return column < m_data.cells.size() ? cellText(column) : ""; }
    O2GCell_Number cell_Number(int column) const { return cellNumber(column); }
    O2GCell_Int cell_Int(int column) const { return static_cast<int>(cellNumber(column)); }
    O2GCell_Bool cell_Bool(int column) const { return cellNumber(column) != 0.0; }
    O2GCell_Date cell_Date(int column) const { return cellNumber(column); }
};

#define O2G_CELL_GETTER(kind, name) \
    O2GCell_##kind get##name() override { return cell_##kind(name); } \
    bool is##name##Valid() override { return isCellValid(name); }

#define O2G_DEFINE_ROW(Class, Interface, COLUMNS) \
    class Class : public CellRow<Interface> \
    { \
    public: \
        using CellRow<Interface>::CellRow; \
        COLUMNS(O2G_CELL_GETTER) \
    };

O2G_DEFINE_ROW(OfferRow, IO2GOfferRow, O2G_OFFER_COLUMNS)
O2G_DEFINE_ROW(AccountRow, IO2GAccountRow, O2G_ACCOUNT_COLUMNS)
O2G_DEFINE_ROW(OrderRow, IO2GOrderRow, O2G_ORDER_COLUMNS)
O2G_DEFINE_ROW(TradeRow, IO2GTradeRow, O2G_TRADE_COLUMNS)
O2G_DEFINE_ROW(ClosedTradeRow, IO2GClosedTradeRow, O2G_CLOSED_TRADE_COLUMNS)
O2G_DEFINE_ROW(MessageRow, IO2GMessageRow, O2G_MESSAGE_COLUMNS)
O2G_DEFINE_ROW(SummaryRow, IO2GSummaryRow, O2G_SUMMARY_COLUMNS)

template <class Reader, class RowInterface>
class RowListReader : public RefCounted<Reader>
{
public:
    explicit RowListReader(const QVector<RowData> &rows) : m_rows(rows) {}
    int size() override { return m_rows.size(); }
    RowInterface *getRow(int index) override
    {
        if (index < 0 || index >= m_rows.size())
            return nullptr;
        return dynamic_cast<RowInterface *>(makeRow(m_rows[index]));
    }

private:
    QVector<RowData> m_rows;
};

class UpdatesReader : public RefCounted<IO2GTablesUpdatesReader>
{
public:
    explicit UpdatesReader(const QVector<TableUpdate> &updates) : m_updates(updates) {}
    int size() override { return m_updates.size(); }
    O2GTableType getUpdateTable(int index) override { return m_updates.value(index).table; }
    O2GTableUpdateType getUpdateType(int index) override { return m_updates.value(index).kind; }
    IO2GRow *getRow(int index) override
    {
        return index >= 0 && index < m_updates.size() ? makeRow(m_updates[index].row) : nullptr;
    }
    IO2GOfferRow *getOfferRow(int index) override
    {
        if (getUpdateTable(index) != OffersTable)
            return nullptr;
        return static_cast<IO2GOfferRow *>(makeRow(m_updates[index].row));
    }

private:
    QVector<TableUpdate> m_updates;
};

class SnapshotReader : public RefCounted<IO2GMarketDataSnapshotResponseReader>
{
public:
    SnapshotReader(const QVector<SnapshotBar> &bars, bool isBar) : m_bars(bars), m_isBar(isBar) {}
    int size() override { return m_bars.size(); }
    bool isBar() override { return m_isBar; }
    double getDate(int index) override { return bar(index).date; }
    double getBid(int index) override { return bar(index).bidClose; }
    double getAsk(int index) override { return bar(index).askClose; }
    double getBidOpen(int index) override { return bar(index).bidOpen; }
    double getBidHigh(int index) override { return bar(index).bidHigh; }
    double getBidLow(int index) override { return bar(index).bidLow; }
    double getBidClose(int index) override { return bar(index).bidClose; }
    double getAskOpen(int index) override { return bar(index).askOpen; }
    double getAskHigh(int index) override { return bar(index).askHigh; }
    double getAskLow(int index) override { return bar(index).askLow; }
    double getAskClose(int index) override { return bar(index).askClose; }
    int getVolume(int index) override { return bar(index).volume; }
    double getLastBarTime() override { return m_bars.isEmpty() || !m_isBar ? 0.0 : m_bars.last().date; }
    int getLastBarVolume() override { return m_bars.isEmpty() || !m_isBar ? 0 : m_bars.last().volume; }

private:
    SnapshotBar bar(int index) const { return m_bars.value(index); }

    QVector<SnapshotBar> m_bars;
    bool m_isBar;
};

class PropertiesReader : public RefCounted<IO2GSystemPropertiesReader>
{
public:
    explicit PropertiesReader(QMap<QByteArray, QByteArray> properties) : m_properties(std::move(properties)) {}
    int size() override { return m_properties.size(); }
    const char *getPropertyValue(const char *name) override
    {
        const auto found = m_properties.constFind(QByteArray(name ? name : ""));
        return found == m_properties.constEnd() ? nullptr : found->constData();
    }

private:
    QMap<QByteArray, QByteArray> m_properties;
};

class OrderReader : public RefCounted<IO2GOrderResponseReader>
{
public:
    explicit OrderReader(QByteArray orderId) : m_orderId(std::move(orderId)) {}
    const char *getOrderID() override { return m_orderId.constData(); }

private:
    QByteArray m_orderId;
};

class TimeframeCollection : public RefCounted<IO2GTimeframeCollection>
{
public:
    explicit TimeframeCollection(const QVector<QPair<QByteArray, int>> &timeframes)
    {
        for (const auto &timeframe : timeframes)
            m_timeframes.append(O2G2Ptr<IO2GTimeframe>(new Timeframe(timeframe.first, timeframe.second)));
    }
    int size() override { return m_timeframes.size(); }
    IO2GTimeframe *get(int index) override
    {
        return index >= 0 && index < m_timeframes.size() ? shared(m_timeframes[index]) : nullptr;
    }
    IO2GTimeframe *get(const char *id) override
    {
        for (const auto &timeframe : m_timeframes) {
            if (qstrcmp(timeframe->getID(), id) == 0)
                return shared(timeframe);
        }
        return nullptr;
    }

private:
    QVector<O2G2Ptr<IO2GTimeframe>> m_timeframes;
};

const ResponseData *dataOf(IO2GResponse *response, O2GResponseType type)
{
    auto *ours = dynamic_cast<Response *>(response);
    if (!ours || ours->data().type != type)
        return nullptr;
    return &ours->data();
}

} // namespace

int liveObjectCount()
{
    return g_liveObjects.load();
}

void countObject(int delta)
{
    g_liveObjects += delta;
}

double oleFromWallClock(const QDateTime &wallClock)
{
    O2GSystemTime record;
    record.year = static_cast<unsigned short>(wallClock.date().year());
    record.month = static_cast<unsigned short>(wallClock.date().month());
    record.day = static_cast<unsigned short>(wallClock.date().day());
    record.hour = static_cast<unsigned short>(wallClock.time().hour());
    record.minute = static_cast<unsigned short>(wallClock.time().minute());
    record.second = static_cast<unsigned short>(wallClock.time().second());
    record.milliseconds = static_cast<unsigned short>(wallClock.time().msec());
    double ole = 0.0;
    CO2GDateUtils::WindowsTimeToOleTime(&record, &ole);
    return ole;
}

qint64 utcMsFromOle(double oleTime)
{
    O2GSystemTime record;
    if (oleTime <= 0.0 || !CO2GDateUtils::OleTimeToWindowsTime(oleTime, &record))
        return 0;
    return QDateTime(QDate(record.year, record.month, record.day),
                     QTime(record.hour, record.minute, record.second, record.milliseconds), Qt::UTC)
        .toMSecsSinceEpoch();
}

// ---- Rows -----------------------------------------------------------------------------------

RowData::RowData(O2GTableType table) : table(table), cells(columnCount(table)) {}

RowData::RowData(O2GTableType table, std::initializer_list<std::pair<int, QVariant>> values) : RowData(table)
{
    for (const auto &value : values)
        set(value.first, value.second);
}

void RowData::set(int column, const QVariant &value)
{
    if (column < 0 || column >= cells.size())
        return;
    Cell &cell = cells[column];
    cell.present = true;
    if (columnKind(table, column) == ValueText)
        cell.text = value.type() == QVariant::ByteArray ? value.toByteArray() : value.toString().toUtf8();
    else if (value.type() == QVariant::Bool)
        cell.number = value.toBool() ? 1.0 : 0.0;
    else
        cell.number = value.toDouble();
}

void RowData::merge(const RowData &other)
{
    for (int column = 0; column < other.cells.size() && column < cells.size(); ++column) {
        if (other.cells[column].present)
            cells[column] = other.cells[column];
    }
}

int columnCount(O2GTableType table)
{
    return kinds(table).size();
}

O2GValueKind columnKind(O2GTableType table, int column)
{
    const auto &list = kinds(table);
    return column >= 0 && column < list.size() ? toValueKind(list[column]) : ValueNone;
}

IO2GRow *makeRow(const RowData &data)
{
    switch (data.table) {
    case OffersTable:
        return new OfferRow(data);
    case AccountsTable:
        return new AccountRow(data);
    case OrdersTable:
        return new OrderRow(data);
    case TradesTable:
        return new TradeRow(data);
    case ClosedTradesTable:
        return new ClosedTradeRow(data);
    case MessagesTable:
        return new MessageRow(data);
    case SummaryTable:
        return new SummaryRow(data);
    case TableUnknown:
        break;
    }
    return nullptr;
}

RowData rowData(IO2GRow *row)
{
    const auto *holder = dynamic_cast<const RowHolder *>(row);
    return holder ? holder->data() : RowData();
}

// ---- Value maps -----------------------------------------------------------------------------

ValueMap::Entry &ValueMap::entry(int parameterID)
{
    for (Entry &existing : m_entries) {
        if (existing.id == parameterID)
            return existing;
    }
    m_entries.append(Entry());
    m_entries.last().id = parameterID;
    return m_entries.last();
}

const ValueMap::Entry *ValueMap::find(int parameterID) const
{
    for (const Entry &existing : m_entries) {
        if (existing.id == parameterID)
            return &existing;
    }
    return nullptr;
}

void ValueMap::setString(int parameterID, const char *value)
{
    Entry &e = entry(parameterID);
    e.kind = ValueText;
    e.text = QByteArray(value ? value : "");
}

void ValueMap::setInt(int parameterID, int value)
{
    Entry &e = entry(parameterID);
    e.kind = ValueInt;
    e.integer = value;
}

void ValueMap::setDouble(int parameterID, double value)
{
    Entry &e = entry(parameterID);
    e.kind = ValueDouble;
    e.number = value;
}

void ValueMap::setBoolean(int parameterID, bool value)
{
    Entry &e = entry(parameterID);
    e.kind = ValueBool;
    e.boolean = value;
}

void ValueMap::appendChild(IO2GValueMap *child)
{
    if (child)
        m_children.append(O2G2Ptr<IO2GValueMap>::shared(child));
}

void ValueMap::clear()
{
    m_entries.clear();
    m_children.clear();
}

int ValueMap::size()
{
    return m_entries.size();
}

int ValueMap::getParameterID(int index)
{
    return m_entries.value(index).id;
}

O2GValueKind ValueMap::getKind(int index)
{
    return m_entries.value(index).kind;
}

const char *ValueMap::getString(int index)
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].text.constData() : "";
}

int ValueMap::getInt(int index)
{
    return m_entries.value(index).integer;
}

double ValueMap::getDouble(int index)
{
    return m_entries.value(index).number;
}

bool ValueMap::getBoolean(int index)
{
    return m_entries.value(index).boolean;
}

int ValueMap::getChildrenCount()
{
    return m_children.size();
}

IO2GValueMap *ValueMap::getChild(int index)
{
    return index >= 0 && index < m_children.size() ? shared(m_children[index]) : nullptr;
}

QByteArray ValueMap::text(int parameterID) const
{
    const Entry *e = find(parameterID);
    return e && e->kind == ValueText ? e->text : QByteArray();
}

double ValueMap::number(int parameterID) const
{
    const Entry *e = find(parameterID);
    if (!e)
        return 0.0;
    switch (e->kind) {
    case ValueInt:
        return e->integer;
    case ValueDouble:
        return e->number;
    case ValueBool:
        return e->boolean ? 1.0 : 0.0;
    case ValueText:
        return e->text.toDouble();
    case ValueNone:
        break;
    }
    return 0.0;
}

bool ValueMap::has(int parameterID) const
{
    return find(parameterID) != nullptr;
}

ValueMap *ValueMap::child(int index) const
{
    return static_cast<ValueMap *>(m_children.value(index).get());
}

// ---- Requests -------------------------------------------------------------------------------

Request::Request(RequestKind kind, O2G2Ptr<ValueMap> valueMap)
    : m_id(QByteArray::number(g_nextRequestId++)), m_kind(kind), m_valueMap(std::move(valueMap))
{
    if (!m_valueMap)
        return;
    for (int i = 0; i < m_valueMap->childCount(); ++i)
        m_children.append(O2G2Ptr<Request>(new Request(kind, O2G2Ptr<ValueMap>::shared(m_valueMap->child(i)))));
}

IO2GRequest *Request::getChildRequest(int index)
{
    return index >= 0 && index < m_children.size() ? shared(m_children[index]) : nullptr;
}

// ---- Readers --------------------------------------------------------------------------------

IO2GOffersTableResponseReader *ReaderFactory::createOffersTableReader(IO2GResponse *response)
{
    const ResponseData *data = dataOf(response, ResponseTableRefresh);
    if (!data || (!data->rows.isEmpty() && data->rows.first().table != OffersTable))
        return nullptr;
    return new RowListReader<IO2GOffersTableResponseReader, IO2GOfferRow>(data->rows);
}

IO2GAccountsTableResponseReader *ReaderFactory::createAccountsTableReader(IO2GResponse *response)
{
    const ResponseData *data = dataOf(response, ResponseTableRefresh);
    if (!data || (!data->rows.isEmpty() && data->rows.first().table != AccountsTable))
        return nullptr;
    return new RowListReader<IO2GAccountsTableResponseReader, IO2GAccountRow>(data->rows);
}

IO2GTablesUpdatesReader *ReaderFactory::createTablesUpdatesReader(IO2GResponse *response)
{
    const ResponseData *data = dataOf(response, ResponseTablesUpdates);
    return data ? new UpdatesReader(data->updates) : nullptr;
}

IO2GMarketDataSnapshotResponseReader *ReaderFactory::createMarketDataSnapshotReader(IO2GResponse *response)
{
    const ResponseData *data = dataOf(response, ResponseMarketDataSnapshot);
    return data ? makeSnapshotReader(data->bars, data->isBar) : nullptr;
}

IO2GSystemPropertiesReader *ReaderFactory::createSystemPropertiesReader(IO2GResponse *response)
{
    const ResponseData *data = dataOf(response, ResponseCommand);
    return data ? new PropertiesReader(data->properties) : nullptr;
}

IO2GOrderResponseReader *ReaderFactory::createOrderResponseReader(IO2GResponse *response)
{
    const ResponseData *data = dataOf(response, ResponseCommand);
    return data ? new OrderReader(data->orderId) : nullptr;
}

bool ReaderFactory::processMarginRequirementsResponse(IO2GResponse *response)
{
    return dataOf(response, ResponseCommand) != nullptr;
}

IO2GMarketDataSnapshotResponseReader *makeSnapshotReader(const QVector<SnapshotBar> &bars, bool isBar)
{
    return new SnapshotReader(bars, isBar);
}

QVector<QPair<QByteArray, int>> standardTimeframes()
{
    return {{"t1", 300},  {"m1", 300},  {"m5", 300}, {"m15", 300}, {"m30", 300}, {"H1", 300},
            {"H2", 300},  {"H3", 300},  {"H4", 300}, {"H6", 300},  {"H8", 300},  {"D1", 300},
            {"W1", 300},  {"M1", 300}};
}

IO2GTimeframeCollection *makeTimeframeCollection(const QVector<QPair<QByteArray, int>> &timeframes)
{
    return new TimeframeCollection(timeframes);
}

// ---- Tables ---------------------------------------------------------------------------------

Table::~Table()
{
    for (const auto &listener : qAsConst(m_listeners))
        listener.second->release();
}

int Table::size()
{
    QMutexLocker lock(&m_mutex);
    return m_rows.size();
}

bool Table::getNextRow(IO2GTableIterator &iterator, IO2GRow *&row)
{
    std::function<void()> afterLastRow;
    {
        QMutexLocker lock(&m_mutex);
        row = nullptr;
        if (iterator.position >= 0 && iterator.position < m_rows.size()) {
            row = makeRow(m_rows[iterator.position++]);
            return true;
        }
        std::swap(afterLastRow, m_afterLastRow);
    }
    // Unlocked: the task may change this table.
    if (afterLastRow)
        afterLastRow();
    return false;
}

void Table::runAfterLastRow(std::function<void()> task)
{
    QMutexLocker lock(&m_mutex);
    m_afterLastRow = std::move(task);
}

bool Table::getNextRowByColumnValue(int column, const char *value, IO2GTableIterator &iterator, IO2GRow *&row)
{
    QMutexLocker lock(&m_mutex);
    row = nullptr;
    const QByteArray wanted(value ? value : "");
    for (; iterator.position >= 0 && iterator.position < m_rows.size(); ++iterator.position) {
        const RowData &candidate = m_rows[iterator.position];
        const bool match = columnKind(m_type, column) == ValueText
            ? candidate.text(column) == wanted
            : candidate.has(column) && candidate.number(column) == wanted.toDouble();
        if (match) {
            row = makeRow(candidate);
            ++iterator.position;
            return true;
        }
    }
    return false;
}

IO2GRow *Table::findRow(const char *rowID)
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(QByteArray(rowID ? rowID : ""));
    return index < 0 ? nullptr : makeRow(m_rows[index]);
}

void Table::subscribeUpdate(O2GTableUpdateType kind, IO2GTableListener *listener)
{
    if (!listener)
        return;
    QMutexLocker lock(&m_mutex);
    listener->addRef();
    m_listeners.append({kind, listener});
}

void Table::unsubscribeUpdate(O2GTableUpdateType kind, IO2GTableListener *listener)
{
    IO2GTableListener *released = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_listeners.size(); ++i) {
            if (m_listeners[i].first == kind && m_listeners[i].second == listener) {
                released = m_listeners.takeAt(i).second;
                break;
            }
        }
    }
    if (released)
        released->release();
}

int Table::indexOf(const QByteArray &id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id() == id)
            return i;
    }
    return -1;
}

bool Table::apply(O2GTableUpdateType kind, const RowData &row)
{
    QVector<IO2GTableListener *> listeners;
    {
        QMutexLocker lock(&m_mutex);
        const int index = indexOf(row.id());
        switch (kind) {
        case UpdateInsert:
            if (index < 0)
                m_rows.append(row);
            else
                m_rows[index] = row;
            break;
        case UpdateChange:
            if (index < 0)
                return false;
            m_rows[index].merge(row);
            break;
        case UpdateDelete:
            if (index < 0)
                return false;
            m_rows.removeAt(index);
            break;
        case UpdateUnknown:
            return false;
        }
        for (const auto &listener : qAsConst(m_listeners)) {
            if (listener.first == kind) {
                listener.second->addRef();
                listeners.append(listener.second);
            }
        }
    }
    // Listeners are called without the lock so that they may read the table.
    O2G2Ptr<IO2GRow> delivered(makeRow(row));
    for (IO2GTableListener *listener : qAsConst(listeners)) {
        switch (kind) {
        case UpdateInsert:
            listener->onAdded(row.id().constData(), delivered);
            break;
        case UpdateChange:
            listener->onChanged(row.id().constData(), delivered);
            break;
        case UpdateDelete:
            listener->onDeleted(row.id().constData(), delivered);
            break;
        case UpdateUnknown:
            break;
        }
        listener->release();
    }
    return true;
}

QVector<RowData> Table::rows() const
{
    QMutexLocker lock(&m_mutex);
    return m_rows;
}

bool Table::contains(const QByteArray &id) const
{
    QMutexLocker lock(&m_mutex);
    return indexOf(id) >= 0;
}

RowData Table::row(const QByteArray &id) const
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(id);
    return index < 0 ? RowData() : m_rows[index];
}

void Table::clear()
{
    QMutexLocker lock(&m_mutex);
    m_rows.clear();
}

int Table::listenerCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_listeners.size();
}

TableManager::TableManager()
{
    for (int type = 0; type < O2GTableCount; ++type)
        m_tables.append(O2G2Ptr<Table>(new Table(static_cast<O2GTableType>(type))));
}

IO2GTable *TableManager::getTable(O2GTableType type)
{
    Table *found = table(type);
    if (found)
        found->addRef();
    return found;
}

Table *TableManager::table(O2GTableType type) const
{
    return type >= 0 && type < m_tables.size() ? m_tables[type].get() : nullptr;
}

} // namespace o2gstandin
