#pragma once

// History of the HUOBI feed. Huobi answers kline requests over the stream's own socket, and
// closes its days at 00:00 UTC+08:00, so bars built from finer candles are cut in that zone.
// Only intervals served by whole hours, days or longer complete their newest bar from
// finer candles; the 5-, 15- and 30-minute codes cannot be topped up exactly.

#include <QJsonArray>
#include <QPointer>
#include <QSharedPointer>

#include "exchanges/adapters/common/stagedcandledownloader.h"
#include "exchanges/clients/huobi/huobiqt.h"

namespace kestal {
class Log;
}

namespace huobi {

class HuobiCandleDownloader : public cxdata::StagedCandleDownloader
{
    Q_OBJECT

public:
    static constexpr qint64 ZoneOffsetMs = 8 * 3600 * 1000;
    // The most candles one kline request may ask for.
    static constexpr qint64 MaxCandles = 2000;

    HuobiCandleDownloader(QSharedPointer<kestal::Log> log, HuobiQt *client, const cxdata::PriceHistoryRequest &request,
                          QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HuobiCandleDownloader() override;

    void run() override;

    // The "data" rows of a kline reply in its order; a row without a usable "id" is no candle.
    static QVector<ExchangeCandle> readCandles(const QJsonArray &rows);

protected:
    void cancelPending() override;

private slots:
    void runImp();

private:
    void send(Stage stage, const KlineRequest &request);
    void onReply(Stage stage, WebSocketResponse *response);
    void assembleResponse();

    QSharedPointer<kestal::Log> m_log;
    QPointer<HuobiQt> m_client;
    KlineRequest m_sent;
    QPointer<WebSocketResponse> m_response;
    bool m_hourlyTopUp = false;
    bool m_minuteTopUp = false;
    QVector<ExchangeCandle> m_mainCandles;
    QVector<ExchangeCandle> m_hourlyCandles;
    QVector<ExchangeCandle> m_minuteCandles;
};

} // namespace huobi
