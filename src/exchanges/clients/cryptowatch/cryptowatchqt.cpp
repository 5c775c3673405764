/*
 * Builds candle requests and sends them in two separate steps: createOhlcRequest() only assembles
 * the address and query, while get() sends whatever request it is handed and returns a wrapper
 * that signals the end.
 */
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QUrlQuery>

#include "exchanges/clients/common/resturl.h"
#include "exchanges/clients/cryptowatch/futurenetworkreply.h"

namespace cwch {

QString CryptowatchQt::defaultBaseUrl()
{
    return QStringLiteral("https://api.cryptowat.ch");
}

CryptowatchQt::CryptowatchQt(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_baseUrl(defaultBaseUrl())
{
}

CryptowatchQt::~CryptowatchQt() = default;

QNetworkRequest CryptowatchQt::createOhlcRequest(const OhlcRequest &request) const
{
    QUrl url = cxrest::restUrl(m_baseUrl, QStringLiteral("/markets/%1/%2/ohlc"),
                               {request.exchange, request.pair});
    if (url.isEmpty())
        return QNetworkRequest();

    QUrlQuery query;
    if (request.before.isValid())
        query.addQueryItem(QStringLiteral("before"), QString::number(request.before.toMSecsSinceEpoch() / 1000));
    if (request.after.isValid())
        query.addQueryItem(QStringLiteral("after"), QString::number(request.after.toMSecsSinceEpoch() / 1000));
    if (!request.periods.isEmpty()) {
        QStringList periods;
        periods.reserve(request.periods.size());
        for (int period : request.periods)
            periods.append(QString::number(period));
        // Periods 60 and 300 are sent as the one value 60,300 rather than as repeated items.
        query.addQueryItem(QStringLiteral("periods"), cxrest::encodedQueryValue(periods.join(QLatin1Char(','))));
    }
    url.setQuery(query);
    return QNetworkRequest(url);
}

FutureNetworkReply *CryptowatchQt::get(const QNetworkRequest &request)
{
    auto *reply = new FutureNetworkReply(request);
    // Network replies signal their end from the event loop, so connecting after the send misses
    // nothing. The reply is a child of the manager: destroying the client deletes it too, and the
    // wrapper's networkReply() turns null.
    reply->setNetworkReply(m_manager->get(request));
    return reply;
}

} // namespace cwch
