#pragma once

// History of the BINANCE feed from the exchange's klines. Intervals the exchange lacks are
// built from the largest one of its table that divides them.

#include <QPointer>

#include "exchanges/adapters/common/restcandledownloader.h"

namespace kestal {
class Log;
}

namespace bncq {

class BinanceApiClient;

class BinanceCandleDownloader : public cxdata::RestCandleDownloader
{
    Q_OBJECT

public:
    BinanceCandleDownloader(QSharedPointer<kestal::Log> log, BinanceApiClient *client,
                            const cxdata::PriceHistoryRequest &request, QObject *parent = nullptr);
    ~BinanceCandleDownloader() override;

    // [open time, open, high, low, close, volume, ...] rows into candles, in the order given.
    // Prices are written as text; a price sent as a number is read as that number. A row
    // that is no array or has no time is no candle.
    static QVector<ExchangeCandle> readKlines(const QJsonArray &rows);

protected:
    QVector<IntervalCode> codes() const override;
    QString unmappedIntervalText() const override;
    QNetworkReply *send(const StageRequest &request) override;
    QVector<ExchangeCandle> parseCandles(const QJsonArray &rows) const override;

private:
    QSharedPointer<kestal::Log> m_log;
    QPointer<BinanceApiClient> m_client;
};

} // namespace bncq
