#pragma once

// The broker session client: owns the one library session and what hangs on it (login
// profile, status listeners, response manager, table mirror, heartbeat guards), logs in and
// out, and turns every library callback into a queued call on the GUI thread. The facade
// QForexConnect creates it and forwards to it.

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "broker/session/responsemanager.h"
#include "broker/session/sessionguards.h"
#include "broker/session/sessionlisteners.h"
#include "platform/forexconnect/forexconnect.h"

namespace kestal {
class Log;
}

namespace corvexa {
namespace forexconnect {
class SessionHeartbeatSender;
class SessionHeartbeatMonitor;
} // namespace forexconnect
} // namespace corvexa

class ForexConnectTableModel;
class PriceHistoryManager;
class PriceUpdateObservable;
class QThread;
class SessionConnectionWatchdog;
class SessionProfile;

class SessionClient : public QObject, public GuardedSession
{
    Q_OBJECT
    Q_PROPERTY(QString databaseName READ databaseName WRITE setDatabaseName NOTIFY databaseNameChanged)

public:
    // settingsFolder: the configuration folder whose installation secret the broker password
    // is stored under; empty means the platform's per-user folder, as in AppServices.
    SessionClient(QSharedPointer<kestal::Log> log, const QString &settingsFolder = QString(),
                  QObject *parent = nullptr);
    ~SessionClient() override;

    // The session with one reference for the caller.
    O2G2Ptr<IO2GSession> session() const { return m_session; }
    IO2GSession *rawSession() const { return m_session.get(); }
    corvexa::forexconnect::AbstractReply *sendRequest(IO2GRequest *request);

    ForexConnectTableModel *tableModel() const { return m_tableModel; }
    SessionProfile *profile() const { return m_profile; }
    corvexa::forexconnect::ResponseManager *responseManager() const { return m_responseManager; }
    // The price history communicator of this session, bound at construction.
    PriceHistoryManager *priceHistoryManager() const { return m_priceHistoryManager; }
    SessionConnectionWatchdog *watchdog() const { return m_watchdog; }
    corvexa::forexconnect::SessionHeartbeatMonitor *heartbeatMonitor() const { return m_heartbeatMonitor; }
    // The live-price distributor; it lives on the client's worker thread.
    PriceUpdateObservable *priceUpdateObservable() const { return m_priceUpdateObservable; }
    // The table manager held while the tables are loaded (none otherwise).
    IO2GTableManager *tableManager() const { return m_tableManager.get(); }

    // The library's status and server clock (an OLE date, 0 while logged out). Virtual so the
    // guards can be driven without a broker.
    IO2GSessionStatus::O2GSessionStatus libraryStatus() const override;
    double serverTimeOle() const override;

    // The stored form of a broker password and back, under this installation's secret.
    // Decryption of a value that is not an encrypted one reads it as Base64 (older versions).
    QByteArray encryptPassword(const QByteArray &password);
    QByteArray decryptPassword(const QByteArray &storedText);

    QString databaseName() const { return m_databaseName; }
    bool isLoggingIn() const { return m_loggingIn; }

signals:
    void loginFailed(QString error);
    void sessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status, IO2GSessionStatus::O2GSessionStatus oldStatus);
    void tableManagerStatusChanged(O2GTableManagerStatus status);
    void tablesLoaded();
    void databaseNameChanged(QString arg);

public slots:
    void login() override;
    void logout() override;
    void reconnect();
    void setDatabaseName(const QString &arg);

private slots:
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status, IO2GSessionStatus::O2GSessionStatus oldStatus);
    void onLoginFailed(QString error);
    void onTableManagerStatusChanged(O2GTableManagerStatus status, O2G2Ptr<IO2GTableManager> tableManager);
    void onTableModelsTablesLoaded();

private:
    // The login again from the event loop, once the status report that asked for it is done.
    void loginLater();
    QByteArray decryptForLogin(const QByteArray &storedText, bool *fromBase64);
    void migrateStoredPassword();

    QSharedPointer<kestal::Log> m_log;
    const QString m_settingsFolder;
    O2G2Ptr<IO2GSession> m_session;
    O2G2Ptr<IO2GTableManager> m_tableManager;
    corvexa::forexconnect::ResponseManager *m_responseManager = nullptr;
    PriceHistoryManager *m_priceHistoryManager = nullptr;
    corvexa::forexconnect::SessionHeartbeatSender *m_heartbeatSender = nullptr;
    corvexa::forexconnect::SessionHeartbeatMonitor *m_heartbeatMonitor = nullptr;
    ForexConnectTableModel *m_tableModel = nullptr;
    SessionStatusListener *m_statusListener = nullptr;
    TablesManagerStatusListener *m_tablesListener = nullptr;
    SessionConnectionWatchdog *m_watchdog = nullptr;
    SessionProfile *m_profile = nullptr;
    QThread *m_workerThread = nullptr;
    PriceUpdateObservable *m_priceUpdateObservable = nullptr;
    bool m_reconnectPending = false;
    bool m_loggingIn = false;
    // The last login read a password stored in plain Base64: store it encrypted once it worked.
    bool m_passwordNeedsMigration = false;
    QString m_databaseName;
};

// Sends request through the client and connects the reply's completed and failed to the
// receiver's two handlers, by pointer: a renamed handler fails to compile rather than leaving
// the answer unheard. The request reaches the library only from the event loop, so the
// connections exist before any answer. Returns the reply, or null without client or request.
template <class Receiver>
corvexa::forexconnect::AbstractReply *
sendAndConnectReply(SessionClient *client, IO2GRequest *request, Receiver *receiver,
                    void (Receiver::*onCompleted)(QByteArray, O2G2Ptr<IO2GResponse>),
                    void (Receiver::*onFailed)(QByteArray, QByteArray))
{
    using corvexa::forexconnect::AbstractReply;
    if (!client || !request)
        return nullptr;
    AbstractReply *reply = client->sendRequest(request);
    QObject::connect(reply, &AbstractReply::completed, receiver, onCompleted);
    QObject::connect(reply, &AbstractReply::failed, receiver, onFailed);
    return reply;
}
