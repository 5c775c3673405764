#pragma once

// History of the HITBTC feed from HitBTC's own candles. HitBTC takes no dates, only a period
// and how many of the newest candles to give, so every span of a request becomes a count of
// candles back from now. Its candles are objects with ISO 8601 times.

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QSharedPointer>

#include <optional>

#include "exchanges/adapters/common/jsonstagedownloader.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"

namespace kestal {
class Log;
}

namespace hitb {

class HitBtcCandleDownloader : public cxdata::JsonStageDownloader
{
    Q_OBJECT

public:
    HitBtcCandleDownloader(QSharedPointer<kestal::Log> log, HitBtcQt *client,
                           const cxdata::PriceHistoryRequest &request, QObject *parent = nullptr,
                           cxdata::Clock *clock = cxdata::Clock::instance());
    ~HitBtcCandleDownloader() override;

    // Candles in the answer's order; with `stopAtMs` the first one at or after it ends the
    // list. An element without a readable time is left out.
    static QVector<ExchangeCandle> readCandles(const QJsonArray &rows, std::optional<qint64> stopAtMs = std::nullopt);

    // Whole bars of (unit, count) from `date` up to `now`: by their length up to hours,
    // calendar days for days, and rounded up for weeks (7 days), months (30), quarters (90)
    // and years (365); 0 for ticks.
    static qint64 barsBackFromNow(const QDateTime &date, cxdata::marketdata::DataIntervalType unit, int count,
                                  const QDateTime &now);

protected:
    void start() override;
    void onDocument(Stage stage, const QJsonDocument &document) override;

private:
    void send(Stage stage, const CandlesRequest &request);
    // How many finer candles complete the newest bar: bars of that size since the newest
    // main candle, times how many of them one requested bar holds.
    int followUpLimit(Stage stage, int fallback) const;

    QSharedPointer<kestal::Log> m_log;
    QPointer<HitBtcQt> m_client;
    CandlesRequest m_sent;
};

} // namespace hitb
