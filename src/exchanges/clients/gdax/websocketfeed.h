#pragma once

// The GDAX websocket stream: one shared socket for every product and channel.
//
// The feed keeps no list of its own of what is subscribed: it records the server's own
// "subscriptions" replies and, after a reconnect, sends the last one back as subscribe
// messages (restoringMessages), followed by whatever was asked for while the socket was down.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/websocketfeedbase.h"
#include "exchanges/clients/gdax/tickerevent.h"

namespace gdax {

class GdaxJsonDocumentParserWorker;

class WebSocketFeed : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    // The family's connection state (see cxfeed::ConnectionState), under the feed's own name.
    using ConnectionState = cxfeed::ConnectionState;
    static constexpr ConnectionState Disconnected = cxfeed::Disconnected;
    static constexpr ConnectionState Connecting = cxfeed::Connecting;
    static constexpr ConnectionState Disconnecting = cxfeed::Disconnecting;
    static constexpr ConnectionState Active = cxfeed::Active;
    static constexpr ConnectionState Reconnecting = cxfeed::Reconnecting;

    explicit WebSocketFeed(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~WebSocketFeed() override;

    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // Sent at once while connected, else queued for the next connect; subscribe also opens
    // an unconnected socket.
    void subscribe(const QString &channel, const QJsonArray &productIds);
    void unsubscribe(const QString &channel, const QJsonArray &productIds);

signals:
    void tickerEvent(gdax::TickerEvent ticker);
    // The same records as one batch, as the worker handed them over: the handler takes them
    // so, and a batch costs one call rather than one per ticker.
    void tickerEvents(QVector<gdax::TickerEvent> tickers);
    void connectionStateChanged(gdax::WebSocketFeed::ConnectionState newState,
                                gdax::WebSocketFeed::ConnectionState oldState);

public slots:
    void resendPreviousSubscriptionState();
    void sendPendingSubscriptionChanges();
    void onMessageReceived(QString messageType, QJsonObject o);

private slots:
    void onTickerEventsReceived(QVector<gdax::TickerEvent> tickers);

protected:
    bool isSubscribed() const override;
    void connectStepBeforeActive() override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    void send(const QJsonObject &message);

    GdaxJsonDocumentParserWorker *m_worker;
    int m_expectedAcknowledgements = 0;
    // The last acknowledgement was an error, whose partial reply may still follow.
    bool m_refusalMayHaveReply = false;
    QJsonObject m_rememberedSubscriptions;
    QList<QJsonObject> m_pendingMessages;
};

// Whether a "subscriptions" reply is one the feed records: its channels are names, or
// {"name", "product_ids"} objects with a list of products each, and the names' products, the
// reply's own "product_ids", are such a list where the reply has them.
bool isRecordableSubscriptionsReply(const QJsonObject &reply);

// What a reconnect sends to restore a recorded reply: the channels with products in one
// subscribe (the reply's other members kept), and names without products in one of their own.
// A reply may name a channel that needs products bare, without any; the exchange refuses such
// a name and with it the whole message it stands in, which must not cost the products the
// reply did confirm.
QList<QJsonObject> restoringMessages(const QJsonObject &reply);

// The text of an outgoing message: compact JSON with "type", "product_ids" and "channels"
// first, in that order, and any other members after them.
QString messageText(const QJsonObject &message);

} // namespace gdax

