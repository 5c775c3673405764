#pragma once

// History of the POLONIEX feed from Poloniex's chart data and, for minute bars (which the
// chart data do not offer), from its trade history bucketed into one-minute candles off the
// GUI thread. The exchange has no hourly period: the newest bar of a long interval is
// completed from 30-minute candles, and only those.

#include <QFutureWatcher>
#include <QJsonArray>
#include <QPointer>
#include <QSharedPointer>

#include "exchanges/adapters/common/jsonstagedownloader.h"
#include "exchanges/clients/poloniex/poloniexqt.h"

namespace kestal {
class Log;
}

namespace polo {

class PoloniexCandleDownloader : public cxdata::JsonStageDownloader
{
    Q_OBJECT

public:
    PoloniexCandleDownloader(QSharedPointer<kestal::Log> log, PoloniexQt *client,
                             const cxdata::PriceHistoryRequest &request, QObject *parent = nullptr,
                             cxdata::Clock *clock = cxdata::Clock::instance());
    ~PoloniexCandleDownloader() override;

    // Chart-data rows in the answer's order; a row without a date after the epoch (the
    // exchange's "no data" row of zeros) is no candle.
    static QVector<ExchangeCandle> readCandles(const QJsonArray &rows);
    // Trades ("date" as "YYYY-MM-DD HH:MM:SS" in UTC, "rate" and "amount" as text) into one
    // candle per minute that holds trades, oldest first. Runs on any thread.
    static QVector<ExchangeCandle> tradesToMinuteCandles(const QJsonArray &trades);

protected:
    void start() override;
    void onDocument(Stage stage, const QJsonDocument &document) override;
    void cancelPending() override;

private:
    void sendChartData(Stage stage, const ChartDataRequest &request);
    QDateTime windowStartBefore(const QDateTime &end) const;

    QSharedPointer<kestal::Log> m_log;
    QPointer<PoloniexQt> m_client;
    ChartDataRequest m_sent;
    bool m_fromTrades = false;
    QFutureWatcher<QVector<ExchangeCandle>> m_trades;
};

} // namespace polo
