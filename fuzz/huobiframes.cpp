// Huobi websocket frames through the feed's parser worker: the input as a binary frame as it
// stands (mostly not gzip: dropped), and gzip-compressed as the exchange sends it.
// Promises: records name the subscribed symbol; a trade carries a usable time and price and
// finite, non-negative amount and minute volume; a ticker a usable time, a usable last, bid or
// ask and a usable time of its tick or none; a reply is reported with the id it carries;
// a ping is echoed only with a value a 64-bit integer holds. The records then run through the
// Huobi handler and its quote maker (handlerrig.h).

#include <QJsonObject>
#include <QVector>

#include <cmath>

#include <zlib.h>

#include "exchanges/adapters/huobi/huobiapiclient.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/clients/huobi/huobiwebsocketfeedworker.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

class Worker : public huobi::HuobiWebSocketFeedWorker
{
public:
    explicit Worker(huobi::SubscriptionMapPtr map) : huobi::HuobiWebSocketFeedWorker(std::move(map)) {}
    using huobi::HuobiWebSocketFeedWorker::flushBatches;
};

QByteArray gzipOf(const QByteArray &bytes)
{
    z_stream stream{};
    // 15 window bits + 16: the gzip wrapper the exchange uses.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));

    huobi::SubscriptionMapPtr map(new huobi::SubscriptionMap);
    map->insert(QStringLiteral("market.btcusdt.trade.detail"), QStringLiteral("btcusdt"), huobi::TradeDetailTopic);
    map->insert(QStringLiteral("market.btcusdt.detail"), QStringLiteral("btcusdt"), huobi::DetailTopic);
    Worker worker(map);
    QVector<huobi::TradeEvent> trades;
    QVector<huobi::TickerEvent> tickers;
    QObject::connect(&worker, &huobi::HuobiWebSocketFeedWorker::tradeEvents,
                     [&](const QVector<huobi::TradeEvent> &batch) { trades += batch; });
    QObject::connect(&worker, &huobi::HuobiWebSocketFeedWorker::tickerEvents,
                     [&](const QVector<huobi::TickerEvent> &batch) { tickers += batch; });
    QObject::connect(&worker, &huobi::HuobiWebSocketFeedWorker::functionResult,
                     [&](const QString &id, const QJsonObject &reply) {
                         ORVANE_FUZZ_CHECK(!id.isEmpty() && reply.value(QStringLiteral("id")).toString() == id);
                     });
    worker.enqueueBinaryMessage(frame);
    const QByteArray compressed = gzipOf(frame);
    worker.enqueueBinaryMessage(compressed);
    worker.enqueueBinaryMessage(compressed);
    worker.flushBatches();

    for (const huobi::TradeEvent &trade : qAsConst(trades)) {
        ORVANE_FUZZ_CHECK(trade.symbol == QLatin1String("btcusdt"));
        fuzzrig::checkTradeRecord(trade);
    }
    for (const huobi::TickerEvent &ticker : qAsConst(tickers)) {
        ORVANE_FUZZ_CHECK(ticker.symbol == QLatin1String("btcusdt"));
        ORVANE_FUZZ_CHECK(cxfeed::isUsableTimeMs(ticker.time));
        ORVANE_FUZZ_CHECK(std::isfinite(ticker.last) || std::isfinite(ticker.bid) || std::isfinite(ticker.ask));
        ORVANE_FUZZ_CHECK(ticker.tickTime == 0 || cxfeed::isUsableTimeMs(ticker.tickTime));
        ORVANE_FUZZ_CHECK(std::isnan(ticker.changePercent) || std::isfinite(ticker.changePercent));
    }

    huobi::HuobiQt *client =
        fuzzrig::handlerOn<huobi::HuobiPriceHistoryHandler, huobi::HuobiApiClient>(QStringLiteral("HUOBI"),
                                                                                  QStringLiteral("btcusdt"))->huobi();
    fuzzrig::deliver(client, &huobi::HuobiQt::tradeEvents, trades, QStringLiteral("btcusdt"));
    fuzzrig::deliver(client, &huobi::HuobiQt::tickerEvents, tickers, QStringLiteral("btcusdt"));
    fuzzrig::deliver(client, &huobi::HuobiQt::tickerEvent, tickers, QStringLiteral("btcusdt"));
    return 0;
}
