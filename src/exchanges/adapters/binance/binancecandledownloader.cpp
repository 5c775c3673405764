/*
 * Fills in the Binance steps of a REST candle download: the table of interval codes, the request
 * of a stage and the reading of its rows. A stage brings its own code, limit and time range, while
 * the symbol comes from the request the downloader was made for.
 */
#include "exchanges/adapters/binance/binancecandledownloader.h"

#include <QJsonArray>


#include "exchanges/adapters/binance/binanceapiclient.h"

namespace bncq {
BinanceCandleDownloader::BinanceCandleDownloader(QSharedPointer<kestal::Log> log, BinanceApiClient *client,
                                                 const cxdata::PriceHistoryRequest &request, QObject *parent)
    : cxdata::RestCandleDownloader(QStringLiteral("BINANCE"), request, parent), m_log(std::move(log)), m_client(client)
{
}

BinanceCandleDownloader::~BinanceCandleDownloader() = default;

QVector<IntervalCode> BinanceCandleDownloader::codes() const
{
    return intervalcodes::binance();
}

QString BinanceCandleDownloader::unmappedIntervalText() const
{
    return QStringLiteral("interval error, not available from Binance");
}

QNetworkReply *BinanceCandleDownloader::send(const StageRequest &stage)
{
    // The client is held by a QPointer, which turns null when the client is destroyed; no request
    // is sent then.
    if (!m_client)
        return nullptr;
    KlinesRequest klines;
    klines.symbol = request().symbol;
    klines.interval = stage.code;
    klines.limit = stage.limit;
    klines.startTime = stage.start;
    klines.endTime = stage.end;
    const std::optional<QNetworkRequest> networkRequest = m_client->klinesRequest(klines);
    return networkRequest ? m_client->get(*networkRequest) : nullptr;
}

QVector<ExchangeCandle> BinanceCandleDownloader::parseCandles(const QJsonArray &rows) const
{
    return readKlines(rows);
}

QVector<ExchangeCandle> BinanceCandleDownloader::readKlines(const QJsonArray &rows)
{
    // The positions are those of open, high, low, close and volume; the time stands at 0. A row
    // [t, 10, 12, 9, 11, 500] gives open 10, high 12, low 9, close 11.
    return readTimedRows(rows, {1, 2, 3, 4, 5});
}

} // namespace bncq
