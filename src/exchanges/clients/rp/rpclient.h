#pragma once

// The composite crypto session. With the crypto broker type there is no broker to log in
// to: logging in is downloading the symbol catalogue (a primary source, then a fallback), the
// session's state is the states of the exchange feeds folded into one, and the catalogue's
// subscriptions are kept in step with the feeds' internal watch lists in both directions.
// Every log and status text starts with "RPX: ".
//
// Both catalogue sources are settings. The primary defaults to the catalogue shipped next to
// the program, read through the same network access manager as a remote one, so a fresh
// installation connects without any network; the fallback defaults to nothing.

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QUrl>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/itradingsession.h"
#include "marketdata/marketdatatypes.h"

class IexJsonDocumentParser;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

namespace kestal {
class Log;
}

namespace cxdata {
class IPriceHistoryMediator;
}

namespace rp {

class RpSymbolRecordProvider;
class RpSymbolSubscriptionManager;

class RpClient : public ITradingSession
{
    Q_OBJECT

public:
    RpClient(QSharedPointer<kestal::Log> log, cxdata::IPriceHistoryMediator *mediator,
             QSharedPointer<RpSymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~RpClient() override;

    // A feed whose chart-session state the session state follows; in the order added.
    void addDataFeed(const fx::DataFeed &dataFeed);
    QVector<fx::DataFeed> dataFeeds() const { return m_dataFeeds; }

    cxdata::session::SessionState sessionStatus() const { return m_status; }
    bool isSymbolListLoaded() const { return m_symbolListLoaded; }

    // The session seam: the state, the catalogue as the tables, the subscriptions as the
    // symbol table (each row's chart symbol carries its feed), the first feed as the default.
    cxdata::session::SessionState sessionState() const override { return m_status; }
    bool isTablesLoaded() const override { return m_symbolListLoaded; }
    // Quotes of many exchange feeds and nothing to trade; each subscription row carries its
    // chart symbol.
    cxdata::BrokerCapabilities capabilities() const override;
    QAbstractItemModel *symbolTable() const override;
    int symbolTableColumn() const override;
    fx::DataFeed defaultDataFeed() const override;

    RpSymbolSubscriptionManager *subscriptionManager() const { return m_subscriptionManager; }

    // The catalogue sources. An invalid primary falls back to the shipped catalogue; an
    // invalid (empty) fallback means no second request is sent.
    void setCatalogueUrls(const QUrl &primary, const QUrl &fallback);
    QUrl primaryCatalogueUrl() const { return m_primaryUrl; }
    QUrl fallbackCatalogueUrl() const { return m_fallbackUrl; }
    // Reads "symbolCatalogue/primaryUrl" and "symbolCatalogue/fallbackUrl": http or https
    // addresses with a host; anything else leaves the default.
    void readCatalogueSettings(const QSettings &settings);
    // The catalogue installed next to the program (and copied next to it in the build folder).
    static QUrl shippedCatalogueUrl();

    // Its signals are those of ITradingSession.

public slots:
    // Returns at once; the work starts from the event loop.
    void login();
    void loginImp();
    void logout();
    void logoutImp();
    void reconnect();
    void reconnectImp();

private slots:
    void onSymbolsLoaded(bool error);
    void onDataFeedStatusChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState state);

private:
    void downloadSymbolCatalogue();
    void requestSymbolCatalogue(const QUrl &url, const QUrl &fallbackUrl);
    void onCatalogueReplyFinished(QNetworkReply *reply, IexJsonDocumentParser *worker, const QUrl &fallbackUrl);
    void parseSymbolCatalogue(IexJsonDocumentParser *worker, const QUrl &fallbackUrl);
    void releaseWorker(IexJsonDocumentParser *worker);

    void setStatus(cxdata::session::SessionState status, const char *word);
    void logInfo(const QString &message) const;
    void logError(const QString &message) const;

    QSharedPointer<kestal::Log> m_log;
    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
    QSharedPointer<RpSymbolRecordProvider> m_symbolRecordProvider;
    QNetworkAccessManager *m_networkAccessManager;
    RpSymbolSubscriptionManager *m_subscriptionManager;
    QVector<fx::DataFeed> m_dataFeeds;
    cxdata::session::SessionState m_status = cxdata::session::SessionState::Disconnected;
    bool m_symbolListLoaded = false;
    QUrl m_primaryUrl;
    QUrl m_fallbackUrl;
};

} // namespace rp
