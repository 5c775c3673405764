#pragma once

// History of the OKEX feed from OKEx's own klines. OKEx takes a start ("since") or a count,
// answers with string prices, and closes its days at 00:00 UTC+08:00, so bars built from
// finer candles are cut in that zone as well.

#include <QJsonArray>
#include <QPointer>
#include <QSharedPointer>

#include <optional>

#include "exchanges/adapters/common/jsonstagedownloader.h"
#include "exchanges/clients/okex/okexqt.h"

namespace kestal {
class Log;
}

namespace okex {

class OkexCandleDownloader : public cxdata::JsonStageDownloader
{
    Q_OBJECT

public:
    // The exchange's zone, ahead of UTC.
    static constexpr qint64 ZoneOffsetMs = 8 * 3600 * 1000;

    OkexCandleDownloader(QSharedPointer<kestal::Log> log, OkexQt *client, const cxdata::PriceHistoryRequest &request,
                         QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~OkexCandleDownloader() override;

    // The rows of a kline answer, [ms, open, high, low, close, volume] each, in the answer's
    // order; with `stopAtMs` the first row at or after it ends the list.
    static QVector<ExchangeCandle> readCandles(const QJsonArray &rows, std::optional<qint64> stopAtMs = std::nullopt);

protected:
    void start() override;
    void onDocument(Stage stage, const QJsonDocument &document) override;

private:
    void send(Stage stage, const KlineRequest &request);

    QSharedPointer<kestal::Log> m_log;
    // The facade belongs to the handler; a download still pending at shut-down must not
    // reach one that is gone.
    QPointer<OkexQt> m_client;
    KlineRequest m_sent;
};

} // namespace okex
