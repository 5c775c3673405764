/*
 * Drives one ForexConnect session from the GUI thread. The constructor ties listeners, table model
 * and guards to it; status reports arrive queued in onSessionStatusChanged, which deals with
 * pending reconnects, the table manager, the database name and password migration before passing
 * them on to the guards. Tables take a second path: the manager goes to the table model, whose own
 * signal leads to tablesLoaded. m_reconnectPending and m_passwordNeedsMigration carry a wish from
 * login or reconnect to the later status that fulfils it.
 */
#include "broker/session/sessionclient.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app/facade/userfolders.h"
#include "app/security/credentialcipher.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/pricehistorymanager.h"
#include "broker/session/priceupdateobservable.h"
#include "broker/session/responsemanager.h"
#include "broker/session/sessionguards.h"
#include "broker/session/sessionprofile.h"
#include "core/log.h"

namespace {

// The broker password is encrypted under the installation's own random secret (kept beside
// the settings, readable by the owner only), never under a constant built into the program.
QString brokerPassphrase(const QString &settingsFolder)
{
    return credentialPassphrase(settingsFolder.isEmpty() ? userfolders::defaultConfigFolder() : settingsFolder);
}

} // namespace

SessionClient::SessionClient(QSharedPointer<kestal::Log> log, const QString &settingsFolder, QObject *parent)
    : QObject(parent), m_log(std::move(log)), m_settingsFolder(settingsFolder)
{
    registerSessionListenerMetaTypes();

    m_profile = new SessionProfile(this);
    m_session = CO2GTransport::createSession();
    m_responseManager = new corvexa::forexconnect::ResponseManager(m_session, this);
    m_priceHistoryManager = new PriceHistoryManager(this);
    m_priceHistoryManager->setSession(m_session);
    // The handlers run as calls queued on this object, so they execute on its thread and are
    // dropped with it if it goes first.
    m_tablesListener = new TablesManagerStatusListener(
        this, [this](O2GTableManagerStatus status, O2G2Ptr<IO2GTableManager> manager) {
            onTableManagerStatusChanged(status, manager);
        });
    m_tableModel = new ForexConnectTableModel(this);
    m_statusListener = new SessionStatusListener(
        m_session, this,
        [this](IO2GSessionStatus::O2GSessionStatus status, IO2GSessionStatus::O2GSessionStatus previous) {
            onSessionStatusChanged(status, previous);
        },
        [this](const QString &error) { onLoginFailed(error); });
    m_session->subscribeSessionStatus(m_statusListener);

    // Live prices are read off the library's rows on a thread of their own, so a burst of
    // offer changes never holds up the GUI thread.
    m_workerThread = new QThread;
    m_workerThread->setObjectName(QStringLiteral("PriceUpdateObservable"));
    // Has no parent, because Qt refuses to move an object with a parent to another thread. The
    // session is set before the move, while the object still belongs to this thread.
    m_priceUpdateObservable = new PriceUpdateObservable;
    m_priceUpdateObservable->setSession(m_session);
    m_priceUpdateObservable->moveToThread(m_workerThread);
    connect(m_workerThread, &QThread::finished, m_priceUpdateObservable, &QObject::deleteLater);

    // The guards connect themselves to sessionStatusChanged in their constructors; only the link
    // from sender to monitor is made here. The sender looks every 10 s and the monitor waits 40 s,
    // so a single missed beat does not end the session.
    m_heartbeatSender = new corvexa::forexconnect::SessionHeartbeatSender(this);
    m_heartbeatMonitor = new corvexa::forexconnect::SessionHeartbeatMonitor(this);
    m_watchdog = new SessionConnectionWatchdog(this);
    connect(m_heartbeatSender, &corvexa::forexconnect::SessionHeartbeatSender::heartbeat, m_heartbeatMonitor,
            &corvexa::forexconnect::SessionHeartbeatMonitor::onHeartbeat);
    connect(m_tableModel, &ForexConnectTableModel::tablesLoaded, this, &SessionClient::onTableModelsTablesLoaded);
    m_workerThread->start();
}

SessionClient::~SessionClient()
{
    // The library may still be inside a listener's callback; none posts to this object now.
    m_statusListener->detach();
    m_tablesListener->detach();
    // Both listeners are detached by now, so the statuses this logout causes reach neither the
    // guards nor a pending reconnect, and no new login starts during destruction.
    m_session->logout();
    m_session->unsubscribeSessionStatus(m_statusListener);
    m_session->useTableManager(NoTableManager, nullptr);
    m_tablesListener->release();
    m_statusListener->release();
    if (m_tableManager)
        m_tableModel->detachTableManager(m_tableManager);
    m_tableManager.reset();
    // The distributor goes with its thread (deleteLater on finished runs as the thread ends).
    QPointer<PriceUpdateObservable> observable = m_priceUpdateObservable;
    m_workerThread->quit();
    m_workerThread->wait();
    // Null if deleteLater has already run, and deleting null does nothing; otherwise the object
    // goes here, its thread having stopped.
    delete observable.data();
    delete m_workerThread;
    // The response manager (a child) still unsubscribes from the session it holds.
}

corvexa::forexconnect::AbstractReply *SessionClient::sendRequest(IO2GRequest *request)
{
    return m_responseManager->send(request);
}

IO2GSessionStatus::O2GSessionStatus SessionClient::libraryStatus() const
{
    return m_session->getSessionStatus();
}

double SessionClient::serverTimeOle() const
{
    return m_session->getServerTime();
}

// An empty result means there was no passphrase; migrateStoredPassword then leaves the stored
// value as it is.
QByteArray SessionClient::encryptPassword(const QByteArray &password)
{
    const QString passphrase = brokerPassphrase(m_settingsFolder);
    if (passphrase.isEmpty())
        return QByteArray();
    return encryptWithPassphraseAsync(password, passphrase);
}

QByteArray SessionClient::decryptPassword(const QByteArray &storedText)
{
    return decryptForLogin(storedText, nullptr);
}

// Tries the cipher first and falls back to Base64 when that yields nothing. fromBase64 says only
// that the fallback was taken for a non-empty value, not that the result is a valid password. An
// empty stored text gives an empty password and false.
QByteArray SessionClient::decryptForLogin(const QByteArray &storedText, bool *fromBase64)
{
    const QString passphrase = brokerPassphrase(m_settingsFolder);
    QByteArray plain;
    if (!passphrase.isEmpty() && !storedText.isEmpty())
        plain = decryptWithPassphraseAsync(storedText, passphrase);
    if (fromBase64)
        *fromBase64 = plain.isEmpty() && !storedText.isEmpty();
    if (plain.isEmpty())
        plain = QByteArray::fromBase64(storedText);
    return plain;
}

void SessionClient::login()
{
    // Decryption keeps the event loop turning; a guard's login arriving meanwhile would start
    // a second, nested login.
    if (m_loggingIn)
        return;
    m_loggingIn = true;

    // Must come before the login call: the library may ask for the sub-session on its own thread
    // once login has begun, and the listener answers from these copies.
    m_statusListener->setSubSession(m_profile->subSessionId().toLatin1(), m_profile->pin().toLatin1());
    m_session->useTableManager(UseTableManager, m_tablesListener);

    // Named locals keep the bytes behind the constData pointers alive until the login call
    // returns.
    const QByteArray user = m_profile->username().toLatin1();
    bool fromBase64 = false;
    const QByteArray password = decryptForLogin(m_profile->password().toUtf8(), &fromBase64);
    // Only noted here; the stored value is rewritten after a connected status shows that the
    // broker accepted the decoded password.
    m_passwordNeedsMigration = fromBase64;
    const QByteArray host = m_profile->host().toLatin1();
    const QByteArray connection = m_profile->connection().toLatin1();
    m_session->login(user.constData(), password.constData(), host.constData(), connection.constData());
    // Covers the decryption and the call only. The outcome arrives later as a status, so false
    // does not mean that the login has finished.
    m_loggingIn = false;
}

void SessionClient::loginLater()
{
    QMetaObject::invokeMethod(
        this, [this] { login(); }, Qt::QueuedConnection);
}

void SessionClient::logout()
{
    m_session->logout();
}

void SessionClient::reconnect()
{
    if (libraryStatus() != IO2GSessionStatus::Connected) {
        login();
        return;
    }
    // Set before the logout so that the resulting status report finds it. That report clears it,
    // so one request gives one login.
    m_reconnectPending = true;
    logout();
}

void SessionClient::setDatabaseName(const QString &arg)
{
    if (m_databaseName == arg)
        return;
    m_databaseName = arg;
    emit databaseNameChanged(arg);
}

void SessionClient::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                           IO2GSessionStatus::O2GSessionStatus oldStatus)
{
    switch (status) {
    case IO2GSessionStatus::Disconnected:
        if (m_reconnectPending) {
            m_reconnectPending = false;
            // Queued, so the tables are detached and the guards have seen this status before the
            // login runs.
            loginLater();
        }
        if (m_tableManager) {
            // The model lets go while the manager is still referenced here; the next login
            // delivers a manager through the tables listener.
            m_tableModel->detachTableManager(m_tableManager);
            m_tableManager.reset();
        }
        break;
    case IO2GSessionStatus::Connected:
    case IO2GSessionStatus::ConnectedWithNeedToChangePassword: {
        const O2G2Ptr<IO2GSessionDescriptorCollection> descriptors(m_session->getTradingSessionDescriptors());
        if (descriptors && descriptors->size() > 0) {
            const O2G2Ptr<IO2GSessionDescriptor> first(descriptors->get(0));
            if (first)
                setDatabaseName(QString::fromLatin1(first->getName()));
        }
        migrateStoredPassword();
        break;
    }
    case IO2GSessionStatus::SessionLost:
        // Whichever of SessionLost and Disconnected comes first uses up the flag, so the other
        // starts no second login from it.
        if (m_reconnectPending) {
            m_reconnectPending = false;
            loginLater();
        }
        break;
    default:
        break;
    }
    // Comes last, so receivers find the table manager dropped or the database name already
    // updated.
    emit sessionStatusChanged(status, oldStatus);
}

void SessionClient::migrateStoredPassword()
{
    // A password read from plain Base64 worked: from now on it is kept only encrypted. The
    // profile's change signal lets whoever persists it write the new form.
    if (!m_passwordNeedsMigration)
        return;
    // Cleared first, because a second run would take the encrypted text for Base64 and store the
    // wrong password.
    m_passwordNeedsMigration = false;
    const QByteArray plain = QByteArray::fromBase64(m_profile->password().toUtf8());
    const QByteArray stored = encryptPassword(plain);
    if (!stored.isEmpty())
        m_profile->setPassword(QString::fromUtf8(stored));
}

void SessionClient::onLoginFailed(QString error)
{
    emit loginFailed(error);
    if (m_log)
        m_log->log(kestal::LogLevel::Error, error);
}

void SessionClient::onTableManagerStatusChanged(O2GTableManagerStatus status, O2G2Ptr<IO2GTableManager> tableManager)
{
    if (status == TablesLoaded) {
        // Stored before the model gets it: the model's tablesLoaded leads to
        // onTableModelsTablesLoaded, which gives up when no manager is held.
        m_tableManager = tableManager;
        m_tableModel->setTableManager(m_tableManager);
    }
    emit tableManagerStatusChanged(status);
}

// Holds tablesLoaded back until the session counts as connected, looking again every 300 ms. If
// the connection is there after 700 ms, the third retry, at about 900 ms, emits the signal. A
// disconnection in between drops the manager, and the next retry ends silently.
void SessionClient::onTableModelsTablesLoaded()
{
    if (!m_tableManager)
        return;
    // Status 8 is a working session as well; only a session still on its way waits.
    const IO2GSessionStatus::O2GSessionStatus status = libraryStatus();
    const bool connected = status == IO2GSessionStatus::Connected
        || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword;
    if (!connected && m_tableManager->getStatus() == TablesLoaded) {
        QTimer::singleShot(300, this, &SessionClient::onTableModelsTablesLoaded);
        return;
    }
    emit tablesLoaded();
}
