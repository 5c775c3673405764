#pragma once

// The application-wide broker facade: everything else reaches the broker through it. It owns
// the session client, the table mirror's views and the history service, maps the library's
// session status to SessionState, re-emits the session's notifications as its own and answers
// a few direct questions on the session (server time, report address, system properties,
// timeframe row limits, an instrument's status).

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "broker/session/ibrokerfacade.h"
#include "broker/session/margincallwatcher.h"
#include "broker/session/stoplimitwatcher.h"
#include "broker/session/sessionlisteners.h"
#include "marketdata/iaccountreports.h"
#include "marketdata/itradingsession.h"
#include "marketdata/marketdatatypes.h"
#include "platform/forexconnect/forexconnect.h"

namespace kestal {
class Log;
}

class AccountTableProxyModel;
class ClosedTradeTableProxyModel;
class HistoricalOffer;
class MessageTableProxyModel;
class OfferTableProxyModel;
class OrderRequestManager;
class OrderTableProxyModel;
class QAbstractItemModel;
class QSortFilterProxyModel;
class SessionClient;
class SummaryTableProxyModel;
class TradeManager;
class TradeTableProxyModel;

class QForexConnect : public ITradingSession, public IAccountReports, public IBrokerFacade
{
    Q_OBJECT

public:
    // settingsFolder: the configuration folder the session client keeps the broker password's
    // secret in (see SessionClient); empty means the platform's per-user folder.
    QForexConnect(QSharedPointer<kestal::Log> log, const QString &settingsFolder = QString(),
                  QObject *parent = nullptr);
    ~QForexConnect() override;

    // Process-wide settings of the broker library.
    static void setApplicationID(const QString &applicationId);
    static QString applicationID();
    static void setProxy(const QString &host, int port, const QString &user, const QString &password);

    static cxdata::session::SessionState toSessionState(int libraryStatus);

    // Read from the library each time; virtual so a test can stand in a connected session.
    cxdata::session::SessionState sessionState() const override;
    bool isConnected() const;
    // The broker server's current time (local time); null while the session has none.
    QDateTime serverTime() const override;

    SessionClient *client() const override { return m_client; }
    IO2GSession *session() const;
    O2G2Ptr<IO2GSession> getSession() const override;
    HistoricalOffer *historicalOffer() const override { return m_historicalOffer; }
    OrderRequestManager *orderRequestManager() const override { return m_orderRequestManager; }
    ITradingSession *tradingSession() override { return this; }
    TradeManager *tradeManager() const { return m_tradeManager; }
    // Follows the new orders that asked for a stop or limit (stoplimitwatcher.h).
    StopLimitWatcher *stopLimitWatcher() const { return m_stopLimitWatcher; }
    // The broker's offers, one row per offer with the instrument in column 1.
    QAbstractItemModel *offerModel() const override;
    // The closed trades for the chart overlay that draws them.
    QAbstractItemModel *closedTradesModel() const override;
    OfferTableProxyModel *offerTableModel() const { return m_offerModel; }
    // The offers sorted by instrument, case-insensitive; symbol lookups filter this view.
    QSortFilterProxyModel *sortedOfferModel() const { return m_sortedOffers; }
    ClosedTradeTableProxyModel *closedTradeModel() const { return m_closedTradeModel; }
    MessageTableProxyModel *messageModel() const { return m_messageModel; }
    OrderTableProxyModel *orderModel() const { return m_orderModel; }
    SummaryTableProxyModel *summaryModel() const { return m_summaryModel; }
    TradeTableProxyModel *tradeModel() const { return m_tradeModel; }
    bool isTablesLoaded() const override;
    // A dealing broker: accounts and their tables, order tickets and entry orders, its own
    // live prices, and its offered instruments as the symbols.
    cxdata::BrokerCapabilities capabilities() const override;
    // Charts and alerts pick an instrument from the offers; it is a symbol of the FXCM feed.
    QAbstractItemModel *symbolTable() const override { return offerModel(); }
    int symbolTableColumn() const override { return 1; }
    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed(QStringLiteral("FXCM")); }

    QString username() const;
    QString password() const;
    QString connection() const;
    QString host() const;

    QAbstractItemModel *accountModel() const override;
    AccountTableProxyModel *accountTableModel() const { return m_accountModel; }
    QString reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to, const QString &language,
                      const QString &format, const QString &reportName) override;
    static QMap<QString, QString> systemProperties(IO2GSession *session, const QStringList &names);
    // The most rows one snapshot answer holds for the timeframe, or -1 for an unknown one.
    int timeframeSize(const QString &name);
    bool isInstrumentStatusZero(const QString &instrument) const override;
    // The three-letter report language of a locale name ("en..." gives "enu"); empty when unknown.
    static QString reportLanguageCode(const QString &language);

public slots:
    void login();
    void logout();
    // Logs out unless already disconnected or lost; returns at once either way.
    void shutdown();
    void setUsername(const QString &username);
    void setPassword(const QString &password);
    void setConnection(const QString &connection);
    void setHost(const QString &host);
    void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status);
    void onTableManagerStatusChanged(O2GTableManagerStatus status);

signals:
    // The session's own signals follow those of ITradingSession (state, login failure,
    // progress, request failure, tables loaded).
    void orderCompleted(QString requestId, QString orderId);
    void orderFailed(QString requestId, QString error);
    void connected();
    void disconnected();
    void orderRequestError(QString error);
    void marketDataSnapshotError(QString error);
    // The broker called margin on an account and closed its positions (margincallwatcher.h).
    void marginCalled(MarginCall call);
    // The broker took a new order but rejected its stop or limit (stoplimitwatcher.h); such a
    // rejection told before its row came, now that the row names its request (not to be told
    // again to all); and the end of the watch of a request, after which nothing more is told
    // of it.
    void stopLimitRejected(StopLimitRejection rejection);
    void stopLimitRejectionTied(StopLimitRejection rejection);
    void stopLimitWatchEnded(QByteArray requestId);

private:
    void logSessionState(cxdata::session::SessionState state);
    void connectTableModels();

    QSharedPointer<kestal::Log> m_log;
    SessionClient *m_client = nullptr;
    HistoricalOffer *m_historicalOffer = nullptr;
    OrderRequestManager *m_orderRequestManager = nullptr;
    StopLimitWatcher *m_stopLimitWatcher = nullptr;
    AccountTableProxyModel *m_accountModel;
    ClosedTradeTableProxyModel *m_closedTradeModel;
    MessageTableProxyModel *m_messageModel;
    OfferTableProxyModel *m_offerModel;
    OrderTableProxyModel *m_orderModel;
    SummaryTableProxyModel *m_summaryModel;
    TradeTableProxyModel *m_tradeModel;
    QSortFilterProxyModel *m_sortedOffers;
    TradeManager *m_tradeManager = nullptr;
    QHash<QString, int> m_timeframeSizes;
};

Q_DECLARE_METATYPE(QForexConnect *)
