// The price history companion library over the stand-in session: requests are answered on the
// session's library thread from the same backend that answers snapshot requests, and the quote
// store remembers, per instrument and timeframe, up to when it has served bars.

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimeZone>

#include <memory>

#include "platform/forexconnect/pricehistorymgr.h"
#include "platform/forexconnect/standinobjects.h"
#include "platform/forexconnect/standinsession.h"

namespace pricehistorymgr {

namespace {

using o2gstandin::RefCounted;
using o2gstandin::SnapshotBar;
using o2gstandin::SnapshotParameters;
using o2gstandin::StandInSession;

class Error : public RefCounted<IError>
{
public:
    Error(QByteArray message, int code) : m_message(std::move(message)), m_code(code) {}
    const char *getMessage() override { return m_message.constData(); }
    int getCode() override { return m_code; }

private:
    QByteArray m_message;
    int m_code;
};

void setError(IError **error, const QByteArray &message, int code)
{
    // A caller that passes no error slot gets just the null or false result, and no object is
    // created. Otherwise the slot receives a new object, which the caller has to release.
    if (error)
        *error = new Error(message, code);
}

class CommunicatorRequest : public RefCounted<IPriceHistoryCommunicatorRequest>
{
public:
    explicit CommunicatorRequest(SnapshotParameters parameters) : parameters(std::move(parameters)) {}
    const char *getInstrument() override { return parameters.instrument.constData(); }
    const char *getTimeframeID() override { return parameters.timeframe.constData(); }

    SnapshotParameters parameters;
    // Set by cancelRequest on the caller's thread and read on the library thread, hence atomic.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> sent{false};
};

class CommunicatorResponse : public RefCounted<IPriceHistoryCommunicatorResponse>
{
public:
    CommunicatorResponse(QVector<SnapshotBar> bars, bool isBar) : bars(std::move(bars)), isBar(isBar) {}
    QVector<SnapshotBar> bars;
    bool isBar;
};

class TimeframeFactory : public RefCounted<ITimeframeFactory>
{
public:
    IO2GTimeframe *create(const char *code, IError **error) override
    {
        // The form alone is checked, not whether the backend serves the timeframe. Case matters:
        // "m15" and "H1" pass, while "h1", "t5" and "m1000" are refused.
        static const QRegularExpression form(QStringLiteral("^(t1|[smHDWMQY][0-9]{1,3})$"));
        const QString text = QString::fromLatin1(code ? code : "");
        if (!form.match(text).hasMatch()) {
            setError(error, "Unknown timeframe " + text.toLatin1(), 2);
            return nullptr;
        }
        return new o2gstandin::Timeframe(text.toLatin1(), 0);
    }
};

// Moves a UTC OLE date to New York wall-clock time, following daylight saving. For example
// 45306.5, noon UTC on 15 January 2024, becomes 07:00, about 45306.2917; noon UTC in July would
// become 08:00.
double newYorkWallOle(double utcOle)
{
    const qint64 utcMs = o2gstandin::utcMsFromOle(utcOle);
    // 0 is how utcMsFromOle reports a date it cannot read; it is passed on as 0 rather than
    // shifted into a time in 1969.
    if (utcMs == 0)
        return 0.0;
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC)
                               .toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")));
    return o2gstandin::oleFromWallClock(wall);
}

// What the quote store knows: instrument -> timeframe -> New York OLE date of the newest bar.
struct Store
{
    QMutex mutex;
    QMap<QByteArray, QMap<QByteArray, double>> dates;
};

// A copy of one instrument's dates made at the time of find, so it needs no lock and does not
// follow later answers. A timeframe with no stored date gives 0.
class StoredInstrument : public RefCounted<IQuotesStorageInstrument>
{
public:
    StoredInstrument(QByteArray name, QMap<QByteArray, double> dates) : m_name(std::move(name)), m_dates(std::move(dates)) {}
    const char *getName() override { return m_name.constData(); }
    double getDate(const char *timeframe) override { return m_dates.value(QByteArray(timeframe ? timeframe : "")); }

private:
    QByteArray m_name;
    QMap<QByteArray, double> m_dates;
};

// A live view, unlike the instruments it hands out: size and find read the shared store under its
// mutex, so they see what later answers add. The shared pointer keeps the store usable after the
// communicator is gone.
class StoredInstruments : public RefCounted<IQuotesStorageInstruments>
{
public:
    explicit StoredInstruments(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
    int size() override
    {
        QMutexLocker lock(&m_store->mutex);
        return m_store->dates.size();
    }
    IQuotesStorageInstrument *find(const char *name) override
    {
        QMutexLocker lock(&m_store->mutex);
        const QByteArray key(name ? name : "");
        if (!m_store->dates.contains(key))
            return nullptr;
        return new StoredInstrument(key, m_store->dates.value(key));
    }

private:
    std::shared_ptr<Store> m_store;
};

class QuotesStorage : public RefCounted<IQuotesStorage>
{
public:
    explicit QuotesStorage(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
    IQuotesStorageInstruments *getInstruments(int) override { return new StoredInstruments(m_store); }

private:
    std::shared_ptr<Store> m_store;
};

class Communicator;

// Listeners of the communicator, shared with the session status listener, which may still be
// called on the library thread while the communicator goes away.
struct Listeners
{
    QMutex mutex;
    bool alive = true;
    QVector<IPriceHistoryCommunicatorListener *> requests;
    QVector<IPriceHistoryCommunicatorStatusListener *> statuses;

    // Copies a list for calling outside the lock, so that a callback may add or remove listeners
    // without blocking on this mutex. Each listener gets an extra reference, which the caller must
    // release after its call; this keeps it alive if it is removed meanwhile. The list comes in by
    // reference so that it is first read under the lock.
    template <class Listener>
    QVector<Listener *> take(const QVector<Listener *> &list)
    {
        QMutexLocker lock(&mutex);
        if (!alive)
            return {};
        for (Listener *listener : list)
            listener->addRef();
        return list;
    }
};

// Reduces session statuses to ready or not ready and tells the status listeners only when that
// changes. Going from Connected to ConnectedWithNeedToChangePassword therefore reports nothing. It
// holds the shared listeners and not the communicator, so a late call finds alive false and
// reaches nobody.
class StatusForwarder : public TO2GThreadSafeAddRef<IO2GSessionStatus>
{
public:
    explicit StatusForwarder(std::shared_ptr<Listeners> listeners) : m_listeners(std::move(listeners)) {}
    void onSessionStatusChanged(O2GSessionStatus status) override
    {
        const bool ready = status == Connected || status == ConnectedWithNeedToChangePassword;
        if (ready == m_ready)
            return;
        m_ready = ready;
        for (IPriceHistoryCommunicatorStatusListener *listener : m_listeners->take(m_listeners->statuses)) {
            listener->onCommunicatorStatusChanged(ready);
            listener->release();
        }
    }
    void onLoginFailed(const char *) override {}

private:
    std::shared_ptr<Listeners> m_listeners;
    bool m_ready = false;
};

class Communicator : public RefCounted<IPriceHistoryCommunicator>
{
public:
    explicit Communicator(StandInSession *session)
        : m_session(O2G2Ptr<IO2GSession>::shared(session)), m_listeners(std::make_shared<Listeners>()),
          m_store(std::make_shared<Store>()), m_forwarder(new StatusForwarder(m_listeners))
    {
        session->subscribeSessionStatus(m_forwarder);
    }

    ~Communicator() override
    {
        // Unsubscribing comes first, then the communicator's own reference goes. A status call
        // already under way still has the listener lists through the forwarder's shared pointer.
        m_session->unsubscribeSessionStatus(m_forwarder);
        m_forwarder->release();
        QMutexLocker lock(&m_listeners->mutex);
        m_listeners->alive = false;
        for (auto *listener : qAsConst(m_listeners->requests))
            listener->release();
        for (auto *listener : qAsConst(m_listeners->statuses))
            listener->release();
        m_listeners->requests.clear();
        m_listeners->statuses.clear();
    }

    void addListener(IPriceHistoryCommunicatorListener *listener) override { add(m_listeners->requests, listener); }
    void removeListener(IPriceHistoryCommunicatorListener *listener) override { remove(m_listeners->requests, listener); }
    void addStatusListener(IPriceHistoryCommunicatorStatusListener *listener) override
    {
        add(m_listeners->statuses, listener);
    }
    void removeStatusListener(IPriceHistoryCommunicatorStatusListener *listener) override
    {
        remove(m_listeners->statuses, listener);
    }

    bool isReady() override { return session()->isConnected(); }
    ITimeframeFactory *getTimeframeFactory() override { return new TimeframeFactory(); }

    IPriceHistoryCommunicatorRequest *createRequest(const char *instrument, IO2GTimeframe *timeframe, double from,
                                                    double to, int count, IError **error) override
    {
        if (!instrument || !*instrument || !timeframe) {
            setError(error, "An instrument and a timeframe are required", 1);
            return nullptr;
        }
        // 0 leaves that end of the range open, so the order is checked only when both are given:
        // from 45300 to 45290 is refused, from 45300 to 0 is accepted.
        if (from != 0.0 && to != 0.0 && from > to) {
            setError(error, "The start of the range is after its end", 3);
            return nullptr;
        }
        SnapshotParameters parameters;
        parameters.instrument = instrument;
        parameters.timeframe = timeframe->getID();
        parameters.from = from;
        parameters.to = to;
        parameters.maxRows = count;
        // Differs from the default of SnapshotParameters, which includes weekends.
        parameters.includeWeekends = false;
        return new CommunicatorRequest(parameters);
    }

    bool sendRequest(IPriceHistoryCommunicatorRequest *request, IError **error) override
    {
        auto *ours = dynamic_cast<CommunicatorRequest *>(request);
        // The exchange marks and tests in one step, so of two concurrent sends only one gets
        // through. The mark is set before the readiness check, so a request refused with code 5
        // counts as sent too.
        if (!ours || ours->sent.exchange(true)) {
            setError(error, "The request cannot be sent (again)", 4);
            return false;
        }
        if (!isReady()) {
            setError(error, "The communicator is not ready", 5);
            return false;
        }
        O2G2Ptr<CommunicatorRequest> held = O2G2Ptr<CommunicatorRequest>::shared(ours);
        // The task uses the raw this pointer; self holds a reference so the communicator lives
        // until the task is dropped, even if the program releases it first.
        O2G2Ptr<IPriceHistoryCommunicator> self = O2G2Ptr<IPriceHistoryCommunicator>::shared(this);
        session()->post([this, held, self] { answer(held); });
        return true;
    }

    void cancelRequest(IPriceHistoryCommunicatorRequest *request) override
    {
        if (auto *ours = dynamic_cast<CommunicatorRequest *>(request))
            ours->cancelled = true;
    }

    IO2GMarketDataSnapshotResponseReader *createResponseReader(IPriceHistoryCommunicatorResponse *response,
                                                               IError **error) override
    {
        auto *ours = dynamic_cast<CommunicatorResponse *>(response);
        if (!ours) {
            setError(error, "Not an answer of this communicator", 6);
            return nullptr;
        }
        return o2gstandin::makeSnapshotReader(ours->bars, ours->isBar);
    }

    IQuotesStorage *getQuotesStorage() override { return new QuotesStorage(m_store); }

private:
    // The cast holds because the constructor accepts nothing but a StandInSession.
    StandInSession *session() const { return static_cast<StandInSession *>(m_session.get()); }

    template <class Listener>
    void add(QVector<Listener *> &list, Listener *listener)
    {
        if (!listener)
            return;
        QMutexLocker lock(&m_listeners->mutex);
        // The list owns one reference per entry. A listener added twice is called twice and has to
        // be removed twice.
        listener->addRef();
        list.append(listener);
    }

    template <class Listener>
    void remove(QVector<Listener *> &list, Listener *listener)
    {
        QMutexLocker lock(&m_listeners->mutex);
        if (list.removeOne(listener))
            listener->release();
    }

    // On the library thread: exactly one outcome per request.
    void answer(const O2G2Ptr<CommunicatorRequest> &request)
    {
        // Every branch below must release each of these listeners, as take added a reference to
        // each.
        const auto listeners = m_listeners->take(m_listeners->requests);
        if (request->cancelled) {
            for (auto *listener : listeners) {
                listener->onRequestCancelled(request);
                listener->release();
            }
            return;
        }
        QVector<SnapshotBar> bars;
        QByteArray text;
        const bool found = session()->backend()->history(request->parameters, &bars, &text);
        if (!found) {
            O2G2Ptr<IError> error(new Error(text, 7));
            for (auto *listener : listeners) {
                listener->onRequestFailed(request, error);
                listener->release();
            }
            return;
        }
        // Done before the listeners are told, so one that reads the quote storage in its callback
        // already finds the new date.
        remember(request->parameters, bars);
        O2G2Ptr<IPriceHistoryCommunicatorResponse> response(
            new CommunicatorResponse(bars, request->parameters.timeframe != "t1"));
        for (auto *listener : listeners) {
            listener->onRequestCompleted(request, response);
            listener->release();
        }
    }

    void remember(const SnapshotParameters &parameters, const QVector<SnapshotBar> &bars)
    {
        // Only H1 and m1 leave a date in the store; an empty answer leaves it untouched.
        if (bars.isEmpty() || (parameters.timeframe != "H1" && parameters.timeframe != "m1"))
            return;
        QMutexLocker lock(&m_store->mutex);
        double &date = m_store->dates[parameters.instrument][parameters.timeframe];
        // The last bar is taken as the newest. A new entry starts at 0, and the maximum keeps a
        // later request for older bars from moving the date back.
        date = qMax(date, newYorkWallOle(bars.last().date));
    }

    O2G2Ptr<IO2GSession> m_session;
    std::shared_ptr<Listeners> m_listeners;
    std::shared_ptr<Store> m_store;
    // Declared after m_listeners because members are initialised in this order and the forwarder
    // is built from that pointer.
    StatusForwarder *m_forwarder;
};

} // namespace

IPriceHistoryCommunicator *PriceHistoryCommunicatorFactory::createCommunicator(IO2GSession *session,
                                                                               const char *cacheFolder,
                                                                               IError **error)
{
    auto *ours = dynamic_cast<StandInSession *>(session);
    if (!ours) {
        setError(error, "No session", 8);
        return nullptr;
    }
    const QString folder = QString::fromLocal8Bit(cacheFolder ? cacheFolder : "");
    // The folder must exist or be creatable, but the communicator is not given its path: the
    // store's dates live in memory and start empty with each communicator.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        setError(error, "The quote store folder cannot be made: " + folder.toLocal8Bit(), 9);
        return nullptr;
    }
    return new Communicator(ours);
}

} // namespace pricehistorymgr
