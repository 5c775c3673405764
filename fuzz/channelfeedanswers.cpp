// What the OKEx, HitBTC, Poloniex and Huobi downloaders read from outside: candle rows of
// their answers and Poloniex's trade history, each body through every reader (Huobi's rows
// also from the "data" member of an object body).
// Promises: no reader makes more candles than there are rows, every number a candle holds is
// finite, no candle lies before 1970 where the exchange never sends one (OKEx, Poloniex,
// Huobi), a reader told to stop at a time keeps only earlier candles, and Poloniex's minute
// candles come one per minute, in time order, with low not above high.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "exchanges/adapters/hitbtc/hitbtccandledownloader.h"
#include "exchanges/adapters/huobi/huobicandledownloader.h"
#include "exchanges/adapters/okex/okexcandledownloader.h"
#include "exchanges/adapters/poloniex/poloniexcandledownloader.h"
#include "fuzzcheck.h"

namespace {

void checkCandles(const QVector<ExchangeCandle> &candles, int rows, bool afterEpoch)
{
    ORVANE_FUZZ_CHECK(candles.size() <= rows);
    for (const ExchangeCandle &c : candles) {
        ORVANE_FUZZ_CHECK(std::isfinite(c.open) && std::isfinite(c.high) && std::isfinite(c.low));
        ORVANE_FUZZ_CHECK(std::isfinite(c.close) && std::isfinite(c.volume));
        ORVANE_FUZZ_CHECK(c.time > -9000000000000000LL && c.time < 9000000000000000LL);
        if (afterEpoch)
            ORVANE_FUZZ_CHECK(c.time >= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonArray rows = document.array();

    checkCandles(okex::OkexCandleDownloader::readCandles(rows), rows.size(), true);
    const qint64 stopAt = 1516010400000;
    const QVector<ExchangeCandle> stopped = okex::OkexCandleDownloader::readCandles(rows, stopAt);
    checkCandles(stopped, rows.size(), true);
    for (const ExchangeCandle &c : stopped)
        ORVANE_FUZZ_CHECK(c.time < stopAt);

    checkCandles(hitb::HitBtcCandleDownloader::readCandles(rows), rows.size(), false);
    for (const ExchangeCandle &c : hitb::HitBtcCandleDownloader::readCandles(rows, stopAt))
        ORVANE_FUZZ_CHECK(c.time < stopAt);

    checkCandles(polo::PoloniexCandleDownloader::readCandles(rows), rows.size(), true);
    const QVector<ExchangeCandle> minutes = polo::PoloniexCandleDownloader::tradesToMinuteCandles(rows);
    checkCandles(minutes, rows.size(), true);
    for (int i = 0; i < minutes.size(); ++i) {
        ORVANE_FUZZ_CHECK(minutes.at(i).time % 60000 == 0);
        ORVANE_FUZZ_CHECK(minutes.at(i).low <= minutes.at(i).high);
        if (i > 0)
            ORVANE_FUZZ_CHECK(minutes.at(i - 1).time < minutes.at(i).time);
    }

    checkCandles(huobi::HuobiCandleDownloader::readCandles(rows), rows.size(), true);
    const QJsonArray huobiRows = document.object().value(QLatin1String("data")).toArray();
    checkCandles(huobi::HuobiCandleDownloader::readCandles(huobiRows), huobiRows.size(), true);
    return 0;
}
