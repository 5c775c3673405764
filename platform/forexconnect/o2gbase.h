#pragma once

// The broker library's object model: every object it hands out counts references, and the
// caller holds each one in an O2G2Ptr that releases it once. Objects the program gives to the
// library (its listeners) count references the same way, thread-safely from 1, because the
// library adds and releases them on its own threads.

#include <atomic>
#include <utility>

class IAddRef
{
public:
    virtual long addRef() = 0;
    virtual long release() = 0;

protected:
    virtual ~IAddRef() = default;
};

// Holds one reference. Constructing from a raw pointer adopts the reference the library call
// returned (every getter that returns an object returns it with one reference for the caller);
// a copy adds one; destruction and reset() release one. Queued calls that carry library objects
// across threads (session client, response manager, table mirror, live prices, price history)
// register O2G2Ptr<T> as a meta-type so the object lives until the call has run.
template <class T>
class O2G2Ptr
{
public:
    O2G2Ptr() = default;
    O2G2Ptr(T *adopted) : m_object(adopted) {}
    O2G2Ptr(const O2G2Ptr &other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->addRef();
    }
    O2G2Ptr(O2G2Ptr &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~O2G2Ptr()
    {
        if (m_object)
            m_object->release();
    }
    O2G2Ptr &operator=(const O2G2Ptr &other)
    {
        O2G2Ptr copy(other);
        std::swap(m_object, copy.m_object);
        return *this;
    }
    O2G2Ptr &operator=(O2G2Ptr &&other) noexcept
    {
        O2G2Ptr moved(std::move(other));
        std::swap(m_object, moved.m_object);
        return *this;
    }
    O2G2Ptr &operator=(T *adopted)
    {
        O2G2Ptr held(adopted);
        std::swap(m_object, held.m_object);
        return *this;
    }

    // Holds the object with a reference of its own (for a pointer the caller does not own).
    static O2G2Ptr shared(T *object)
    {
        if (object)
            object->addRef();
        return O2G2Ptr(object);
    }

    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    operator T *() const { return m_object; }
    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Gives the reference up to the caller.
    T *detach() { return std::exchange(m_object, nullptr); }
    void reset() { O2G2Ptr().swap(*this); }
    void swap(O2G2Ptr &other) noexcept { std::swap(m_object, other.m_object); }

private:
    T *m_object = nullptr;
};

// The thread-safe count the program's listeners use: starts at 1 for their creator and deletes
// the object when it falls to 0.
template <class Interface>
class TO2GThreadSafeAddRef : public Interface
{
public:
    long addRef() override { return ++m_references; }
    long release() override
    {
        const long left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ~TO2GThreadSafeAddRef() override = default;

private:
    std::atomic<long> m_references{1};
};

// Table identifiers.
enum O2GTableType {
    TableUnknown = -1,
    OffersTable = 0,
    AccountsTable = 1,
    OrdersTable = 2,
    TradesTable = 3,
    ClosedTradesTable = 4,
    MessagesTable = 5,
    SummaryTable = 6
};
constexpr int O2GTableCount = 7;

// What happened to a row of a table.
enum O2GTableUpdateType { UpdateUnknown = -1, UpdateInsert = 0, UpdateChange = 1, UpdateDelete = 2 };

enum O2GTableManagerStatus { TablesLoading = 0, TablesLoaded = 1, TablesLoadFailed = 2 };

enum O2GTableManagerMode { NoTableManager = 0, UseTableManager = 1 };

enum O2GTableStatus { TableInitial = 0, TableRefreshing = 1, TableRefreshed = 2, TableFailed = 3 };

// Answer kinds: 1 a market-data snapshot, 2 table updates pushed by the broker, 3 a table
// refresh, 8 the answer to a command (orders, subscriptions, margin requirements).
enum O2GResponseType {
    ResponseUnknown = -1,
    ResponseMarketDataSnapshot = 1,
    ResponseTablesUpdates = 2,
    ResponseTableRefresh = 3,
    ResponseCommand = 8
};

// How a snapshot bar opens: 0 at the previous bar's close, 1 at its first tick.
enum O2GCandleOpenPriceMode { CandleOpenPreviousClose = 0, CandleOpenFirstTick = 1 };
