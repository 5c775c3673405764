// REST candle answers of GDAX and Cryptowatch, each body through both decoders.
// Promises: GDAX candles come oldest first (a repeated time may stay) and inside the asked
// window; an error means no candles; error texts stay short. Cryptowatch candles have a
// close above zero and open and close inside their own low-high range.

#include <QDateTime>

#include "exchanges/clients/cryptowatch/ohlcparsertask.h"
#include "exchanges/clients/gdax/candle.h"
#include "fuzzcheck.h"

namespace {

void checkGdax(const QByteArray &body, const gdax::CandleRequest &request)
{
    const gdax::CandleDecodeResult result = gdax::decodeCandles(body, request);
    ORVANE_FUZZ_CHECK(result.error.isEmpty() || result.candles.isEmpty());
    ORVANE_FUZZ_CHECK(result.error.size() <= 512);
    ORVANE_FUZZ_CHECK(result.droppedRows >= 0);
    for (int i = 0; i < result.candles.size(); ++i) {
        const gdax::Candle &candle = result.candles.at(i);
        if (i > 0)
            ORVANE_FUZZ_CHECK(result.candles.at(i - 1).time <= candle.time);
        if (request.start.isValid())
            ORVANE_FUZZ_CHECK(candle.time >= request.start.toSecsSinceEpoch());
        if (request.end.isValid())
            ORVANE_FUZZ_CHECK(candle.time < request.end.toSecsSinceEpoch());
    }
}

void checkCryptowatch(const QByteArray &body)
{
    const cwch::OhlcParseOutcome outcome = cwch::OhlcParserTask::parse(body);
    ORVANE_FUZZ_CHECK(outcome.error.size() <= 512);
    ORVANE_FUZZ_CHECK(outcome.droppedRows >= 0);
    for (const QVector<cwch::OhlcCandle> &candles : outcome.candles) {
        if (!outcome.error.isEmpty())
            ORVANE_FUZZ_CHECK(candles.isEmpty());
        for (const cwch::OhlcCandle &candle : candles) {
            ORVANE_FUZZ_CHECK(candle.close > 0.0);
            ORVANE_FUZZ_CHECK(candle.low <= candle.high);
            ORVANE_FUZZ_CHECK(candle.low <= candle.open && candle.open <= candle.high);
            ORVANE_FUZZ_CHECK(candle.low <= candle.close && candle.close <= candle.high);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));

    checkGdax(body, gdax::CandleRequest());
    // The window of the seed answers, so that in-window rows and dropped ones both occur.
    gdax::CandleRequest window;
    window.productId = QStringLiteral("BTC-USD");
    window.start = QDateTime::fromSecsSinceEpoch(1516010400, Qt::UTC);
    window.end = QDateTime::fromSecsSinceEpoch(1516010520, Qt::UTC);
    window.granularity = 60;
    checkGdax(body, window);

    checkCryptowatch(body);
    return 0;
}
