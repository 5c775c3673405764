#include "exchanges/adapters/binance/binancecandledownloader.h"

#include <QJsonArray>

#include <cmath>

#include "exchanges/adapters/binance/binanceapiclient.h"

namespace bncq {
namespace {

double priceAt(const QJsonArray &row, int index)
{
    const QJsonValue value = row.at(index);
    double number = 0.0;
    if (value.isString()) {
        bool ok = false;
        number = value.toString().toDouble(&ok);
        if (!ok)
            number = 0.0;
    } else if (value.isDouble()) {
        number = value.toDouble();
    }
    return std::isfinite(number) ? number : 0.0;
}

} // namespace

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
    return readTimedRows(rows, {1, 2, 3, 4, 5}, priceAt);
}

} // namespace bncq
