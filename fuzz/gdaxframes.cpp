// GDAX websocket frames through the feed's parser worker, as text and as binary frames.
// Promises: a ticker record always names its product, its minute volume is a finite,
// non-negative number, and only a ticker with a usable time and price counts any volume; what
// the feed sends back out of a parsed object is JSON that reads back to the same object,
// unless a key holds a NUL character (Qt's own JSON merges and orders such keys as it sees
// fit, so no text can promise them). A "subscriptions" reply the feed would record is restored
// after a reconnect by subscribes that each name channels with products (objects with a list,
// or names beside the reply's own non-empty list) or only names without any, never the two
// together: the exchange refuses a whole subscribe for a name that needs products. The records
// then run through the GDAX handler and its quote maker (handlerrig.h).

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cmath>

#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/gdaxjsondocumentparserworker.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "fuzzcheck.h"
#include "handlerrig.h"

namespace {

// The batches leave through the worker's timer; the target flushes them itself.
class Worker : public gdax::GdaxJsonDocumentParserWorker
{
public:
    using gdax::GdaxJsonDocumentParserWorker::flushBatches;
};

// A text of the value with every object's members in key order, read through iterators:
// QJsonObject's own comparison looks keys up again and orders them inconsistently when they
// hold a NUL character, and a large integer read back may come as an integer where it was a
// double before (the texts agree).
QByteArray canonical(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QVector<QPair<QString, QByteArray>> members;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.append({it.key(), canonical(it.value())});
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QByteArray text("{");
        for (const auto &member : qAsConst(members))
            text += QJsonDocument(QJsonArray{member.first}).toJson(QJsonDocument::Compact) + ':' + member.second + ',';
        return text + '}';
    }
    if (value.isArray()) {
        QByteArray text("[");
        for (const QJsonValue &element : value.toArray())
            text += canonical(element) + ',';
        return text + ']';
    }
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

bool hasNulKey(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.key().contains(QChar(0)) || hasNulKey(it.value()))
                return true;
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [](const QJsonValue &element) { return hasNulKey(element); });
    }
    return false;
}

void checkTicker(const gdax::TickerEvent &event)
{
    const QJsonObject &ticker = event.ticker;
    ORVANE_FUZZ_CHECK(!ticker.value(QStringLiteral("product_id")).toString().isEmpty());
    ORVANE_FUZZ_CHECK(std::isfinite(event.minuteVolume) && event.minuteVolume >= 0.0);
    // The values converted for the GUI thread are the message's own, or not a number.
    ORVANE_FUZZ_CHECK(event.product == ticker.value(QStringLiteral("product_id")).toString());
    ORVANE_FUZZ_CHECK(std::isnan(event.price) || (std::isfinite(event.price) && event.price > 0.0));
    ORVANE_FUZZ_CHECK(std::isnan(event.bestBid) || std::isfinite(event.bestBid));
    ORVANE_FUZZ_CHECK(std::isnan(event.bestAsk) || std::isfinite(event.bestAsk));
    if (event.minuteVolume > 0.0) {
        ORVANE_FUZZ_CHECK(
            QDateTime::fromString(ticker.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
        double price = 0.0;
        ORVANE_FUZZ_CHECK(cxfeed::readDecimal(ticker.value(QStringLiteral("price")), &price) && price > 0.0);
    }
}

void checkRestoring(const QJsonObject &reply)
{
    if (reply.value(QStringLiteral("type")).toString() != QLatin1String("subscriptions")
        || !gdax::isRecordableSubscriptionsReply(reply))
        return;
    for (const QJsonObject &message : gdax::restoringMessages(reply)) {
        ORVANE_FUZZ_CHECK(message.value(QStringLiteral("type")).toString() == QLatin1String("subscribe"));
        const QJsonArray channels = message.value(QStringLiteral("channels")).toArray();
        ORVANE_FUZZ_CHECK(!channels.isEmpty());
        const bool namesHaveProducts = !message.value(QStringLiteral("product_ids")).toArray().isEmpty();
        const bool anyWithout = std::any_of(channels.begin(), channels.end(), [&](const QJsonValue &entry) {
            return entry.isString() && !namesHaveProducts;
        });
        const bool anyWith = std::any_of(channels.begin(), channels.end(), [&](const QJsonValue &entry) {
            return !entry.isString() || namesHaveProducts;
        });
        ORVANE_FUZZ_CHECK(!(anyWith && anyWithout));
        for (const QJsonValue &entry : channels) {
            ORVANE_FUZZ_CHECK(entry.isString() ? !entry.toString().isEmpty()
                                               : !entry.toObject().value(QStringLiteral("product_ids")).toArray().isEmpty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));

    Worker worker;
    QVector<gdax::TickerEvent> tickers;
    int parsed = 0;
    QObject::connect(&worker, &gdax::GdaxJsonDocumentParserWorker::tickerEvents,
                     [&](const QVector<gdax::TickerEvent> &batch) { tickers += batch; });
    QObject::connect(&worker, &gdax::GdaxJsonDocumentParserWorker::parsedMessage,
                     [&](const QString &, const QJsonObject &object) {
                         ++parsed;
                         const QJsonDocument back = QJsonDocument::fromJson(gdax::messageText(object).toUtf8());
                         ORVANE_FUZZ_CHECK(back.isObject());
                         if (!hasNulKey(object))
                             ORVANE_FUZZ_CHECK(canonical(back.object()) == canonical(object));
                         checkRestoring(object);
                     });
    worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.enqueueBinaryMessage(frame);
    // The same frame twice more: the second ticker of a minute adds to the first.
    worker.enqueueTextMessage(QString::fromUtf8(frame));
    worker.flushBatches();

    // A frame gives a ticker record or, for the answers to the feed's requests, a parsed
    // message: never both.
    ORVANE_FUZZ_CHECK(tickers.size() + parsed <= 3);
    for (const gdax::TickerEvent &event : qAsConst(tickers))
        checkTicker(event);

    // Every product the input names is routed as the one the handler follows.
    gdax::WebSocketFeed *feed =
        fuzzrig::handler<gdax::GdaxPriceHistoryHandler>(QStringLiteral("BTC-USD"), [](const auto &log, const auto &provider, QObject *owner) {
            return new gdax::GdaxPriceHistoryHandler(log, new gdax::Client(log, owner), QStringLiteral("GDAX"), provider,
                                                     owner);
        })->webSocketFeed();
    for (gdax::TickerEvent &event : tickers) {
        event.ticker.insert(QStringLiteral("product_id"), QStringLiteral("BTC-USD"));
        event.product = QStringLiteral("BTC-USD");
    }
    emit feed->tickerEvents(tickers);
    return 0;
}
