#include "exchanges/clients/gdax/websocketfeed.h"

#include <QJsonDocument>
#include <QJsonValue>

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
// reply's own "product_ids", or as {"name", "product_ids"} objects (what the exchange sends
// in practice). Each entry that names products is one the exchange would accept back in a
// subscribe message; the others are dropped.
QJsonArray subscribedChannels(const QJsonObject &reply)
{
    const bool namesHaveProducts = !reply.value(QLatin1String("product_ids")).toArray().isEmpty();
    QJsonArray channels;
    const QJsonArray entries = reply.value(QLatin1String("channels")).toArray();
    for (const QJsonValue &entry : entries) {
        const bool usable = entry.isString()
            ? namesHaveProducts && !entry.toString().isEmpty()
            : !entry.toObject().value(QLatin1String("product_ids")).toArray().isEmpty();
        if (usable)
            channels.append(entry);
    }
    return channels;
}

} // namespace

QString messageText(const QJsonObject &message)
{
    static const QString leading[] = {QStringLiteral("type"), QStringLiteral("product_ids"),
                                      QStringLiteral("channels")};
    QByteArray text("{");
    auto append = [&](const QString &key) {
        if (text.size() > 1)
            text += ',';
        text += compactJson(key);
        text += ':';
        text += compactJson(message.value(key));
    };
    for (const QString &key : leading) {
        if (message.contains(key))
            append(key);
    }
    for (auto it = message.constBegin(); it != message.constEnd(); ++it) {
        if (std::find(std::begin(leading), std::end(leading), it.key()) == std::end(leading))
            append(it.key());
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
    const QJsonArray channels = subscribedChannels(m_rememberedSubscriptions);
    if (channels.isEmpty())
        return;
    QJsonObject message = m_rememberedSubscriptions;
    message.insert(QStringLiteral("type"), QLatin1String(messages::Subscribe));
    message.insert(QStringLiteral("channels"), channels);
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
    if (m_expectedAcknowledgements > 0 && messageType == QLatin1String(messages::Subscriptions)) {
        m_rememberedSubscriptions = o;
        --m_expectedAcknowledgements;
    }
}

void WebSocketFeed::onTickerEventsReceived(QVector<TickerEvent> tickers)
{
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
