/*
 * Turns a kline request into a URL and sends it through the client's own network manager. Building
 * and sending are two steps: klinesRequest() gives a request or nothing, and get() starts whatever
 * request it is handed, so the caller checks the first result before the second call. The base
 * address is read at each build, so a changed one counts from the next request on.
 */
#include "exchanges/adapters/binance/binanceapiclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include "exchanges/clients/common/resturl.h"

namespace bncq {

BinanceApiClient::BinanceApiClient(QSharedPointer<kestal::Log> log, QObject *parent)
    : QObject(parent),
      m_log(std::move(log)),
      m_restBaseUrl(QString::fromLatin1(kDefaultRestBaseUrl)),
      m_network(new QNetworkAccessManager(this))
{
}

BinanceApiClient::~BinanceApiClient() = default;

std::optional<QNetworkRequest> BinanceApiClient::klinesRequest(const KlinesRequest &request) const
{
    if (request.symbol.isEmpty() || request.interval.isEmpty())
        return std::nullopt;
    QUrl url = cxrest::restUrl(m_restBaseUrl, QStringLiteral("/api/v1/klines"), {});
    if (url.isEmpty())
        return std::nullopt;
    // The symbol comes from the catalogue or the user: encoded as a whole value, a '&' or
    // '=' in it cannot add a parameter of its own.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), cxrest::encodedQueryValue(request.symbol));
    query.addQueryItem(QStringLiteral("interval"), cxrest::encodedQueryValue(request.interval));
    if (request.limit > 0)
        query.addQueryItem(QStringLiteral("limit"), QString::number(request.limit));
    // Times go out as milliseconds since 1970 in UTC: 2021-01-01T00:00:00Z becomes 1609459200000.
    if (request.startTime.isValid())
        query.addQueryItem(QStringLiteral("startTime"), QString::number(request.startTime.toMSecsSinceEpoch()));
    if (request.endTime.isValid())
        query.addQueryItem(QStringLiteral("endTime"), QString::number(request.endTime.toMSecsSinceEpoch()));
    url.setQuery(query);
    return QNetworkRequest(url);
}

// The caller releases the reply with deleteLater(); until then it is a child of the manager and
// would go with the client.
QNetworkReply *BinanceApiClient::get(const QNetworkRequest &request)
{
    return m_network->get(request);
}

} // namespace bncq
