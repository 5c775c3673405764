#pragma once

// Inside of the stand-in library: the session and the backend interface behind it.
//
// The session runs a thread of its own with an event loop, the "library thread". Every call of
// the program returns at once and every callback reaches the program's listeners from that
// thread, never from the caller's, as the real library does. A backend decides what the broker
// answers: the scripted backend of the tests or the demo broker of the program.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/forexconnect/o2gsession.h"
#include "platform/forexconnect/standinobjects.h"

class QObject;
class QThread;

namespace o2gstandin {

class StandInSession;

struct TradingSessionDescriptor
{
    QByteArray id;
    QByteArray name;
    QByteArray description;
    bool requiresPin = false;
};

// The trading settings every instrument and account of the session shares (the base unit
// size is set on its own). The defaults are those of a small retail account.
struct TradingLimits
{
    int minQuantity = 1000;
    int maxQuantity = 50000000;
    double marginRequirement = 20.0;
    int minTrailingStep = 10;
    int maxTrailingStep = 300;
};

// What answers the session. Every method runs on the library thread; answers go back through
// the session's library-side calls (setStatus, complete, fail, applyUpdates, ...).
class Backend
{
public:
    virtual ~Backend() = default;

    void attach(StandInSession *session) { m_session = session; }
    StandInSession *session() const { return m_session; }

    // After attach, on the library thread (timers may be made here), and before destruction.
    virtual void start() {}
    virtual void stop() {}

    virtual void login(const QByteArray &user, const QByteArray &password, const QByteArray &url,
                       const QByteArray &connection) = 0;
    virtual void logout() = 0;
    virtual void chooseTradingSession(const QByteArray &id, const QByteArray &pin);
    // A command (value map) request: complete it, fail it, or leave it unanswered.
    virtual void command(const O2G2Ptr<Request> &request) = 0;
    // Bars (or ticks for "t1") of a snapshot or communicator request, oldest first; false with
    // a text when there are none to give.
    virtual bool history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error) = 0;

private:
    StandInSession *m_session = nullptr;
};

using BackendFactory = std::function<std::unique_ptr<Backend>()>;
// What CO2GTransport::createSession puts behind a new session; without one, the demo broker.
void setBackendFactory(BackendFactory factory);

class StandInSession : public RefCounted<IO2GSession>
{
public:
    explicit StandInSession(std::unique_ptr<Backend> backend);
    ~StandInSession() override;

    // A reference given back on the library thread (possibly the last, inside a callback the
    // backend is still running) is released on the thread that made the session once its
    // event loop turns: the session is never deleted under the backend's feet.
    long release() override;

    // ---- IO2GSession (any thread) ----
    void login(const char *user, const char *password, const char *url, const char *connection) override;
    void logout() override;
    IO2GSessionStatus::O2GSessionStatus getSessionStatus() override;
    void subscribeSessionStatus(IO2GSessionStatus *listener) override;
    void unsubscribeSessionStatus(IO2GSessionStatus *listener) override;
    void subscribeResponse(IO2GResponseListener *listener) override;
    void unsubscribeResponse(IO2GResponseListener *listener) override;
    IO2GSessionDescriptorCollection *getTradingSessionDescriptors() override;
    void setTradingSession(const char *sessionID, const char *pin) override;
    void useTableManager(O2GTableManagerMode mode, IO2GTableManagerListener *listener) override;
    IO2GTableManager *getTableManager() override;
    IO2GLoginRules *getLoginRules() override;
    IO2GRequestFactory *getRequestFactory() override;
    IO2GResponseReaderFactory *getResponseReaderFactory() override;
    void sendRequest(IO2GRequest *request) override;
    double getServerTime() override;
    int getReportURL(char *buffer, int size, IO2GAccountRow *account, double from, double to, const char *format,
                     const char *reportType, const char *language, long reserved) override;

    // ---- Library side: called by the backend on the library thread ----
    void setStatus(IO2GSessionStatus::O2GSessionStatus status);
    void failLogin(const QByteArray &error);
    // Tells the table manager's listener the tables' status (0 loading, 1 loaded, 2 failed).
    void announceTables(O2GTableManagerStatus status);
    // Applies changes to the tables (their listeners hear each) and pushes them as one
    // table-updates answer to the response listeners.
    void applyUpdates(const QVector<TableUpdate> &updates);
    void complete(const QByteArray &requestId, ResponseData data);
    void fail(const QByteArray &requestId, const QByteArray &error);
    void post(std::function<void()> task);
    void postDelayed(int ms, std::function<void()> task);
    bool isLibraryThread() const;

    // ---- State the backend sets (any thread) ----
    void setServerTime(double oleTime) { m_serverTime = oleTime; }
    void setSystemProperties(const QMap<QByteArray, QByteArray> &properties);
    QMap<QByteArray, QByteArray> systemProperties() const;
    void setTradingSessions(const QVector<TradingSessionDescriptor> &sessions);
    void setMarketStatus(const QByteArray &instrument, int status);
    int marketStatus(const QByteArray &instrument) const;
    void setBaseUnitSize(int units) { m_baseUnitSize = units; }
    int baseUnitSize() const { return m_baseUnitSize; }
    void setTradingLimits(const TradingLimits &limits);
    TradingLimits tradingLimits() const;
    // The margin per base unit of the instruments that have one of their own (the demo
    // broker's offers, so that what the dialogs show is what an account is charged); the
    // others take the trading limits' figure.
    void setMarginRequirements(const QMap<QByteArray, double> &byInstrument);
    double marginRequirement(const QByteArray &instrument) const;
    void setReportUrl(const QByteArray &url);
    // While not empty, the request factory refuses command requests with this text.
    void setRequestRefusal(const QByteArray &error);
    QByteArray requestRefusal() const;
    // The most rows one answer holds for a timeframe (its query depth); the standard ones
    // until a backend sets another, as brokers answer differently per timeframe.
    void setQueryDepth(const QByteArray &timeframe, int rows);
    QVector<QPair<QByteArray, int>> timeframes() const;

    TableManager *tables() const { return m_tables.get(); }
    Backend *backend() const { return m_backend.get(); }
    bool isConnected() const;

private:
    void dispatch(const O2G2Ptr<Request> &request);
    template <class Listener>
    QVector<Listener *> snapshotOf(const QVector<Listener *> &listeners);

    std::unique_ptr<Backend> m_backend;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
    O2G2Ptr<TableManager> m_tables;

    mutable QMutex m_mutex;
    QVector<IO2GSessionStatus *> m_statusListeners;
    QVector<IO2GResponseListener *> m_responseListeners;
    IO2GTableManagerListener *m_tableManagerListener = nullptr;
    bool m_tableManagerOn = false;
    QMap<QByteArray, QByteArray> m_systemProperties;
    QVector<TradingSessionDescriptor> m_tradingSessions;
    QMap<QByteArray, int> m_marketStatus;
    QByteArray m_reportUrl;
    QByteArray m_requestRefusal;
    QMap<QByteArray, int> m_queryDepths;
    TradingLimits m_tradingLimits;
    QMap<QByteArray, double> m_marginRequirements;

    std::atomic<int> m_status{IO2GSessionStatus::Disconnected};
    std::atomic<double> m_serverTime{0.0};
    std::atomic<int> m_baseUnitSize{1000};
};

} // namespace o2gstandin
