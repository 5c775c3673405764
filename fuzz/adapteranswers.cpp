// What the Bitfinex, Binance, Bitstamp and WEX adapters read from outside: candle rows of the
// two REST answers, and the trade messages of the two Pusher channels, each body through
// every reader.
// Promises: Bitfinex candles come in time order, no candle reader makes more candles than
// there are rows, every number a candle holds is finite, its volume not negative and its time
// after 1970; a WEX trade carries a finite price and a non-negative amount, and a Bitstamp
// trade a usable time and a non-negative amount, its minute volume never below that amount.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "exchanges/adapters/binance/binancecandledownloader.h"
#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/wex/wexpusherclient.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

// The workers hand their queue over on their timer; here it is asked for directly.
class BitstampWorker : public bstamp::BitstampTickWorker
{
public:
    using bstamp::BitstampTickWorker::flushQueue;
};

class WexWorker : public wex::WexTickWorker
{
public:
    using wex::WexTickWorker::flushQueue;
};

void checkCandles(const QVector<ExchangeCandle> &candles, int rows)
{
    ORVANE_FUZZ_CHECK(candles.size() <= rows);
    for (const ExchangeCandle &c : candles) {
        ORVANE_FUZZ_CHECK(std::isfinite(c.open) && std::isfinite(c.high) && std::isfinite(c.low));
        ORVANE_FUZZ_CHECK(std::isfinite(c.close) && std::isfinite(c.volume) && c.volume >= 0.0);
        ORVANE_FUZZ_CHECK(c.time >= 1 && c.time <= cxfeed::kLatestTimeMs);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const QJsonArray rows = QJsonDocument::fromJson(body).array();

    const QVector<ExchangeCandle> bitfinex = bfnx::BitfinexCandleDownloader::readCandles(rows);
    checkCandles(bitfinex, rows.size());
    for (int i = 1; i < bitfinex.size(); ++i)
        ORVANE_FUZZ_CHECK(bitfinex.at(i - 1).time <= bitfinex.at(i).time);
    checkCandles(bncq::BinanceCandleDownloader::readKlines(rows), rows.size());

    const QString message = QString::fromUtf8(body);
    BitstampWorker bitstamp;
    QObject::connect(&bitstamp, &bstamp::BitstampTickWorker::tradeEvents, [](const QVector<bstamp::TradeEvent> &trades) {
        for (const bstamp::TradeEvent &trade : trades)
            fuzzrig::checkTradeRecord(trade);
    });
    bitstamp.enqueueTextMessage(QStringLiteral("trade"), QStringLiteral("btcusd"), message);
    bitstamp.enqueueTextMessage(QStringLiteral("trade"), QStringLiteral("btcusd"), message);
    bitstamp.flushQueue();

    WexWorker wexWorker;
    QObject::connect(&wexWorker, &wex::WexTickWorker::tradeEvents, [](const QVector<wex::TradeEvent> &trades) {
        for (const wex::TradeEvent &trade : trades)
            fuzzrig::checkTradeRecord(trade);
    });
    wexWorker.enqueueTextMessage(QStringLiteral("trades"), QStringLiteral("btc_usd"), message);
    wexWorker.flushQueue();
    return 0;
}
