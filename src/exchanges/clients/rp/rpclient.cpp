#include "exchanges/clients/rp/rpclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

#include <algorithm>

#include "core/log.h"
#include "core/urlsetting.h"
#include "exchanges/clients/common/iexjsondocumentparser.h"
#include "exchanges/clients/rp/rpsymbolcatalogue.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "marketdata/ipricehistorymediator.h"

namespace rp {

namespace {

using cxdata::session::SessionState;

// Texts that come from the other end of a request are cut before they reach the log, so a
// hostile or broken server cannot flood it.
constexpr int kMaxRemoteText = 512;

QString cutRemoteText(const QString &text)
{
    return text.size() > kMaxRemoteText ? text.left(kMaxRemoteText) : text;
}

} // namespace

RpClient::RpClient(QSharedPointer<kestal::Log> log, cxdata::IPriceHistoryMediator *mediator,
                   QSharedPointer<RpSymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : ITradingSession(parent),
      m_log(std::move(log)),
      m_mediator(mediator),
      m_symbolRecordProvider(std::move(symbolRecordProvider)),
      m_networkAccessManager(new QNetworkAccessManager(this)),
      m_subscriptionManager(new RpSymbolSubscriptionManager(this)),
      m_primaryUrl(shippedCatalogueUrl())
{
    if (mediator) {
        connect(mediator, &cxdata::IPriceHistoryMediator::internalWatchlistChanged, m_subscriptionManager,
                [this](const fx::DataFeed &dataFeed, const QString &instrument, bool subscribed) {
                    const QVector<fx::ChartSymbol> symbols{fx::ChartSymbol(instrument, dataFeed)};
                    if (subscribed)
                        m_subscriptionManager->subscribe(symbols);
                    else
                        m_subscriptionManager->unsubscribe(symbols);
                });
        connect(mediator, &cxdata::IPriceHistoryMediator::chartSessionStateChanged, this,
                &RpClient::onDataFeedStatusChanged);
    }
    // The manager announces only real changes, so the mediator's echo of these calls stops
    // there instead of going round again.
    connect(m_subscriptionManager, &RpSymbolSubscriptionManager::symbolSubscriptionChanged, this,
            [this](const fx::ChartSymbol &symbol, bool subscribed) {
                if (!m_mediator)
                    return;
                if (subscribed)
                    m_mediator->addToInternalWatchlist(symbol.dataFeed, symbol.symbol);
                else
                    m_mediator->removeFromInternalWatchlist(symbol.dataFeed, symbol.symbol);
            });
}

RpClient::~RpClient() = default;

void RpClient::addDataFeed(const fx::DataFeed &dataFeed)
{
    m_dataFeeds.append(dataFeed);
}

QUrl RpClient::shippedCatalogueUrl()
{
    return QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath())
                                   .absoluteFilePath(QStringLiteral("symbol_attributes.json")));
}

void RpClient::setCatalogueUrls(const QUrl &primary, const QUrl &fallback)
{
    m_primaryUrl = primary.isValid() && !primary.isEmpty() ? primary : shippedCatalogueUrl();
    m_fallbackUrl = fallback;
}

void RpClient::readCatalogueSettings(const QSettings &settings)
{
    setCatalogueUrls(httpUrlSetting(settings, QStringLiteral("symbolCatalogue/primaryUrl")),
                     httpUrlSetting(settings, QStringLiteral("symbolCatalogue/fallbackUrl")));
}

void RpClient::logInfo(const QString &message) const
{
    if (m_log)
        m_log->info(message);
}

void RpClient::logError(const QString &message) const
{
    if (m_log)
        m_log->error(message);
}

void RpClient::setStatus(SessionState status, const char *word)
{
    m_status = status;
    emit updateSessionStatusChanged(status);
    // The state word stays untranslated: it names the state, whatever the language.
    logInfo(tr("RPX: ") + QLatin1String(word));
}

void RpClient::login()
{
    QTimer::singleShot(0, this, &RpClient::loginImp);
}

void RpClient::loginImp()
{
    if (m_status != SessionState::Connecting) {
        m_symbolListLoaded = false;
        setStatus(SessionState::Connecting, "Connecting");
    }
    // Also while connecting: every login downloads, and downloads apply in the order they end.
    downloadSymbolCatalogue();
}

void RpClient::logout()
{
    if (m_status == SessionState::Disconnected)
        return;
    m_symbolListLoaded = false;
    setStatus(SessionState::Disconnected, "Disconnected");
}

void RpClient::logoutImp() {}

void RpClient::reconnect()
{
    QTimer::singleShot(0, this, &RpClient::reconnectImp);
}

// Each exchange feed reconnects on its own; the session has nothing to do.
void RpClient::reconnectImp() {}

void RpClient::downloadSymbolCatalogue()
{
    requestSymbolCatalogue(m_primaryUrl, m_fallbackUrl);
}

void RpClient::requestSymbolCatalogue(const QUrl &url, const QUrl &fallbackUrl)
{
    QNetworkReply *reply = m_networkAccessManager->get(QNetworkRequest(url));
    logInfo(tr("RPX: Updating symbol list"));
    // Owned by the session, because the release with deleteLater below never happens when the
    // event loop has already ended. Deleting it under a running decode is safe: the decode
    // works on its own copy of the body, and the global thread pool is waited for at exit.
    auto *worker = new IexJsonDocumentParser(this);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, worker, fallbackUrl] { onCatalogueReplyFinished(reply, worker, fallbackUrl); });
    connect(worker, &IexJsonDocumentParser::finishedParsing, this,
            [this, worker, fallbackUrl] { parseSymbolCatalogue(worker, fallbackUrl); });
}

void RpClient::releaseWorker(IexJsonDocumentParser *worker)
{
    worker->setFinished();
    worker->deleteLater();
}

void RpClient::onCatalogueReplyFinished(QNetworkReply *reply, IexJsonDocumentParser *worker, const QUrl &fallbackUrl)
{
    // Should the event loop end first, the network access manager, the session's child,
    // still deletes the reply with the session.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        logInfo(tr("RPX: Symbol list request failed: %1").arg(cutRemoteText(reply->errorString())));
        if (fallbackUrl.isValid()) {
            worker->deleteLater();
            requestSymbolCatalogue(fallbackUrl, QUrl());
            return;
        }
        worker->hasError = true;
        worker->errorText = reply->errorString();
        worker->startParsing();
        return;
    }
    worker->body = reply->readAll();
    worker->startParsing();
}

void RpClient::parseSymbolCatalogue(IexJsonDocumentParser *worker, const QUrl &fallbackUrl)
{
    const QJsonDocument document = worker->hasError ? QJsonDocument() : worker->document();
    bool failed = worker->hasError;
    // A body that is not a JSON array is a broken answer, not an empty catalogue: taking it
    // as one would drop every row, record and subscription of the last good load.
    if (!failed && !document.isArray()) {
        const QString reason = worker->hasParseError() ? worker->parseErrorString()
                                                       : tr("the document is not an array");
        logInfo(tr("RPX: Symbol list unreadable: %1").arg(cutRemoteText(reason)));
        if (fallbackUrl.isValid()) {
            releaseWorker(worker);
            requestSymbolCatalogue(fallbackUrl, QUrl());
            return;
        }
        failed = true;
    }

    if (failed) {
        onSymbolsLoaded(true);
        logError(tr("RPX: Failed to update symbol list"));
        emit loginFailed(tr("Failed to update symbol list"));
    } else {
        const QVector<fx::DataFeed> feeds = m_mediator ? m_mediator->dataFeeds() : QVector<fx::DataFeed>();
        RpSymbolCatalogue catalogue = RpSymbolCatalogue::parse(document, feeds);
        std::stable_sort(catalogue.rows.begin(), catalogue.rows.end(), rowLessThan);
        m_subscriptionManager->setRows(std::move(catalogue.rows));
        if (m_symbolRecordProvider)
            m_symbolRecordProvider->setRecords(catalogue.records);
        onSymbolsLoaded(false);
        logInfo(tr("RPX: Updated symbol list"));
    }
    releaseWorker(worker);
}

void RpClient::onSymbolsLoaded(bool error)
{
    m_symbolListLoaded = !error;
    if (!error) {
        if (m_status != SessionState::Connected)
            setStatus(SessionState::Connected, "Connected");
        emit tablesLoaded();
    } else if (m_status != SessionState::Disconnected) {
        m_symbolListLoaded = false;
        setStatus(SessionState::Disconnected, "Disconnected");
    }
}

void RpClient::onDataFeedStatusChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState state)
{
    if (!m_dataFeeds.contains(dataFeed))
        return;
    if (state == SessionState::Reconnecting) {
        if (m_status != SessionState::Reconnecting && m_status != SessionState::PriceSessionReconnecting)
            setStatus(SessionState::PriceSessionReconnecting, "Price session reconnecting");
        return;
    }
    if (state != SessionState::Connected || m_status == SessionState::Connected)
        return;
    if (m_mediator) {
        // A feed that has subscribed symbols and is not active yet holds the session back;
        // one that nobody uses does not.
        for (const fx::DataFeed &feed : qAsConst(m_dataFeeds)) {
            if (m_mediator->chartSessionState(feed) != SessionState::Connected
                && !m_mediator->internalWatchlist(feed).isEmpty())
                return;
        }
    }
    setStatus(SessionState::Connected, "Connected");
}

} // namespace rp

namespace rp {

cxdata::BrokerCapabilities RpClient::capabilities() const
{
    return cxdata::BrokerCapability::QuotesOnly | cxdata::BrokerCapability::ChartSymbolRows;
}

QAbstractItemModel *RpClient::symbolTable() const
{
    return m_subscriptionManager;
}

int RpClient::symbolTableColumn() const
{
    return RpSymbolSubscriptionManager::DisplayTextColumn;
}

fx::DataFeed RpClient::defaultDataFeed() const
{
    return m_dataFeeds.isEmpty() ? fx::DataFeed() : m_dataFeeds.first();
}

} // namespace rp
