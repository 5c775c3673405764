#include "exchanges/clients/hitbtc/hitbtcqt.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include "exchanges/clients/common/resturl.h"

namespace hitb {

QString HitBtcQt::defaultRestBaseUrl()
{
    return QStringLiteral("https://api.hitbtc.com");
}

HitBtcQt::HitBtcQt(QObject *parent, cxdata::Clock *clock)
    : QObject(parent)
    , m_feed(new HitBtcWebSocketFeed(this, clock))
    , m_manager(new QNetworkAccessManager(this))
    , m_restBaseUrl(defaultRestBaseUrl())
{
    connect(m_feed, &HitBtcWebSocketFeed::lastTradeEvent, this, &HitBtcQt::lastTradeEvent);
    connect(m_feed, &HitBtcWebSocketFeed::tickerEvent, this, &HitBtcQt::tickerEvent);
    connect(m_feed, &HitBtcWebSocketFeed::connectionStateChanged, this, &HitBtcQt::connectionStateChanged);
}

HitBtcQt::~HitBtcQt() = default;

std::optional<QNetworkRequest> HitBtcQt::createCandlesRequest(const CandlesRequest &request) const
{
    if (request.symbol.isEmpty() || request.period.isEmpty())
        return std::nullopt;
    QUrl url = cxrest::restUrl(m_restBaseUrl, QStringLiteral("/api/2/public/candles/%1"), {request.symbol});
    if (!url.isValid())
        return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("period"), cxrest::encodedQueryValue(request.period));
    if (request.limit > 0)
        query.addQueryItem(QStringLiteral("limit"), QString::number(qMin(request.limit, CandleLimitCap)));
    url.setQuery(query);
    return QNetworkRequest(url);
}

QNetworkReply *HitBtcQt::get(const QNetworkRequest &request)
{
    return m_manager->get(request);
}

} // namespace hitb
