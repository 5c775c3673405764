// Poloniex websocket frames through the feed's parser worker, with one pair subscribed for
// trades and tickers. The worker learns pair names from the input itself ("i" updates).
// Promises: records name a subscribed pair; a trade carries a usable time and price and a
// finite, non-negative minute volume; a ticker a usable last, bid or ask; a pair reported as
// discovered has a name. The records then run through the Poloniex handler and its quote
// maker (handlerrig.h).

#include <QStringList>
#include <QVector>

#include <cmath>

#include "exchanges/clients/poloniex/poloniexwebsocketfeedworker.h"
#include "exchanges/adapters/poloniex/poloniexapiclient.h"
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

class Worker : public polo::PoloniexWebSocketFeedWorker
{
public:
    explicit Worker(polo::SubscriptionListsPtr lists) : polo::PoloniexWebSocketFeedWorker(std::move(lists)) {}
    using polo::PoloniexWebSocketFeedWorker::flushBatches;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    polo::SubscriptionListsPtr lists(new polo::SubscriptionLists);
    lists->addTradePair(QStringLiteral("BTC_XMR"));
    lists->addTickerPair(QStringLiteral("BTC_XMR"));
    Worker worker(lists);
    QVector<polo::TradeEvent> trades;
    QVector<polo::TickerEvent> tickers;
    QStringList discovered;
    QObject::connect(&worker, &polo::PoloniexWebSocketFeedWorker::tradeEvents,
                     [&](const QVector<polo::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &polo::PoloniexWebSocketFeedWorker::tickerEvents,
                     [&](const QVector<polo::TickerEvent> &batch) { tickers += batch; });
    QObject::connect(&worker, &polo::PoloniexWebSocketFeedWorker::discoveredSymbol,
                     [&](const QString &pair) { discovered << pair; });
    worker.enqueueTextMessage(frame);
    worker.enqueueTextMessage(frame);
    worker.flushBatches();

    for (const QString &pair : qAsConst(discovered))
        ORVANE_FUZZ_CHECK(!pair.isEmpty());
    for (const polo::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(trade.symbol == QLatin1String("BTC_XMR"));
        fuzzrig::checkTradeRecord(trade);
        ORVANE_FUZZ_CHECK(trade.time % 1000 == 0);
    }
    for (const polo::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(ticker.symbol == QLatin1String("BTC_XMR"));
        ORVANE_FUZZ_CHECK(std::isfinite(ticker.last) || std::isfinite(ticker.bid) || std::isfinite(ticker.ask));
    }

    polo::PoloniexQt *client =
        fuzzrig::handlerOn<polo::PoloniexPriceHistoryHandler, polo::PoloniexApiClient>(QStringLiteral("POLONIEX"),
                                                                                       QStringLiteral("BTC_XMR"))->poloniex();
    fuzzrig::deliver(client, &polo::PoloniexQt::tradeEvents, trades, QStringLiteral("BTC_XMR"));
    fuzzrig::deliver(client, &polo::PoloniexQt::tickerEvents, tickers, QStringLiteral("BTC_XMR"));
    fuzzrig::deliver(client, &polo::PoloniexQt::tickerEvent, tickers, QStringLiteral("BTC_XMR"));
    return 0;
}
