#include "exchanges/clients/gdax/websocketfeed.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

#include "exchanges/clients/gdax/gdaxjsondocumentparserworker.h"
#include "exchanges/clients/gdax/websocketmessages.h"

namespace gdax {
namespace {

QByteArray compactJson(const QJsonValue &value)
{
    // A document holds only arrays and objects: wrap the value and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonObject subscriptionMessage(const char *type, const QString &channel, const QJsonArray &productIds)
{
    QJsonObject message;
    message.insert(QStringLiteral("type"), QLatin1String(type));
    message.insert(QStringLiteral("product_ids"), productIds);
    message.insert(QStringLiteral("channels"), QJsonArray{channel});
    return message;
}

// A "subscriptions" reply lists its channels either as names, with the products in the
// reply's own "product_ids" (as a subscribe request names them), or as {"name",
// "product_ids"} objects (what the exchange sends in practice). A name in a reply without
// products is a channel that takes none, and is sent back as it stands; an object without
// products is nothing the exchange would accept back.
QJsonArray subscribedChannels(const QJsonObject &reply)
{
    QJsonArray channels;
    const QJsonArray entries = reply.value(QLatin1String("channels")).toArray();
    for (const QJsonValue &entry : entries) {
        const bool usable = entry.isString()
            ? !entry.toString().isEmpty()
            : !entry.toObject().value(QLatin1String("product_ids")).toArray().isEmpty();
        if (usable)
            channels.append(entry);
    }
    return channels;
}

// What the exchange writes goes into the log at a bounded length.
QString cut(const QString &text)
{
    constexpr int kLogLimit = 512;
    return text.left(kLogLimit);
}

bool isProductList(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray products = value.toArray();
    return std::all_of(products.begin(), products.end(), [](const QJsonValue &product) {
        return product.isString() && !product.toString().isEmpty();
    });
}

// "channels" lists names, or {"name", "product_ids"} objects; an empty list is a valid
// "nothing subscribed". The names take the reply's own "product_ids": when the reply has
// them, they are a list of products like an object's, or the names would be sent back with
// a garbled list.
bool isValidSubscriptionsReply(const QJsonObject &reply)
{
    const QJsonValue channels = reply.value(QLatin1String("channels"));
    if (!channels.isArray())
        return false;
    const QJsonArray entries = channels.toArray();
    const bool hasNames
        = std::any_of(entries.begin(), entries.end(), [](const QJsonValue &entry) { return entry.isString(); });
    if (hasNames && reply.contains(QLatin1String("product_ids"))
        && !isProductList(reply.value(QLatin1String("product_ids"))))
        return false;
    return std::all_of(entries.begin(), entries.end(), [](const QJsonValue &entry) {
        if (entry.isString())
            return !entry.toString().isEmpty();
        if (!entry.isObject())
            return false;
        const QJsonObject channel = entry.toObject();
        const QJsonValue name = channel.value(QLatin1String("name"));
        return name.isString() && !name.toString().isEmpty()
            && isProductList(channel.value(QLatin1String("product_ids")));
    });
}

} // namespace

bool isRecordableSubscriptionsReply(const QJsonObject &reply)
{
    return isValidSubscriptionsReply(reply);
}

QList<QJsonObject> restoringMessages(const QJsonObject &reply)
{
    const QJsonArray channels = subscribedChannels(reply);
    const bool namesHaveProducts = !reply.value(QLatin1String("product_ids")).toArray().isEmpty();
    QJsonArray withProducts;
    QJsonArray withoutProducts;
    for (const QJsonValue &entry : channels)
        (entry.isString() && !namesHaveProducts ? withoutProducts : withProducts).append(entry);
    QList<QJsonObject> restoring;
    if (!withProducts.isEmpty()) {
        QJsonObject message = reply;
        message.insert(QStringLiteral("type"), QLatin1String(messages::Subscribe));
        message.insert(QStringLiteral("channels"), withProducts);
        restoring.append(message);
    }
    if (!withoutProducts.isEmpty()) {
        restoring.append(QJsonObject{{QStringLiteral("type"), QLatin1String(messages::Subscribe)},
                                     {QStringLiteral("channels"), withoutProducts}});
    }
    return restoring;
}

QString messageText(const QJsonObject &message)
{
    static const QString leading[] = {QStringLiteral("type"), QStringLiteral("product_ids"),
                                      QStringLiteral("channels")};
    QByteArray text("{");
    auto append = [&](const QString &key, const QJsonValue &value) {
        if (text.size() > 1)
            text += ',';
        text += compactJson(key);
        text += ':';
        text += compactJson(value);
    };
    for (const QString &key : leading) {
        if (message.contains(key))
            append(key, message.value(key));
    }
    // The value comes from the iterator: looking a key up again fails for keys holding a NUL
    // character, and a recorded reply is the server's text.
    for (auto it = message.constBegin(); it != message.constEnd(); ++it) {
        if (std::find(std::begin(leading), std::end(leading), it.key()) == std::end(leading))
            append(it.key(), it.value());
    }
    text += '}';
    return QString::fromUtf8(text);
}

WebSocketFeed::WebSocketFeed(QObject *parent, cxdata::Clock *clock)
    : cxfeed::WebSocketFeedBase(cxfeed::policies::Gdax, parent, clock)
    , m_worker(new GdaxJsonDocumentParserWorker(this->clock()))
{
    qRegisterMetaType<WebSocketFeed::ConnectionState>("gdax::WebSocketFeed::ConnectionState");
    connect(m_worker, &GdaxJsonDocumentParserWorker::parsedMessage, this, &WebSocketFeed::onMessageReceived);
    connect(m_worker, &GdaxJsonDocumentParserWorker::tickerEvents, this, &WebSocketFeed::onTickerEventsReceived);
    startWorkerThread(m_worker);
}

WebSocketFeed::~WebSocketFeed() = default;

void WebSocketFeed::subscribe(const QString &channel, const QJsonArray &productIds)
{
    const QJsonObject message = subscriptionMessage(messages::Subscribe, channel, productIds);
    if (isSocketConnected())
        send(message);
    else
        m_pendingMessages.append(message);
    if (isSocketUnconnected())
        open();
}

void WebSocketFeed::unsubscribe(const QString &channel, const QJsonArray &productIds)
{
    const QJsonObject message = subscriptionMessage(messages::Unsubscribe, channel, productIds);
    if (isSocketConnected())
        send(message);
    else
        m_pendingMessages.append(message);
}

void WebSocketFeed::send(const QJsonObject &message)
{
    socket().sendTextMessage(messageText(message));
    ++m_expectedAcknowledgements;
}

void WebSocketFeed::resendPreviousSubscriptionState()
{
    for (const QJsonObject &message : restoringMessages(m_rememberedSubscriptions))
        send(message);
}

void WebSocketFeed::sendPendingSubscriptionChanges()
{
    // Sent on an unconnected socket they would be lost; they wait for the connect step.
    if (!isSocketConnected())
        return;
    while (!m_pendingMessages.isEmpty())
        send(m_pendingMessages.takeFirst());
}

void WebSocketFeed::onMessageReceived(QString messageType, QJsonObject o)
{
    noteTraffic();
    if (messageType == QLatin1String(messages::Subscriptions)) {
        // An error answers a refused subscribe, and when the exchange refused only part of it
        // the reply with what it accepted follows: that reply is the error's, not the next
        // request's, and holds the products a reconnect must restore.
        const bool answersRefusal = m_refusalMayHaveReply;
        if (!answersRefusal && m_expectedAcknowledgements <= 0)
            return;
        m_refusalMayHaveReply = false;
        if (!answersRefusal)
            --m_expectedAcknowledgements;
        // Replaying a garbled reply after a reconnect would send a subscribe the server
        // refuses, and recording it would drop what the server had confirmed before.
        if (isRecordableSubscriptionsReply(o))
            m_rememberedSubscriptions = o;
        else
            qWarning("GDAX feed: ignoring a malformed subscriptions reply: %s", qPrintable(cut(messageText(o))));
    } else if (messageType == QLatin1String(messages::Error) && m_expectedAcknowledgements > 0) {
        // A refusal of the whole request is answered by this alone; without counting it the
        // feed would wait for the reply forever and record the next unrelated one in its place.
        qWarning("GDAX feed: the exchange refused a request: %s (%s)",
                 qPrintable(cut(o.value(QLatin1String("message")).toString())),
                 qPrintable(cut(o.value(QLatin1String("reason")).toString())));
        --m_expectedAcknowledgements;
        m_refusalMayHaveReply = true;
    }
}

void WebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
    // Recognised traffic, as a parsed reply is.
    noteTraffic();
    emit tickerEvents(tickers);
    for (const TickerEvent &ticker : qAsConst(tickers))
        emit tickerEvent(ticker);
}

bool WebSocketFeed::isSubscribed() const
{
    return !subscribedChannels(m_rememberedSubscriptions).isEmpty();
}

void WebSocketFeed::connectStepBeforeActive()
{
    resendPreviousSubscriptionState();
    sendPendingSubscriptionChanges();
    emit connected();
}

void WebSocketFeed::announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState)
{
    emit connectionStateChanged(ConnectionState(int(newState)), ConnectionState(int(oldState)));
}

} // namespace gdax
