/*
 * Turns a candle query into a network request for the public REST address, giving nothing when the
 * symbol or period is empty or the address comes out invalid.
 */
#include "exchanges/clients/hitbtc/hitbtcqt.h"

#include <QUrlQuery>

#include "exchanges/clients/common/resturl.h"

namespace hitb {

QString HitBtcQt::defaultRestBaseUrl()
{
    return QStringLiteral("https://api.hitbtc.com");
}

HitBtcQt::HitBtcQt(QObject *parent, cxdata::Clock *clock)
    : RestFeedClient(parent, clock, defaultRestBaseUrl())
{
    forwardFeedSignals();
}

HitBtcQt::~HitBtcQt() = default;

std::optional<QNetworkRequest> HitBtcQt::createCandlesRequest(const CandlesRequest &request) const
{
    if (request.symbol.isEmpty() || request.period.isEmpty())
        return std::nullopt;
    QUrl url = cxrest::restUrl(restBaseUrl(), QStringLiteral("/api/2/public/candles/%1"), {request.symbol});
    if (!url.isValid())
        return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("period"), cxrest::encodedQueryValue(request.period));
    // A limit of 0 or less is left out of the query, and a larger one is capped: CandleLimitCap +
    // 1 is sent as CandleLimitCap.
    if (request.limit > 0)
        query.addQueryItem(QStringLiteral("limit"), QString::number(qMin(request.limit, CandleLimitCap)));
    url.setQuery(query);
    return QNetworkRequest(url);
}

} // namespace hitb
