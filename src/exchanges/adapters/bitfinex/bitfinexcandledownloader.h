#pragma once

// History of the BITFINEX and ETHFINEX feeds from the exchange's own candles. Intervals the
// exchange lacks are built from the largest one of its table that divides them; the answer
// comes newest first and is put in time order here.

#include <QPointer>

#include "exchanges/adapters/common/restcandledownloader.h"

namespace kestal {
class Log;
}

namespace bfnx {

class BitfinexApiClient;

class BitfinexCandleDownloader : public cxdata::RestCandleDownloader
{
    Q_OBJECT

public:
    BitfinexCandleDownloader(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
                             const cxdata::PriceHistoryRequest &request, QObject *parent = nullptr);
    ~BitfinexCandleDownloader() override;

    // [time, open, close, high, low, volume] rows into candles in time order; a row that is
    // no array or has no time is no candle.
    static QVector<ExchangeCandle> readCandles(const QJsonArray &rows);
    // The exchange's error answer, ["error", code, message], as one text ("10020 time frame:
    // invalid"); empty for any other document.
    static QString errorAnswerText(const QJsonDocument &document);

protected:
    QVector<IntervalCode> codes() const override;
    QString unmappedIntervalText() const override;
    QNetworkReply *send(const StageRequest &request) override;
    QVector<ExchangeCandle> parseCandles(const QJsonArray &rows) const override;
    // The exchange also answers errors with status 200; such an answer is a failure, not an
    // empty history.
    void onDocument(Stage stage, const QJsonDocument &document) override;

private:
    QSharedPointer<kestal::Log> m_log;
    // The start-up wiring makes the client before the handler, so at shut-down it goes first.
    QPointer<BitfinexApiClient> m_client;
};

} // namespace bfnx
