#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"

#include <QJsonArray>

#include <algorithm>

#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"

namespace bfnx {
BitfinexCandleDownloader::BitfinexCandleDownloader(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
                                                   const cxdata::PriceHistoryRequest &request, QObject *parent)
    : cxdata::RestCandleDownloader(QStringLiteral("BITFINEX"), request, parent), m_log(std::move(log)), m_client(client)
{
}

BitfinexCandleDownloader::~BitfinexCandleDownloader() = default;

QVector<IntervalCode> BitfinexCandleDownloader::codes() const
{
    return intervalcodes::bitfinex();
}

QString BitfinexCandleDownloader::unmappedIntervalText() const
{
    return QStringLiteral("interval error, not available from Bitfinex");
}

QNetworkReply *BitfinexCandleDownloader::send(const StageRequest &stage)
{
    if (!m_client)
        return nullptr;
    CandleRequest candles;
    candles.timeframe = stage.code;
    candles.symbol = request().symbol;
    candles.section = QStringLiteral("hist");
    candles.limit = stage.limit;
    candles.start = stage.start;
    candles.end = stage.end;
    const std::optional<QNetworkRequest> networkRequest = m_client->candleRequest(candles);
    return networkRequest ? m_client->get(*networkRequest) : nullptr;
}

QVector<ExchangeCandle> BitfinexCandleDownloader::parseCandles(const QJsonArray &rows) const
{
    return readCandles(rows);
}

QVector<ExchangeCandle> BitfinexCandleDownloader::readCandles(const QJsonArray &rows)
{
    QVector<ExchangeCandle> candles = readTimedRows(rows, {1, 3, 4, 2, 5});
    std::stable_sort(candles.begin(), candles.end(),
                     [](const ExchangeCandle &a, const ExchangeCandle &b) { return a.time < b.time; });
    return candles;
}

} // namespace bfnx
