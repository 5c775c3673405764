// OKEx websocket frames through the feed's parser worker, routed through a channel map that
// holds the ticker and deals channels of one symbol.
// Promises: records carry the symbol as subscribed; a deal carries a usable price, a time
// within a day of the worker's clock and a finite, non-negative minute volume; a ticker
// carries a usable last, bid or ask, and a usable time or none. The records then run through
// the OKEx handler and its quote maker (handlerrig.h).

#include <QVector>

#include <cmath>

#include "core/clock.h"
#include "exchanges/adapters/okex/okexapiclient.h"
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/okex/okexwebsocketfeedworker.h"
#include "exchanges/clients/okex/okexqt.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

class Worker : public okex::OkexWebSocketFeedWorker
{
public:
    explicit Worker(okex::SubscriptionMapPtr map) : okex::OkexWebSocketFeedWorker(std::move(map)) {}
    using okex::OkexWebSocketFeedWorker::flushBatches;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    okex::SubscriptionMapPtr map(new okex::SubscriptionMap);
    map->insert(QStringLiteral("ok_sub_spot_btc_usdt_deals"), QStringLiteral("BTC_USDT"), okex::DealsChannel);
    map->insert(QStringLiteral("ok_sub_spot_btc_usdt_ticker"), QStringLiteral("BTC_USDT"), okex::TickerChannel);
    Worker worker(map);
    QVector<okex::TradeEvent> trades;
    QVector<okex::TickerEvent> tickers;
    QObject::connect(&worker, &okex::OkexWebSocketFeedWorker::tradeEvents,
                     [&](const QVector<okex::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &okex::OkexWebSocketFeedWorker::tickerEvents,
                     [&](const QVector<okex::TickerEvent> &batch) { tickers += batch; });
    const qint64 now = cxdata::Clock::instance()->currentMSecsSinceEpoch();
    worker.enqueueTextMessage(frame);
    worker.enqueueTextMessage(frame);
    worker.flushBatches();

    constexpr qint64 day = 24 * 3600 * 1000;
    for (const okex::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(trade.symbol == QLatin1String("BTC_USDT"));
        fuzzrig::checkTradeRecord(trade);
        ORVANE_FUZZ_CHECK(trade.time > now - 2 * day && trade.time < now + day);
    }
    for (const okex::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(ticker.symbol == QLatin1String("BTC_USDT"));
        // A record has a price, and its time is usable or absent.
        ORVANE_FUZZ_CHECK(std::isfinite(ticker.last) || std::isfinite(ticker.bid) || std::isfinite(ticker.ask));
        ORVANE_FUZZ_CHECK(ticker.time == 0 || cxfeed::isUsableTimeMs(ticker.time));
    }

    okex::OkexQt *client =
        fuzzrig::handlerOn<okex::OkexPriceHistoryHandler, okex::OkexApiClient>(QStringLiteral("OKEX"),
                                                                              QStringLiteral("BTC_USDT"))->okex();
    fuzzrig::deliver(client, &okex::OkexQt::tradeEvents, trades, QStringLiteral("BTC_USDT"));
    fuzzrig::deliver(client, &okex::OkexQt::tickerEvents, tickers, QStringLiteral("BTC_USDT"));
    fuzzrig::deliver(client, &okex::OkexQt::tickerEvent, tickers, QStringLiteral("BTC_USDT"));
    return 0;
}
