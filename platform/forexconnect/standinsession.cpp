/*
 * Carries calls from the program's threads to a broker backend on one worker thread, and the
 * backend's answers back to listeners. Public calls copy their arguments and queue a task;
 * dispatch sorts requests by kind and answers them from the session's tables or through the
 * backend, and complete, fail or applyUpdates then tells the listeners. Settings, login rules and
 * request factory objects hold the session and ask it for current values. One mutex guards
 * listeners and most settings, while status, server time and unit size are atomics. No callback
 * runs with that mutex held, so a listener may call the session again.
 */
#include "platform/forexconnect/standinsession.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstring>

#include "platform/forexconnect/demobroker.h"

namespace o2gstandin {

namespace {

// Guards the process-wide factory and application ID below, since they may be set on one thread
// while another creates a session.
QMutex g_factoryMutex;
BackendFactory g_backendFactory;
QByteArray g_applicationId;

// Turns a null C string into an empty one, so that callers can build byte arrays and strings
// without a check of their own.
const char *text(const char *value)
{
    return value ? value : "";
}

// The returned pointers lead into this object's own descriptor, so they hold only as long as the
// object does; text needed for longer has to be copied.
class Descriptor : public RefCounted<IO2GSessionDescriptor>
{
public:
    explicit Descriptor(TradingSessionDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}
    const char *getID() override { return m_descriptor.id.constData(); }
    const char *getName() override { return m_descriptor.name.constData(); }
    const char *getDescription() override { return m_descriptor.description.constData(); }
    bool requiresPin() override { return m_descriptor.requiresPin; }

private:
    TradingSessionDescriptor m_descriptor;
};

// Works on its own copy of the list: sessions the backend sets later do not change a collection
// already handed out.
class DescriptorCollection : public RefCounted<IO2GSessionDescriptorCollection>
{
public:
    explicit DescriptorCollection(QVector<TradingSessionDescriptor> descriptors)
        : m_descriptors(std::move(descriptors))
    {
    }
    int size() override { return m_descriptors.size(); }
    IO2GSessionDescriptor *get(int index) override
    {
        // Each call makes a new object. With two descriptors, indexes 0 and 1 give one, while -1
        // and 2 give null.
        return index >= 0 && index < m_descriptors.size() ? new Descriptor(m_descriptors[index]) : nullptr;
    }

private:
    QVector<TradingSessionDescriptor> m_descriptors;
};

// Asks the session at every call instead of keeping figures, so limits changed after this object
// was made show at once. The instrument matters only for market status and margin; quantities and
// unit size ignore both instrument and account.
class TradingSettings : public RefCounted<IO2GTradingSettingsProvider>
{
public:
    explicit TradingSettings(StandInSession *session) : m_session(O2G2Ptr<IO2GSession>::shared(session)) {}
    int getMarketStatus(const char *instrument) override { return owner()->marketStatus(QByteArray(text(instrument))); }
    int getBaseUnitSize(const char *, IO2GAccountRow *) override { return owner()->baseUnitSize(); }
    int getMinQuantity(const char *, IO2GAccountRow *) override { return owner()->tradingLimits().minQuantity; }
    int getMaxQuantity(const char *, IO2GAccountRow *) override { return owner()->tradingLimits().maxQuantity; }
    double getMarginRequirement(const char *instrument, IO2GAccountRow *) override
    {
        return owner()->marginRequirement(QByteArray(text(instrument)));
    }
    int getMinTrailingStep() override { return owner()->tradingLimits().minTrailingStep; }
    int getMaxTrailingStep() override { return owner()->tradingLimits().maxTrailingStep; }

private:
    // The static cast holds because the constructor accepts nothing but a StandInSession.
    StandInSession *owner() const { return static_cast<StandInSession *>(m_session.get()); }
    O2G2Ptr<IO2GSession> m_session;
};

class LoginRules : public RefCounted<IO2GLoginRules>
{
public:
    explicit LoginRules(StandInSession *session) : m_session(O2G2Ptr<IO2GSession>::shared(session)) {}

    bool isTableLoadedByDefault(O2GTableType table) override
    {
        // The connection is part of the answer because setStatus empties the tables on a
        // disconnect; without the check a caller offline would be promised rows and get none.
        return (table == OffersTable || table == AccountsTable) && owner()->isConnected();
    }
    // Null means that the table has to be fetched with a refresh request. Otherwise the rows are
    // those at the time of the call, and the response carries no request ID because no request was
    // sent.
    IO2GResponse *getTableRefreshResponse(O2GTableType table) override
    {
        if (!isTableLoadedByDefault(table))
            return nullptr;
        ResponseData data;
        data.type = ResponseTableRefresh;
        data.rows = owner()->tables()->table(table)->rows();
        return new Response(std::move(data));
    }
    IO2GResponse *getSystemPropertiesResponse() override
    {
        if (!owner()->isConnected())
            return nullptr;
        ResponseData data;
        data.type = ResponseCommand;
        data.properties = owner()->systemProperties();
        return new Response(std::move(data));
    }
    IO2GTradingSettingsProvider *getTradingSettingsProvider() override { return new TradingSettings(owner()); }

private:
    StandInSession *owner() const { return static_cast<StandInSession *>(m_session.get()); }
    O2G2Ptr<IO2GSession> m_session;
};

// Builds requests without sending them; nothing reaches the backend before sendRequest. A refused
// request comes back as null with the reason in m_lastError, which belongs to this one factory
// object, so the reason must be read from the same object that refused.
class RequestFactory : public RefCounted<IO2GRequestFactory>
{
public:
    explicit RequestFactory(StandInSession *session) : m_session(O2G2Ptr<IO2GSession>::shared(session)) {}

    IO2GValueMap *createValueMap() override { return new ValueMap(); }

    IO2GRequest *createOrderRequest(IO2GValueMap *valueMap) override
    {
        // The cast yields null both for a null pointer and for a value map of another
        // implementation, so one check covers the two.
        auto *ours = dynamic_cast<ValueMap *>(valueMap);
        if (!ours) {
            m_lastError = "No value map";
            return nullptr;
        }
        // Read from the session at each call, so a refusal set after the factory was made still
        // counts. It comes before the check of the contents and therefore also decides the error
        // text for an empty map.
        const QByteArray refusal = owner()->requestRefusal();
        if (!refusal.isEmpty()) {
            m_lastError = refusal;
            return nullptr;
        }
        // Values and children are counted apart: a map with 0 values and 1 child passes, and only
        // one with neither is refused.
        if (ours->size() == 0 && ours->childCount() == 0) {
            m_lastError = "The request has no parameters";
            return nullptr;
        }
        m_lastError.clear();
        return new Request(RequestKind::Command, O2G2Ptr<ValueMap>::shared(ours));
    }

    // Points into m_lastError, which the next create call may change; copy the text before making
    // another request.
    const char *getLastError() override { return m_lastError.constData(); }

    IO2GTimeframeCollection *getTimeFrameCollection() override { return makeTimeframeCollection(owner()->timeframes()); }

    // Sets the instrument, timeframe and row limit only. The period comes from
    // fillMarketDataSnapshotRequestTime, which has to be called before the request is sent, as the
    // backend reads both together.
    IO2GRequest *createMarketDataSnapshotRequestInstrument(const char *instrument, IO2GTimeframe *timeframe,
                                                           int maxRows) override
    {
        if (!timeframe || !instrument || !*instrument) {
            m_lastError = "Instrument and timeframe are required";
            return nullptr;
        }
        m_lastError.clear();
        auto *request = new Request(RequestKind::Snapshot, O2G2Ptr<ValueMap>());
        request->snapshot.instrument = instrument;
        request->snapshot.timeframe = timeframe->getID();
        request->snapshot.maxRows = maxRows;
        return request;
    }

    void fillMarketDataSnapshotRequestTime(IO2GRequest *request, double from, double to, bool includeWeekends,
                                           O2GCandleOpenPriceMode openPriceMode) override
    {
        // A null request, a foreign one or one of another kind is left untouched, and no error is
        // recorded.
        auto *ours = dynamic_cast<Request *>(request);
        if (!ours || ours->kind() != RequestKind::Snapshot)
            return;
        ours->snapshot.from = from;
        ours->snapshot.to = to;
        ours->snapshot.includeWeekends = includeWeekends;
        ours->snapshot.openPriceMode = openPriceMode;
    }

    IO2GRequest *createRefreshTableRequest(O2GTableType table) override
    {
        // The range has to be settled here, because dispatch uses the table it looks up for this
        // value without checking it again.
        if (table < 0 || table >= O2GTableCount) {
            m_lastError = "Unknown table";
            return nullptr;
        }
        auto *request = new Request(RequestKind::Refresh, O2G2Ptr<ValueMap>());
        request->refreshTable = table;
        return request;
    }

private:
    StandInSession *owner() const { return static_cast<StandInSession *>(m_session.get()); }
    O2G2Ptr<IO2GSession> m_session;
    QByteArray m_lastError;
};

} // namespace

// Does nothing by default, so a backend that offers no choice of trading session need not override
// it.
void Backend::chooseTradingSession(const QByteArray &, const QByteArray &) {}

// Takes effect with the next createSession; sessions that exist keep the backend they were made
// with.
void setBackendFactory(BackendFactory factory)
{
    QMutexLocker lock(&g_factoryMutex);
    g_backendFactory = std::move(factory);
}

StandInSession::StandInSession(std::unique_ptr<Backend> backend)
    : m_backend(std::move(backend)), m_tables(new TableManager())
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("broker library"));
    // This object decides where tasks run: a queued call aimed at it is executed by the thread it
    // belongs to, so it is moved there before anything is posted.
    m_context = new QObject();
    m_context->moveToThread(m_thread);
    m_thread->start();
    // Attached before the start task is queued, so that session() is already set when start runs.
    // Tasks keep their order, so start also comes before a login made right after construction.
    m_backend->attach(this);
    post([this] { m_backend->start(); });
}

// The blocking call waits behind tasks already queued, then stops and destroys the backend on the
// thread where its timers belong. Made on the library thread itself, it would wait forever.
// Listeners are released only after the thread has ended, when no callback can be running any
// more.
StandInSession::~StandInSession()
{
    // Never on the library thread (see release): the thread is stopped and joined here.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_backend->stop();
            m_backend.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Tasks still queued for the thread are dropped with its context object.
    delete m_context;
    delete m_thread;
    for (IO2GSessionStatus *listener : qAsConst(m_statusListeners))
        listener->release();
    for (IO2GResponseListener *listener : qAsConst(m_responseListeners))
        listener->release();
    if (m_tableManagerListener)
        m_tableManagerListener->release();
}

long StandInSession::release()
{
    if (!isLibraryThread())
        return RefCounted<IO2GSession>::release();
    // A listener holding the session may let go of it inside a status change the backend is
    // still playing; were it the last reference, the backend would be destroyed while its call
    // is on the stack. The reference is given back on the thread that made the session (the
    // thread object lives there) once that thread's event loop turns, and the destructor then
    // stops and joins the library thread as always.
    QMetaObject::invokeMethod(
        m_thread, [this] { RefCounted<IO2GSession>::release(); }, Qt::QueuedConnection);
    // Still held until then.
    return 1;
}

bool StandInSession::isLibraryThread() const
{
    return QThread::currentThread() == m_thread;
}

// Queues the task even when called on the library thread, so it never runs inside its caller, and
// tasks run in the order they were posted.
void StandInSession::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

// The timer has to be started on the library thread, so a call from elsewhere hops there first.
// Its delay then counts from the moment that thread takes up the task, not from this call.
void StandInSession::postDelayed(int ms, std::function<void()> task)
{
    if (isLibraryThread()) {
        QTimer::singleShot(ms, m_context, std::move(task));
        return;
    }
    post([this, ms, task = std::move(task)]() mutable { QTimer::singleShot(ms, m_context, std::move(task)); });
}

void StandInSession::login(const char *user, const char *password, const char *url, const char *connection)
{
    // The texts are copied before the call returns, because the caller's buffers may be gone by
    // the time the task runs.
    const QByteArray userText(text(user));
    const QByteArray passwordText(text(password));
    const QByteArray urlText(text(url));
    const QByteArray connectionText(text(connection));
    post([this, userText, passwordText, urlText, connectionText] {
        m_backend->login(userText, passwordText, urlText, connectionText);
    });
}

void StandInSession::logout()
{
    post([this] { m_backend->logout(); });
}

IO2GSessionStatus::O2GSessionStatus StandInSession::getSessionStatus()
{
    return static_cast<IO2GSessionStatus::O2GSessionStatus>(m_status.load());
}

bool StandInSession::isConnected() const
{
    // Loaded once, so both comparisons see the same value even if the status changes in between. A
    // session that still needs a new password counts as connected.
    const int status = m_status.load();
    return status == IO2GSessionStatus::Connected || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword;
}

void StandInSession::subscribeSessionStatus(IO2GSessionStatus *listener)
{
    if (!listener)
        return;
    QMutexLocker lock(&m_mutex);
    // The session holds one reference per subscription and does not look for duplicates: a
    // listener subscribed twice is called twice for each change and needs two unsubscribes.
    listener->addRef();
    m_statusListeners.append(listener);
}

void StandInSession::unsubscribeSessionStatus(IO2GSessionStatus *listener)
{
    QMutexLocker lock(&m_mutex);
    // Only a listener that was found is released, so a call for an unknown one leaves its count
    // alone.
    if (m_statusListeners.removeOne(listener))
        listener->release();
}

void StandInSession::subscribeResponse(IO2GResponseListener *listener)
{
    if (!listener)
        return;
    QMutexLocker lock(&m_mutex);
    listener->addRef();
    m_responseListeners.append(listener);
}

void StandInSession::unsubscribeResponse(IO2GResponseListener *listener)
{
    QMutexLocker lock(&m_mutex);
    if (m_responseListeners.removeOne(listener))
        listener->release();
}

IO2GSessionDescriptorCollection *StandInSession::getTradingSessionDescriptors()
{
    QMutexLocker lock(&m_mutex);
    return new DescriptorCollection(m_tradingSessions);
}

void StandInSession::setTradingSession(const char *sessionID, const char *pin)
{
    const QByteArray id(text(sessionID));
    const QByteArray pinText(text(pin));
    post([this, id, pinText] { m_backend->chooseTradingSession(id, pinText); });
}

void StandInSession::useTableManager(O2GTableManagerMode mode, IO2GTableManagerListener *listener)
{
    QMutexLocker lock(&m_mutex);
    // The new listener gains its reference before the old one loses its own; in the other order,
    // passing the same listener again could destroy it in between. A null listener is allowed and
    // just ends the callbacks.
    if (listener)
        listener->addRef();
    if (m_tableManagerListener)
        m_tableManagerListener->release();
    m_tableManagerListener = listener;
    m_tableManagerOn = mode == UseTableManager;
}

IO2GTableManager *StandInSession::getTableManager()
{
    // Null until useTableManager has switched the manager on, although the tables themselves exist
    // from construction.
    QMutexLocker lock(&m_mutex);
    return m_tableManagerOn ? shared(m_tables) : nullptr;
}

IO2GLoginRules *StandInSession::getLoginRules()
{
    return new LoginRules(this);
}

IO2GRequestFactory *StandInSession::getRequestFactory()
{
    // A factory is given out only while connected, but it may outlive the connection; dispatch
    // therefore checks the status again.
    return isConnected() ? new RequestFactory(this) : nullptr;
}

IO2GResponseReaderFactory *StandInSession::getResponseReaderFactory()
{
    return new ReaderFactory();
}

void StandInSession::sendRequest(IO2GRequest *request)
{
    auto *ours = dynamic_cast<Request *>(request);
    if (!ours)
        return;
    // The task keeps hold of the request, so the caller may let go of it as soon as this returns.
    O2G2Ptr<Request> held = O2G2Ptr<Request>::shared(ours);
    post([this, held] { dispatch(held); });
}

// Runs on the library thread. Refresh and snapshot requests are answered before it returns; a
// command is left to the backend, which may answer later.
void StandInSession::dispatch(const O2G2Ptr<Request> &request)
{
    // Tested when the task runs, not when it was sent: a request queued just before a disconnect
    // ends here with an error instead of reaching the backend.
    if (!isConnected()) {
        fail(request->id(), "The session is not connected");
        return;
    }
    switch (request->kind()) {
    case RequestKind::Command:
        m_backend->command(request);
        return;
    case RequestKind::Refresh: {
        ResponseData data;
        data.type = ResponseTableRefresh;
        data.rows = m_tables->table(request->refreshTable)->rows();
        complete(request->id(), std::move(data));
        return;
    }
    case RequestKind::Snapshot: {
        ResponseData data;
        data.type = ResponseMarketDataSnapshot;
        // The timeframe "t1" holds ticks; any other, such as "m1", is marked as bars.
        data.isBar = request->snapshot.timeframe != "t1";
        QByteArray error;
        // The backend fills the bars or the error text, and its result decides which of complete
        // and fail is called, never both.
        if (!m_backend->history(request->snapshot, &data.bars, &error)) {
            fail(request->id(), error);
            return;
        }
        complete(request->id(), std::move(data));
        return;
    }
    }
}

double StandInSession::getServerTime()
{
    // The last time the backend set stays stored after a disconnect, but callers get 0 until the
    // session is connected again.
    return isConnected() ? m_serverTime.load() : 0.0;
}

// Meant to be called twice: with a null buffer it returns the size needed, then with a buffer of
// that size it writes the address. It returns 0 and writes nothing when the account or the address
// is missing or the buffer is too small.
int StandInSession::getReportURL(char *buffer, int size, IO2GAccountRow *account, double from, double to,
                                 const char *format, const char *reportType, const char *language, long)
{
    QByteArray url;
    {
        // The lock covers only the copy, so the account row is read and the text is built without
        // holding up other threads.
        QMutexLocker lock(&m_mutex);
        url = m_reportUrl;
    }
    if (!account || url.isEmpty())
        return 0;
    // The address names the account, the period (OLE dates, 0 for an open end), the file
    // format, the report and its language, as the broker's own statement addresses do.
    url += url.contains('?') ? '&' : '?';
    url += "account=" + QUrl::toPercentEncoding(QString::fromLatin1(text(account->getAccountID())));
    // Fixed notation avoids an exponent in the address. The dates count days, so eight decimals
    // resolve to just under a millisecond.
    url += "&from=" + QByteArray::number(from, 'f', 8) + "&till=" + QByteArray::number(to, 'f', 8);
    url += "&format=" + QUrl::toPercentEncoding(QString::fromLatin1(text(format)));
    url += "&report=" + QUrl::toPercentEncoding(QString::fromLatin1(text(reportType)));
    url += "&lang=" + QUrl::toPercentEncoding(QString::fromLatin1(text(language)));
    // The size includes the closing zero byte: an address of 200 characters needs 201, a buffer of
    // 200 is refused, and the copy below takes the zero along.
    const int needed = url.size() + 1;
    if (!buffer)
        return needed;
    if (size < needed)
        return 0;
    std::memcpy(buffer, url.constData(), static_cast<size_t>(needed));
    return needed;
}

// Copies the list under the lock and adds a reference to each listener, so that the callbacks can
// run unlocked. A listener that unsubscribes during the round stays alive until its turn is over;
// every caller must release each entry once.
template <class Listener>
QVector<Listener *> StandInSession::snapshotOf(const QVector<Listener *> &listeners)
{
    QMutexLocker lock(&m_mutex);
    for (Listener *listener : listeners)
        listener->addRef();
    return listeners;
}

void StandInSession::setStatus(IO2GSessionStatus::O2GSessionStatus status)
{
    // Stored before anything else, so a listener that asks for the status inside its callback gets
    // the new one, and other threads see the session as offline before its tables are emptied.
    m_status = status;
    if (status == IO2GSessionStatus::Disconnected) {
        m_tables->setStatus(TablesLoading);
        for (int type = 0; type < O2GTableCount; ++type)
            m_tables->table(static_cast<O2GTableType>(type))->clear();
    }
    // Listeners hear of a disconnect only after the tables have been cleared, so they find no rows
    // of the old connection.
    for (IO2GSessionStatus *listener : snapshotOf(m_statusListeners)) {
        listener->onSessionStatusChanged(status);
        listener->release();
    }
}

// Reports the error only and leaves the status as it is; a backend that wants a status change as
// well has to call setStatus.
void StandInSession::failLogin(const QByteArray &error)
{
    for (IO2GSessionStatus *listener : snapshotOf(m_statusListeners)) {
        listener->onLoginFailed(error.constData());
        listener->release();
    }
}

void StandInSession::announceTables(O2GTableManagerStatus status)
{
    // Set before the checks below, so the manager's status is right even when there is no listener
    // to tell.
    m_tables->setStatus(status);
    IO2GTableManagerListener *listener = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_tableManagerOn || !m_tableManagerListener)
            return;
        // The extra reference keeps the listener alive if useTableManager replaces it during the
        // callback. The lock ends first, because QMutex is not recursive and a callback that asked
        // for the table manager would block itself.
        listener = m_tableManagerListener;
        listener->addRef();
    }
    listener->onStatusChanged(status, m_tables.get());
    listener->release();
}

void StandInSession::applyUpdates(const QVector<TableUpdate> &updates)
{
    ResponseData data;
    data.type = ResponseTablesUpdates;
    for (const TableUpdate &update : updates) {
        Table *table = m_tables->table(update.table);
        // Only changes that the table accepted are passed on. Of three updates with one rejected,
        // listeners get a single response holding the other two, in their original order.
        if (table && table->apply(update.kind, update.row))
            data.updates.append(update);
    }
    // When nothing changed, no empty response is sent.
    if (data.updates.isEmpty())
        return;
    O2G2Ptr<IO2GResponse> response(new Response(std::move(data)));
    for (IO2GResponseListener *listener : snapshotOf(m_responseListeners)) {
        listener->onTablesUpdates(response);
        listener->release();
    }
}

// The ID given here replaces whatever the data carried. The answer goes to every response
// listener, not just the one behind the request, so listeners tell answers apart by the ID.
void StandInSession::complete(const QByteArray &requestId, ResponseData data)
{
    data.requestId = requestId;
    O2G2Ptr<IO2GResponse> response(new Response(std::move(data)));
    for (IO2GResponseListener *listener : snapshotOf(m_responseListeners)) {
        listener->onRequestCompleted(requestId.constData(), response);
        listener->release();
    }
}

// Like complete, this reaches all response listeners. The text pointers belong to the arguments
// and hold only for the length of the callback.
void StandInSession::fail(const QByteArray &requestId, const QByteArray &error)
{
    for (IO2GResponseListener *listener : snapshotOf(m_responseListeners)) {
        listener->onRequestFailed(requestId.constData(), error.constData());
        listener->release();
    }
}

void StandInSession::setSystemProperties(const QMap<QByteArray, QByteArray> &properties)
{
    QMutexLocker lock(&m_mutex);
    m_systemProperties = properties;
}

// Returns a copy made under the lock, so the caller can go through it while the backend sets new
// properties.
QMap<QByteArray, QByteArray> StandInSession::systemProperties() const
{
    QMutexLocker lock(&m_mutex);
    return m_systemProperties;
}

void StandInSession::setTradingSessions(const QVector<TradingSessionDescriptor> &sessions)
{
    QMutexLocker lock(&m_mutex);
    m_tradingSessions = sessions;
}

void StandInSession::setMarketStatus(const QByteArray &instrument, int status)
{
    QMutexLocker lock(&m_mutex);
    m_marketStatus.insert(instrument, status);
}

int StandInSession::marketStatus(const QByteArray &instrument) const
{
    QMutexLocker lock(&m_mutex);
    // An instrument whose status was never set reports 1.
    return m_marketStatus.value(instrument, 1);
}

void StandInSession::setReportUrl(const QByteArray &url)
{
    QMutexLocker lock(&m_mutex);
    m_reportUrl = url;
}

void StandInSession::setTradingLimits(const TradingLimits &limits)
{
    QMutexLocker lock(&m_mutex);
    m_tradingLimits = limits;
}

TradingLimits StandInSession::tradingLimits() const
{
    QMutexLocker lock(&m_mutex);
    return m_tradingLimits;
}

void StandInSession::setMarginRequirements(const QMap<QByteArray, double> &byInstrument)
{
    QMutexLocker lock(&m_mutex);
    m_marginRequirements = byInstrument;
}

double StandInSession::marginRequirement(const QByteArray &instrument) const
{
    QMutexLocker lock(&m_mutex);
    // The session-wide figure is the fallback. With 12.5 set for "EUR/USD" and the default limits,
    // "EUR/USD" gives 12.5 and "USD/JPY" gives 20.0. Both are read under one lock, so they belong
    // to the same moment.
    return m_marginRequirements.value(instrument, m_tradingLimits.marginRequirement);
}

// An empty text lifts the refusal, since createOrderRequest tests for emptiness. Requests already
// created are not affected.
void StandInSession::setRequestRefusal(const QByteArray &error)
{
    QMutexLocker lock(&m_mutex);
    m_requestRefusal = error;
}

QByteArray StandInSession::requestRefusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_requestRefusal;
}

void StandInSession::setQueryDepth(const QByteArray &timeframe, int rows)
{
    QMutexLocker lock(&m_mutex);
    m_queryDepths.insert(timeframe, rows);
}

QVector<QPair<QByteArray, int>> StandInSession::timeframes() const
{
    QVector<QPair<QByteArray, int>> timeframes = standardTimeframes();
    QMutexLocker lock(&m_mutex);
    // The standard list fixes which timeframes exist and their order; the stored depths only
    // replace its row counts. A depth of 500 set for "t1" is reported if the list has "t1", while
    // one for a name outside the list has no effect.
    for (auto &timeframe : timeframes)
        timeframe.second = m_queryDepths.value(timeframe.first, timeframe.second);
    return timeframes;
}

} // namespace o2gstandin

IO2GSession *CO2GTransport::createSession()
{
    std::unique_ptr<o2gstandin::Backend> backend;
    {
        QMutexLocker lock(&o2gstandin::g_factoryMutex);
        // The factory runs with the lock held, so it must not call setBackendFactory, which would
        // wait for the same mutex forever.
        if (o2gstandin::g_backendFactory)
            backend = o2gstandin::g_backendFactory();
    }
    // Covers both a factory that was never set and one that returned null, so a session is never
    // built without a backend.
    if (!backend)
        backend = std::make_unique<o2gstandin::DemoBroker>();
    return new o2gstandin::StandInSession(std::move(backend));
}

void CO2GTransport::setApplicationID(const char *applicationID)
{
    QMutexLocker lock(&o2gstandin::g_factoryMutex);
    o2gstandin::g_applicationId = QByteArray(o2gstandin::text(applicationID));
}

void CO2GTransport::setProxy(const char *, int, const char *, const char *)
{
    // The demo broker is in the process; there is nothing to reach through a proxy.
}
