// HitBTC websocket frames through the feed's parser worker.
// Promises: a trade record names its symbol and carries a usable time and price and a finite,
// non-negative minute volume; a ticker record names its symbol and carries a usable time and
// a usable last, bid or ask. The records of the symbol ETHBTC then run through the HitBTC
// handler and its quote maker (handlerrig.h).

#include <QVector>

#include <cmath>

#include "exchanges/adapters/hitbtc/hitbtcapiclient.h"
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

// The batches leave through the worker's timer; the target flushes them itself.
class Worker : public hitb::HitBtcWebSocketFeedWorker
{
public:
    using hitb::HitBtcWebSocketFeedWorker::flushBatches;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    Worker worker;
    QVector<hitb::TradeEvent> trades;
    QVector<hitb::TickerEvent> tickers;
    QObject::connect(&worker, &hitb::HitBtcWebSocketFeedWorker::tradeEvents,
                     [&](const QVector<hitb::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &hitb::HitBtcWebSocketFeedWorker::tickerEvents,
                     [&](const QVector<hitb::TickerEvent> &batch) { tickers += batch; });
    // Twice: the second trade of a minute adds to the first.
    worker.enqueueTextMessage(frame);
    worker.enqueueTextMessage(frame);
    worker.flushBatches();

    for (const hitb::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(!trade.symbol.isEmpty());
        fuzzrig::checkTradeRecord(trade);
    }
    for (const hitb::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(!ticker.symbol.isEmpty());
        ORVANE_FUZZ_CHECK(ticker.time >= 0);
        ORVANE_FUZZ_CHECK(std::isfinite(ticker.last) || std::isfinite(ticker.bid) || std::isfinite(ticker.ask));
    }

    // Every symbol the input names is routed as the one the handler follows.
    hitb::HitBtcQt *client =
        fuzzrig::handlerOn<hitb::HitBtcPriceHistoryHandler, hitb::HitBtcApiClient>(QStringLiteral("HITBTC"),
                                                                                  QStringLiteral("ETHBTC"))->hitbtc();
    fuzzrig::deliver(client, &hitb::HitBtcQt::tradeEvents, trades, QStringLiteral("ETHBTC"));
    fuzzrig::deliver(client, &hitb::HitBtcQt::tickerEvents, tickers, QStringLiteral("ETHBTC"));
    fuzzrig::deliver(client, &hitb::HitBtcQt::tickerEvent, tickers, QStringLiteral("ETHBTC"));
    return 0;
}
