// Bitfinex websocket frames through the feed's parser worker, with a trades channel (17) and
// a ticker channel (18) already confirmed. Promises: a trade record is a usable shared trade
// record (a time, a price above 0, an amount not below 0, a finite minute volume) naming the
// symbol of its channel, and a frame repeated by the server gives its trades once; a ticker
// record holds the bid, ask and last price as finite numbers (read from numbers or text), a
// change that is finite or not-a-number and a usable time, and names the symbol and pair of
// its channel. The records then run through the Bitfinex handler and its quote maker, in
// batches as the client hands them on (handlerrig.h).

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

    for (const bfnx::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(trade.symbol == QLatin1String("tBTCUSD"));
        fuzzrig::checkTradeRecord(trade);
    }
    // The frame once gives as many trades as the frame three times.
    Worker once(map);
    int onceCount = 0;
    QObject::connect(&once, &bfnx::BitfinexWebSocketWorker::tradeEvents,
                     [&](const QVector<bfnx::TradeEvent> &batch) { onceCount += batch.size(); });
    once.enqueueTextMessage(QString::fromUtf8(frame));
    once.flushBatches();
    ORVANE_FUZZ_CHECK(onceCount == trades.size());
    for (const bfnx::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(ticker.symbol == QLatin1String("tETHUSD") && ticker.pair == QLatin1String("ETHUSD"));
        ORVANE_FUZZ_CHECK(std::isfinite(ticker.bid) && std::isfinite(ticker.ask) && std::isfinite(ticker.last));
        ORVANE_FUZZ_CHECK(std::isnan(ticker.change) || std::isfinite(ticker.change));
        ORVANE_FUZZ_CHECK(cxfeed::isUsableTimeMs(ticker.time));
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
    fuzzrig::deliver(client, &bfnx::BitfinexApiClient::tradeEvents, trades, QStringLiteral("tBTCUSD"));
    fuzzrig::deliver(client, &bfnx::BitfinexApiClient::lastTradeEvent, trades, QStringLiteral("tBTCUSD"));
    fuzzrig::deliver(client, &bfnx::BitfinexApiClient::tickerEvents, tickers, QStringLiteral("tBTCUSD"));
    fuzzrig::deliver(client, &bfnx::BitfinexApiClient::tickerEvent, tickers, QStringLiteral("tBTCUSD"));
    return 0;
}
