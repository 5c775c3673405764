// Candle answers decoded per second, from the body bytes to candle records: the GDAX candles
// list (300 rows is the exchange's largest page) and a Cryptowatch OHLC answer with several
// periods. Both run on the global thread pool in the application, so this is the throughput
// of one pool thread.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "exchanges/clients/cryptowatch/ohlcparsertask.h"
#include "exchanges/clients/gdax/candle.h"

namespace {

// Divisible by 3600, and so by each period used below (60, 180, 300, 900, 3600): every generated
// bar starts on a boundary of its period.
constexpr qint64 kStart = 1516010400;

// Rows run newest first, each as time, low, high, open, close, volume. Row 0 is
// [1516010400,9587.50,9614.25,9600.00,9603.50,1.00000000], and row 1 is 60 seconds earlier.
QByteArray gdaxAnswer(int rows)
{
    QByteArray body("[");
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            body.append(',');
        const double open = 9600.0 + i % 97;
        body.append('[').append(QByteArray::number(kStart - i * 60)).append(',');
        body.append(QByteArray::number(open - 12.5, 'f', 2)).append(',');
        body.append(QByteArray::number(open + 14.25, 'f', 2)).append(',');
        body.append(QByteArray::number(open, 'f', 2)).append(',');
        body.append(QByteArray::number(open + 3.5, 'f', 2)).append(',');
        body.append(QByteArray::number(1.0 + (i % 113) * 0.37, 'f', 8)).append(']');
    }
    body.append(']');
    return body;
}

// One array per period, keyed by the period in seconds. Unlike the GDAX rows, these run oldest
// first, put open before high and low, and end with a seventh value, the volume times the open.
QByteArray cryptowatchAnswer(int rowsPerPeriod, const QList<int> &periods)
{
    QByteArray body(R"({"result":{)");
    for (int p = 0; p < periods.size(); ++p) {
        if (p > 0)
            body.append(',');
        body.append('"').append(QByteArray::number(periods.at(p))).append("\":[");
        for (int i = 0; i < rowsPerPeriod; ++i) {
            if (i > 0)
                body.append(',');
            const double open = 9600.0 + i % 97;
            // Widened before multiplying: at a period of 3600 the product leaves the int range
            // once i passes 596,523.
            body.append('[').append(QByteArray::number(kStart + qint64(i) * periods.at(p))).append(',');
            body.append(QByteArray::number(open, 'f', 2)).append(',');
            body.append(QByteArray::number(open + 14.25, 'f', 2)).append(',');
            body.append(QByteArray::number(open - 12.5, 'f', 2)).append(',');
            body.append(QByteArray::number(open + 3.5, 'f', 2)).append(',');
            body.append(QByteArray::number(1.0 + (i % 113) * 0.37, 'f', 8)).append(',');
            body.append(QByteArray::number((1.0 + (i % 113) * 0.37) * open, 'f', 2)).append(']');
        }
        body.append(']');
    }
    body.append(R"(},"allowance":{"cost":1,"remaining":7999}})");
    return body;
}

// The body is built once, outside the timed loop, so only decoding is measured. The row count is
// checked in each iteration, because a decode that dropped rows would do less work and look
// faster.
void BM_GdaxCandleDecode(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QByteArray body = gdaxAnswer(rows);
    const gdax::CandleRequest request;
    for (auto _ : state) {
        const gdax::CandleDecodeResult result = gdax::decodeCandles(body, request);
        if (result.candles.size() != rows)
            state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(result.candles.constData());
    }
    // Items are rows, so the reported item rate is candles per second.
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_GdaxCandleDecode)->Arg(300)->Arg(100000);

void BM_CryptowatchOhlcParse(benchmark::State &state)
{
    const int rowsPerPeriod = int(state.range(0));
    const QList<int> periods = {60, 180, 300, 900, 3600};
    const QByteArray body = cryptowatchAnswer(rowsPerPeriod, periods);
    // Summed over the five periods: 1,000 rows each make 5,000, and 20,000 make 100,000, as many
    // as the larger GDAX run.
    const int rows = rowsPerPeriod * periods.size();
    for (auto _ : state) {
        const cwch::OhlcParseOutcome outcome = cwch::OhlcParserTask::parse(body);
        // The size of candles counts periods, not rows, so a row lost within a period shows only
        // through droppedRows.
        if (outcome.candles.size() != periods.size() || outcome.droppedRows != 0)
            state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(outcome.candles.size());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CryptowatchOhlcParse)->Arg(1000)->Arg(20000);

} // namespace
