// Bitfinex websocket frames through the feed's parser worker, with a trades channel (17) and
// a ticker channel (18) already confirmed. Promises: a trade record holds an id, a time, an
// amount and a price as finite numbers, no trade id comes out twice, its minute volume is a
// finite, non-negative number; a ticker record holds the bid, ask and last price as finite
// numbers; records name the symbol and pair of their channel. The records then run through
// the Bitfinex handler and its quote maker (handlerrig.h).

#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include <cmath>

#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

// The batches leave through the worker's timer; the target flushes them itself.
class Worker : public bfnx::BitfinexWebSocketWorker
{
public:
    using bfnx::BitfinexWebSocketWorker::BitfinexWebSocketWorker;
    using bfnx::BitfinexWebSocketWorker::flushBatches;
};

bool finiteNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));

    auto map = QSharedPointer<bfnx::SubscriptionMap>::create();
    map->insert(17, QStringLiteral("trades"), QStringLiteral("tBTCUSD"), QStringLiteral("BTCUSD"));
    map->insert(18, QStringLiteral("ticker"), QStringLiteral("tETHUSD"), QStringLiteral("ETHUSD"));
    Worker worker(map);
    QVector<bfnx::TradeEvent> trades;
    QVector<bfnx::TickerEvent> tickers;
    QObject::connect(&worker, &bfnx::BitfinexWebSocketWorker::tradeEvents,
                     [&](const QVector<bfnx::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &bfnx::BitfinexWebSocketWorker::tickerEvents,
                     [&](const QVector<bfnx::TickerEvent> &batch) { tickers += batch; });
    // Three times, as the server repeats a trade: it must still come out once.
    for (int i = 0; i < 3; ++i)
        worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.flushBatches();

    QSet<qint64> ids;
    for (const bfnx::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(trade.symbol == QLatin1String("tBTCUSD") && trade.pair == QLatin1String("BTCUSD"));
        for (int i = 0; i < 4; ++i)
            ORVANE_FUZZ_CHECK(finiteNumber(trade.data.at(i)));
        const qint64 id = qint64(trade.data.at(0).toDouble());
        ORVANE_FUZZ_CHECK(!ids.contains(id));
        ids.insert(id);
        ORVANE_FUZZ_CHECK(std::isfinite(trade.minuteVolume) && trade.minuteVolume >= 0.0);
    }
    for (const bfnx::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(ticker.symbol == QLatin1String("tETHUSD") && ticker.pair == QLatin1String("ETHUSD"));
        ORVANE_FUZZ_CHECK(finiteNumber(ticker.data.at(0)) && finiteNumber(ticker.data.at(2))
                          && finiteNumber(ticker.data.at(6)));
    }

    // Both channels' records are routed as the symbol the handler follows. The address is
    // loopback: the handler never opens it (no catalogue record), but it is no peer either.
    bfnx::BitfinexApiClient *client =
        fuzzrig::handler<bfnx::BitfinexPriceHistoryHandler>(QStringLiteral("tBTCUSD"), [](const auto &log, const auto &provider, QObject *owner) {
            const bfnx::BitfinexApiConfig config{QStringLiteral("http://127.0.0.1:9/v2"),
                                                 QStringLiteral("ws://127.0.0.1:9/ws/2"), QStringLiteral("BITFINEX")};
            return new bfnx::BitfinexPriceHistoryHandler(log, new bfnx::BitfinexApiClient(log, config, owner),
                                                         QStringLiteral("BITFINEX"), provider, owner);
        })->client();
    fuzzrig::deliver(client, &bfnx::BitfinexApiClient::lastTradeEvent, trades, QStringLiteral("tBTCUSD"));
    fuzzrig::deliver(client, &bfnx::BitfinexApiClient::tickerEvent, tickers, QStringLiteral("tBTCUSD"));
    return 0;
}
