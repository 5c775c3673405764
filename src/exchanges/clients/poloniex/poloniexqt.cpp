/*
 * Builds the two public GET requests, chart data and trade history, through one shared helper.
 * They differ only in the command and in the period, which the helper takes as a pointer so that
 * null can mean "leave it out". No request is built without a pair and a valid start, so callers
 * must check the optional.
 */
#include "exchanges/clients/poloniex/poloniexqt.h"

#include <QUrlQuery>

#include "exchanges/clients/common/resturl.h"

namespace polo {

QString PoloniexQt::defaultRestBaseUrl()
{
    return QStringLiteral("https://poloniex.com");
}

PoloniexQt::PoloniexQt(QObject *parent, cxdata::Clock *clock)
    : RestFeedClient(parent, clock, defaultRestBaseUrl())
{
    forwardFeedSignals();
}

PoloniexQt::~PoloniexQt() = default;

std::optional<QNetworkRequest> PoloniexQt::createChartDataRequest(const ChartDataRequest &request) const
{
    // The pointer refers to the caller's request and is used only during this call.
    return publicRequest("returnChartData", request.currencyPair, request.start, request.end, &request.period);
}

std::optional<QNetworkRequest> PoloniexQt::createTradeHistoryRequest(const TradeHistoryRequest &request) const
{
    return publicRequest("returnTradeHistory", request.currencyPair, request.start, request.end, nullptr);
}

std::optional<QNetworkRequest> PoloniexQt::publicRequest(const char *command, const QString &pair,
                                                         const QDateTime &start, const QDateTime &end,
                                                         const qint64 *period) const
{
    if (pair.isEmpty() || !start.isValid())
        return std::nullopt;
    QUrl url = cxrest::restUrl(restBaseUrl(), QStringLiteral("/public"), {});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("command"), QLatin1String(command));
    query.addQueryItem(QStringLiteral("currencyPair"), cxrest::encodedQueryValue(pair));
    if (period)
        query.addQueryItem(QStringLiteral("period"), QString::number(*period));
    // Times go out in whole seconds: 1500000000999 ms becomes 1500000000.
    query.addQueryItem(QStringLiteral("start"), QString::number(start.toMSecsSinceEpoch() / 1000));
    // An invalid end leaves the range open by sending a second far in the future instead of
    // dropping the parameter.
    query.addQueryItem(QStringLiteral("end"), end.isValid() ? QString::number(end.toMSecsSinceEpoch() / 1000)
                                                            : QStringLiteral("9999999999"));
    url.setQuery(query);
    return QNetworkRequest(url);
}

} // namespace polo
