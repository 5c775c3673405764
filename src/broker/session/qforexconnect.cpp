/*
 * Binds the broker library's session to the program's own signals, models and types. The
 * constructor builds the client first, then the view models and managers that depend on it, and
 * wires them together. A status change enters through onSessionStatusChanged, which prepares the
 * history service, emits connected or disconnected, and then passes on and logs the mapped state.
 * Table rows go from the client's stores to the view models, and offers go on to a sorted view.
 * The questions put to the library read the current session when asked, and answer empty, false or
 * -1 when there is none.
 */
#include "broker/session/qforexconnect.h"

#include <QLocale>
#include <QSortFilterProxyModel>
#include <QVector>
#include <QtDebug>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/brokerdates.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/historicaloffer.h"
#include "broker/session/messagetableproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/session/sessionprofile.h"
#include "broker/session/summarytableproxymodel.h"
#include "broker/session/trademanager.h"
#include "broker/session/tradetableproxymodel.h"
#include "core/log.h"

namespace {
// Built on the first call, so it does not depend on the order in which statics of other files are
// set up. The reference lets setApplicationID assign to the same string that applicationID reads;
// it is empty until then.
QString &storedApplicationId()
{
    static QString id;
    return id;
}

// Null for an empty text: the library tells "no user" from an empty one.
const char *nullWhenEmpty(const QByteArray &bytes)
{
    // The pointer refers to the caller's bytes, so the array must stay alive, unchanged, until the
    // library call returns.
    return bytes.isEmpty() ? nullptr : bytes.constData();
}
} // namespace

QForexConnect::QForexConnect(QSharedPointer<kestal::Log> log, const QString &settingsFolder, QObject *parent)
    : ITradingSession(parent), m_log(std::move(log))
{
    // Registered by name so that Qt can copy these types into queued signals; an unregistered type
    // would be dropped there with only a warning at run time.
    qRegisterMetaType<QForexConnect *>("QForexConnect*");
    qRegisterMetaType<cxdata::session::SessionState>("cxdata::session::SessionState");
    // Comes before everything below: the order request manager takes the client, and the table
    // stores are reached through it.
    m_client = new SessionClient(m_log, settingsFolder, this);
    // Passing this as the context makes Qt drop the connection when this object goes, so the
    // lambda cannot run on a dead pointer.
    connect(m_client, &SessionClient::sessionStatusChanged, this,
            [this](IO2GSessionStatus::O2GSessionStatus status) { onSessionStatusChanged(status); });
    connect(m_client, &SessionClient::loginFailed, this, &ITradingSession::loginFailed);
    connect(m_client, &SessionClient::tableManagerStatusChanged, this, &QForexConnect::onTableManagerStatusChanged);
    m_accountModel = new AccountTableProxyModel(this);
    m_closedTradeModel = new ClosedTradeTableProxyModel(this);
    m_messageModel = new MessageTableProxyModel(this);
    m_offerModel = new OfferTableProxyModel(this, this);
    m_orderModel = new OrderTableProxyModel(this);
    m_summaryModel = new SummaryTableProxyModel(this);
    m_tradeModel = new TradeTableProxyModel(this);
    // Sorting happens in a separate view, so m_offerModel keeps its own row order. A row number of
    // one is not valid in the other and has to be mapped through the proxy.
    m_sortedOffers = new QSortFilterProxyModel(this);
    m_sortedOffers->setSourceModel(m_offerModel);
    m_sortedOffers->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sortedOffers->setDynamicSortFilter(true);
    // Column 1 holds the instrument. Without this call the proxy would keep the source order,
    // since dynamic sorting only maintains a sort column already chosen.
    m_sortedOffers->sort(1, Qt::AscendingOrder);
    // The manager receives this object while it is still half built: m_historicalOffer and
    // m_orderRequestManager are null here, so its constructor cannot use them.
    m_tradeManager = new TradeManager(this, this);
    m_historicalOffer = new HistoricalOffer(this, this);
    connect(m_historicalOffer, &HistoricalOffer::dailyOpenUpdated, m_offerModel, &OfferTableProxyModel::dailyOpen);
    connect(m_historicalOffer, &HistoricalOffer::requestError, this, &QForexConnect::marketDataSnapshotError);
    m_orderRequestManager = new OrderRequestManager(m_client, m_log, this);
    // A failed order request reaches requestFailed first, then orderFailed, with the same texts.
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, this, &ITradingSession::requestFailed);
    connect(m_orderRequestManager, &OrderRequestManager::requestCompleted, this, &QForexConnect::orderCompleted);
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, this, &QForexConnect::orderFailed);
    connect(m_orderRequestManager, &OrderRequestManager::requestError, this, &QForexConnect::orderRequestError);
    connect(m_client, &SessionClient::tablesLoaded, this, &ITradingSession::tablesLoaded);
    // Needs the client and all the view models, so it cannot move further up. A direct connection
    // made to a store after this point is served after the view's own, when the view already shows
    // the change.
    connectTableModels();
    ForexConnectTableModel *tables = m_client->tableModel();
    auto *marginCalls = new MarginCallWatcher(tables->accountTableModel(), tables->closedTradeTableModel(), this);
    connect(marginCalls, &MarginCallWatcher::marginCalled, this, &QForexConnect::marginCalled);
    m_stopLimitWatcher = new StopLimitWatcher(tables->orderTableModel(), tables->tradeTableModel(),
                                              tables->messageTableModel(), m_log, this);
    connect(m_orderRequestManager, &OrderRequestManager::stopLimitRequested, m_stopLimitWatcher,
            &StopLimitWatcher::watch);
    // Connected after the two requestFailed connections above, and Qt serves connections in the
    // order they were made, so requestFailed and orderFailed go out before the watch is dropped.
    // The id is turned back into bytes because the watcher knows requests by bytes.
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, m_stopLimitWatcher,
            [this](const QString &requestId) { m_stopLimitWatcher->forget(requestId.toLatin1()); });
    connect(tables, &ForexConnectTableModel::tablesAboutToBeLoaded, m_stopLimitWatcher,
            &StopLimitWatcher::tableLoadStarted);
    connect(tables, &ForexConnectTableModel::tablesLoaded, m_stopLimitWatcher, &StopLimitWatcher::tableLoadEnded);
    connect(m_stopLimitWatcher, &StopLimitWatcher::rejected, this, &QForexConnect::stopLimitRejected);
    connect(m_stopLimitWatcher, &StopLimitWatcher::rejectionTied, this, &QForexConnect::stopLimitRejectionTied);
    connect(m_stopLimitWatcher, &StopLimitWatcher::watchEnded, this, &QForexConnect::stopLimitWatchEnded);
}

// Nothing is deleted by hand: ownership rests on the parent given at construction. QObject deletes
// children after the members declared in this class are gone, so a child's destructor must not
// reach back into them.
QForexConnect::~QForexConnect() = default;

namespace {
// A store's four signals to its view model's four slots, one to one (direct: each view model
// has applied a change before the store's slot returns).
template <class Store, class ViewModel>
void follow(Store *store, ViewModel *model)
{
    // Any store and model with these member names will do, and a missing one fails at compile
    // time. Call it once for a pair: a second call would double the connections, and one inserted
    // row would reach the view twice.
    QObject::connect(store, &Store::inserted, model, &ViewModel::slotInsert);
    QObject::connect(store, &Store::updated, model, &ViewModel::slotUpdate);
    QObject::connect(store, &Store::removed, model, &ViewModel::slotDelete);
    QObject::connect(store, &Store::modelReset, model, &ViewModel::reset);
}
} // namespace

void QForexConnect::connectTableModels()
{
    ForexConnectTableModel *tables = m_client->tableModel();
    follow(tables->accountTableModel(), m_accountModel);
    follow(tables->orderTableModel(), m_orderModel);
    follow(tables->offerTableModel(), m_offerModel);
    follow(tables->tradeTableModel(), m_tradeModel);
    follow(tables->closedTradeTableModel(), m_closedTradeModel);
    follow(tables->messageTableModel(), m_messageModel);
    follow(tables->summaryTableModel(), m_summaryModel);
}

QAbstractItemModel *QForexConnect::offerModel() const
{
    return m_offerModel;
}

QAbstractItemModel *QForexConnect::closedTradesModel() const
{
    return m_closedTradeModel;
}

cxdata::BrokerCapabilities QForexConnect::capabilities() const
{
    using Capability = cxdata::BrokerCapability;
    // The set is fixed and does not depend on the session, so it can be asked before login.
    return Capability::EntryOrders | Capability::OrderTicket | Capability::BrokerAccounts
        | Capability::OfferedInstruments | Capability::DealingQuotes;
}

QAbstractItemModel *QForexConnect::accountModel() const
{
    return m_accountModel;
}

// Keeps a copy because applicationID answers from it and not from the library. The temporary UTF-8
// bytes live only until the library call returns.
void QForexConnect::setApplicationID(const QString &applicationId)
{
    storedApplicationId() = applicationId;
    CO2GTransport::setApplicationID(applicationId.toUtf8().constData());
}

QString QForexConnect::applicationID()
{
    return storedApplicationId();
}

void QForexConnect::setProxy(const QString &host, int port, const QString &user, const QString &password)
{
    // The bytes are held in named locals so that the pointers stay valid during the call. Only an
    // empty user or password becomes null; an empty host is passed as an empty text.
    const QByteArray hostBytes = host.toLatin1();
    const QByteArray userBytes = user.toLatin1();
    const QByteArray passwordBytes = password.toLatin1();
    CO2GTransport::setProxy(hostBytes.constData(), port, nullWhenEmpty(userBytes), nullWhenEmpty(passwordBytes));
}

// Several library states fold into one: a pending password change still gives Connected, and a
// chart session reconnecting gives plain Reconnecting, while a price session reconnecting keeps
// its own state. Any value not listed, Disconnected included, gives Disconnected.
cxdata::session::SessionState QForexConnect::toSessionState(int libraryStatus)
{
    using cxdata::session::SessionState;
    switch (libraryStatus) {
    case IO2GSessionStatus::Connecting:
    case IO2GSessionStatus::TradingSessionRequested:
        return SessionState::Connecting;
    case IO2GSessionStatus::Connected:
    case IO2GSessionStatus::ConnectedWithNeedToChangePassword:
        return SessionState::Connected;
    case IO2GSessionStatus::Reconnecting:
    case IO2GSessionStatus::ChartSessionReconnecting:
        return SessionState::Reconnecting;
    case IO2GSessionStatus::Disconnecting:
        return SessionState::Disconnecting;
    case IO2GSessionStatus::SessionLost:
        return SessionState::SessionLost;
    case IO2GSessionStatus::PriceSessionReconnecting:
        return SessionState::PriceSessionReconnecting;
    default:
        return SessionState::Disconnected;
    }
}

// isConnected and shutdown both ask through this virtual method, so an override steers them too.
// onSessionStatusChanged does not: it maps the status it was handed.
cxdata::session::SessionState QForexConnect::sessionState() const
{
    return toSessionState(m_client->libraryStatus());
}

bool QForexConnect::isConnected() const
{
    // The mapping never gives 8, but a session standing in for this one may report it.
    const cxdata::session::SessionState state = sessionState();
    return state == cxdata::session::SessionState::Connected
        || state == cxdata::session::SessionState::ConnectedPasswordChangeDue;
}

// Adds no reference, so the pointer is good only while the client keeps the session. Code that
// holds on to the session should take getSession, which returns a counted pointer.
IO2GSession *QForexConnect::session() const
{
    return m_client->rawSession();
}

O2G2Ptr<IO2GSession> QForexConnect::getSession() const
{
    return m_client->session();
}

bool QForexConnect::isTablesLoaded() const
{
    IO2GTableManager *manager = m_client->tableManager();
    // No table manager counts as not loaded, and so do tables that are still loading or have
    // failed to load.
    return manager && manager->getStatus() == TablesLoaded;
}

QDateTime QForexConnect::serverTime() const
{
    const double ole = m_client->serverTimeOle();
    // Zero means the session has no server time; converted, it would be a valid date at the start
    // of the OLE calendar. Otherwise the fraction is the time of day in UTC: .5 is noon, shown as
    // 14:00 to a user two hours ahead.
    if (ole == 0.0)
        return QDateTime();
    const QDateTime utc = corvexa::forexconnect::oleTimeToDateTime(ole, Qt::UTC);
    return utc.isValid() ? utc.toLocalTime() : QDateTime();
}

// The login details live in the client's profile and this class keeps no copy, so these getters
// and the setters below work on the same values.
QString QForexConnect::username() const
{
    return m_client->profile()->username();
}

QString QForexConnect::password() const
{
    return m_client->profile()->password();
}

QString QForexConnect::connection() const
{
    return m_client->profile()->connection();
}

QString QForexConnect::host() const
{
    return m_client->profile()->host();
}

void QForexConnect::setUsername(const QString &username)
{
    m_client->profile()->setUsername(username);
}

void QForexConnect::setPassword(const QString &password)
{
    m_client->profile()->setPassword(password);
}

void QForexConnect::setConnection(const QString &connection)
{
    m_client->profile()->setConnection(connection);
}

void QForexConnect::setHost(const QString &host)
{
    m_client->profile()->setHost(host);
}

// Gives no result: the outcome arrives later as a status change or as loginFailed.
void QForexConnect::login()
{
    m_client->login();
}

void QForexConnect::logout()
{
    m_client->logout();
}

void QForexConnect::shutdown()
{
    const cxdata::session::SessionState state = sessionState();
    // These two states have no session left to end. Any other, such as Connecting or Reconnecting,
    // still logs out.
    if (state == cxdata::session::SessionState::Disconnected || state == cxdata::session::SessionState::SessionLost)
        return;
    logout();
}

void QForexConnect::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status)
{
    switch (status) {
    case IO2GSessionStatus::Disconnected:
        emit disconnected();
        break;
    case IO2GSessionStatus::TradingSessionRequested:
        qWarning("IO2GSessionStatus::TradingSessionRequested");
        break;
    case IO2GSessionStatus::ConnectedWithNeedToChangePassword:
        qWarning("IO2GSessionStatus::ConnectedWithNeedToChangePassword");
        // Same order as for Connected below: a slot of connected may ask for history at once.
        m_historicalOffer->onSessionConnected();
        emit connected();
        break;
    case IO2GSessionStatus::Connected:
        // The history service is ready before anyone hears of the connection.
        m_historicalOffer->onSessionConnected();
        emit connected();
        break;
    // A lost or reconnecting session does not emit disconnected; listeners learn of it only from
    // the state signal below.
    default:
        break;
    }
    // Sent for every status, after the specific signal, so a directly connected slot of connected
    // runs before those of updateSessionStatusChanged.
    const cxdata::session::SessionState state = toSessionState(status);
    emit updateSessionStatusChanged(state);
    logSessionState(state);
}

void QForexConnect::logSessionState(cxdata::session::SessionState state)
{
    // The log is optional; without one the states are still signalled, just not written.
    if (!m_log)
        return;
    using cxdata::session::SessionState;
    switch (state) {
    case SessionState::Disconnected:
        m_log->log(kestal::LogLevel::Info, QStringLiteral("Disconnected"));
        break;
    case SessionState::Connecting:
        m_log->log(kestal::LogLevel::Info, QStringLiteral("Connecting"));
        break;
    case SessionState::Connected:
        m_log->log(kestal::LogLevel::Info, QStringLiteral("Connected"));
        break;
    case SessionState::Reconnecting:
        m_log->log(kestal::LogLevel::Info, QStringLiteral("Reconnecting"));
        break;
    case SessionState::Disconnecting:
        m_log->log(kestal::LogLevel::Info, QStringLiteral("Disconnecting"));
        break;
    // The only state logged as an error, because the session ended without being asked to.
    case SessionState::SessionLost:
        m_log->log(kestal::LogLevel::Error, QStringLiteral("Session lost"));
        break;
    case SessionState::PriceSessionReconnecting:
        m_log->log(kestal::LogLevel::Info, QStringLiteral("Price session reconnecting"));
        break;
    default:
        break;
    }
}

// Produces progress texts only. The tablesLoaded signal reaches listeners through its own
// connection to the client, made in the constructor.
void QForexConnect::onTableManagerStatusChanged(O2GTableManagerStatus status)
{
    switch (status) {
    case TablesLoading:
        emit progressMessage(QStringLiteral("Tables Loading"));
        break;
    case TablesLoaded:
        emit progressMessage(QStringLiteral("Tables Loaded"));
        break;
    case TablesLoadFailed:
        emit progressMessage(QStringLiteral("Tables Load Failed"));
        break;
    default:
        break;
    }
}

QString QForexConnect::reportLanguageCode(const QString &language)
{
    static const struct
    {
        const char *prefix;
        const char *code;
    } codes[] = {{"en", "enu"}, {"ja", "jpn"}, {"fr", "fra"}, {"es", "esp"},
                 {"ch_TW", "cht"}, {"ch_CN", "chs"}, {"ru", "rus"}};
    // The first matching prefix wins, and case counts. "en_US" and "en_GB" both give "enu";
    // "de_DE" matches nothing and gives an empty text. A new prefix that begins like a shorter one
    // must stand before it.
    for (const auto &entry : codes) {
        if (language.startsWith(QLatin1String(entry.prefix)))
            return QLatin1String(entry.code);
    }
    return QString();
}

// Finds the account's row in the accounts table that came with the login, then asks the library
// for the address of its report. Any missing piece, an unknown account included, gives an empty
// text.
QString QForexConnect::reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to,
                                 const QString &language, const QString &format, const QString &reportName)
{
    IO2GSession *session = m_client->rawSession();
    if (!session)
        return QString();
    // The O2G2Ptr wrappers release what they hold on every early return below.
    const O2G2Ptr<IO2GLoginRules> rules(session->getLoginRules());
    if (!rules || !rules->isTableLoadedByDefault(AccountsTable))
        return QString();
    const O2G2Ptr<IO2GResponse> accounts(rules->getTableRefreshResponse(AccountsTable));
    const O2G2Ptr<IO2GResponseReaderFactory> readers(session->getResponseReaderFactory());
    if (!accounts || !readers)
        return QString();
    const O2G2Ptr<IO2GAccountsTableResponseReader> reader(readers->createAccountsTableReader(accounts));
    O2G2Ptr<IO2GAccountRow> account;
    // Ends at the first match, at the last row, or at once when there is no reader. Copying the
    // row into account keeps it alive after the loop's own pointer is gone.
    for (int i = 0; reader && i < reader->size() && !account; ++i) {
        O2G2Ptr<IO2GAccountRow> row(reader->getRow(i));
        if (row && QString::fromLatin1(row->getAccountID()) == accountId)
            account = row;
    }
    if (!account)
        return QString();

    // An invalid date becomes 0.0, so an open start or end can be passed on; a valid one is
    // converted to UTC first.
    const auto oleOf = [](const QDateTime &date) {
        return date.isValid() ? corvexa::forexconnect::dateTimeToOleTime(date.toUTC()) : 0.0;
    };
    const QByteArray formatBytes = (format.isEmpty() ? QStringLiteral("xml") : format).toLatin1();
    const QByteArray nameBytes =
        (reportName.isEmpty() ? QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT") : reportName).toLatin1();
    // An empty language falls back to the application's locale, such as "en_US". An unknown one
    // gives an empty text, not a null pointer.
    const QByteArray languageBytes =
        reportLanguageCode(language.isEmpty() ? QLocale().name() : language).toLatin1();
    const double first = oleOf(from);
    const double last = oleOf(to);

    // The first call has no buffer and only asks for the size; the second fills it. Both need the
    // same arguments, or the size would belong to another address.
    const int needed = session->getReportURL(nullptr, 0, account, first, last, formatBytes.constData(),
                                             nameBytes.constData(), languageBytes.constData(), 0);
    if (needed <= 0)
        return QString();
    QByteArray buffer(needed, '\0');
    if (session->getReportURL(buffer.data(), needed, account, first, last, formatBytes.constData(),
                              nameBytes.constData(), languageBytes.constData(), 0)
        <= 0)
        return QString();
    // The size counts the closing zero, which is left out here: a needed of 121 gives 120
    // characters.
    return QString::fromLatin1(buffer.constData(), needed - 1);
}

QMap<QString, QString> QForexConnect::systemProperties(IO2GSession *session, const QStringList &names)
{
    QMap<QString, QString> properties;
    if (!session)
        return properties;
    const O2G2Ptr<IO2GLoginRules> rules(session->getLoginRules());
    if (!rules)
        return properties;
    const O2G2Ptr<IO2GResponse> response(rules->getSystemPropertiesResponse());
    const O2G2Ptr<IO2GResponseReaderFactory> readers(session->getResponseReaderFactory());
    if (!response || !readers)
        return properties;
    const O2G2Ptr<IO2GSystemPropertiesReader> reader(readers->createSystemPropertiesReader(response));
    if (!reader)
        return properties;
    // Once the reader exists, each name gets an entry, and a null value is stored as a null text.
    // A name absent from the map therefore means that the properties could not be read at all.
    for (const QString &name : names)
        properties.insert(name, QString::fromLatin1(reader->getPropertyValue(name.toLatin1().constData())));
    return properties;
}

int QForexConnect::timeframeSize(const QString &name)
{
    IO2GSession *session = m_client->rawSession();
    // Checked before the cache, so even a remembered timeframe gives -1 while there is no session.
    if (!session)
        return -1;
    // Entries are kept for the life of this object, across logins, so the library's collection is
    // searched only until a name has been found once.
    const auto cached = m_timeframeSizes.constFind(name);
    if (cached != m_timeframeSizes.constEnd())
        return cached.value();
    const O2G2Ptr<IO2GRequestFactory> factory(session->getRequestFactory());
    if (!factory)
        return -1;
    const O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    for (int i = 0; timeframes && i < timeframes->size(); ++i) {
        const O2G2Ptr<IO2GTimeframe> timeframe(timeframes->get(i));
        if (timeframe && QString::fromLatin1(timeframe->getID()) == name) {
            const int rows = timeframe->getQueryDepth();
            m_timeframeSizes.insert(name, rows);
            return rows;
        }
    }
    // An unknown name is not remembered, so a later session may still know it.
    return -1;
}

bool QForexConnect::isInstrumentStatusZero(const QString &instrument) const
{
    IO2GSession *session = m_client->rawSession();
    // Without a session the pointer is null and the test below covers both cases.
    const O2G2Ptr<IO2GLoginRules> rules(session ? session->getLoginRules() : nullptr);
    if (!rules)
        return false;
    const O2G2Ptr<IO2GTradingSettingsProvider> settings(rules->getTradingSettingsProvider());
    // False has two meanings: the status is not zero, or it could not be asked. Callers cannot
    // tell them apart here.
    return settings && settings->getMarketStatus(instrument.toLatin1().constData()) == 0;
}
