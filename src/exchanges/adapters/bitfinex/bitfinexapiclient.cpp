/*
 * Joins the two sides of a Bitfinex-protocol feed in one client: a websocket stream, whose signals
 * are passed on unchanged and whose subscriptions are plain forwards, and REST candle requests.
 * The stream is made in the constructor from the configured address and a policy chosen by feed
 * name. For candles, candleRequest() builds the request or gives nothing, and get() sends it, so
 * the caller checks the first result before the second call.
 */
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include "exchanges/clients/bitfinex/websocketfeed.h"
#include "exchanges/clients/common/feedpolicy.h"
#include "exchanges/clients/common/resturl.h"

namespace bfnx {

// Only the exact name "ETHFINEX" selects the Ethfinex policy; every other name gets the Bitfinex
// one. The stream and the network manager are children of the client and live as long as it does.
BitfinexApiClient::BitfinexApiClient(QSharedPointer<kestal::Log> log, const BitfinexApiConfig &config,
                                     QObject *parent)
    : QObject(parent),
      m_log(std::move(log)),
      m_config(config),
      m_webSocketFeed(new WebSocketFeed(QUrl(config.webSocketUrl), this,
                                        config.feedName == QLatin1String("ETHFINEX") ? cxfeed::policies::Ethfinex
                                                                                     : cxfeed::policies::Bitfinex)),
      m_network(new QNetworkAccessManager(this))
{
    // Signals are tied to signals, so the client adds no handling of its own and listeners get the
    // records in the order in which the stream emits them.
    connect(m_webSocketFeed, &WebSocketFeed::tradeEvents, this, &BitfinexApiClient::tradeEvents);
    connect(m_webSocketFeed, &WebSocketFeed::lastTradeEvent, this, &BitfinexApiClient::lastTradeEvent);
    connect(m_webSocketFeed, &WebSocketFeed::tickerEvents, this, &BitfinexApiClient::tickerEvents);
    connect(m_webSocketFeed, &WebSocketFeed::tickerEvent, this, &BitfinexApiClient::tickerEvent);
    connect(m_webSocketFeed, &WebSocketFeed::connectionStateChanged, this, &BitfinexApiClient::connectionStateChanged);
}

BitfinexApiClient::~BitfinexApiClient() = default;

void BitfinexApiClient::setWebSocketUrl(const QUrl &url)
{
    // The address is kept in the configuration as well, because webSocketUrl() answers from there
    // and not from the stream.
    m_config.webSocketUrl = url.toString();
    m_webSocketFeed->setUrl(url);
}

ConnectionState BitfinexApiClient::connectionState() const
{
    return m_webSocketFeed->connectionState();
}

void BitfinexApiClient::subscribeTrades(const QString &symbol)
{
    m_webSocketFeed->subscribeTrades(symbol);
}

void BitfinexApiClient::unsubscribeTrades(const QString &symbol)
{
    m_webSocketFeed->unsubscribeTrades(symbol);
}

void BitfinexApiClient::subscribeTicker(const QString &symbol)
{
    m_webSocketFeed->subscribeTicker(symbol);
}

void BitfinexApiClient::unsubscribeTicker(const QString &symbol)
{
    m_webSocketFeed->unsubscribeTicker(symbol);
}

std::optional<QNetworkRequest> BitfinexApiClient::candleRequest(const CandleRequest &request) const
{
    // All three are parts of the path, and a missing one would give a different address: "1h",
    // "tBTCUSD" and "hist" make "/candles/trade:1h:tBTCUSD/hist".
    if (request.timeframe.isEmpty() || request.symbol.isEmpty() || request.section.isEmpty())
        return std::nullopt;
    // Timeframe and symbol come from tables and the catalogue; each is kept inside its own
    // part of the path, so neither can reach another resource.
    QUrl url = cxrest::restUrl(m_config.restBaseUrl, QStringLiteral("/candles/trade:%1:%2/%3"),
                               {request.timeframe, request.symbol, request.section});
    if (url.isEmpty())
        return std::nullopt;
    QUrlQuery query;
    // A limit of 5000 is sent as 1000, so a caller wanting more candles has to ask in several
    // requests. With 0 or less the parameter is left out.
    if (request.limit > 0)
        query.addQueryItem(QStringLiteral("limit"), QString::number(qMin(request.limit, kMaxCandles)));
    // Both ends of the range are sent as milliseconds since 1970 in UTC, and either may be
    // missing.
    if (request.start.isValid())
        query.addQueryItem(QStringLiteral("start"), QString::number(request.start.toMSecsSinceEpoch()));
    if (request.end.isValid())
        query.addQueryItem(QStringLiteral("end"), QString::number(request.end.toMSecsSinceEpoch()));
    // Newest first is the exchange's own order, so only the ascending one has to be asked for.
    if (!request.newestFirst)
        query.addQueryItem(QStringLiteral("sort"), QStringLiteral("1"));
    url.setQuery(query);
    return QNetworkRequest(url);
}

// The caller releases the reply with deleteLater(); the manager is only its parent.
QNetworkReply *BitfinexApiClient::get(const QNetworkRequest &request)
{
    return m_network->get(request);
}

} // namespace bfnx
