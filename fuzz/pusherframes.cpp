// Pusher protocol frames as the websocket delivers them, through the connection's frame
// handling and the client's channel dispatch, with one channel subscribed.
// Promises: an error event is reported with its code as text (never a wrapped-around number)
// and a cut message; after a handshake the activity time-out is positive; a channel event
// reaches the subscribed channel only, with its event name (the subscription confirmation
// under its public name).

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include "exchanges/clients/pusher/channel.h"
#include "exchanges/clients/pusher/connection.h"
#include "exchanges/clients/pusher/pusher.h"
#include "fuzzcheck.h"

namespace {

using cxr::pusher::Connection;

// A client whose channel dispatch is wired (as after a first handshake) and never opened:
// frames are handed to the connection as its socket would hand them over.
struct Client
{
    cxr::pusher::Pusher pusher;
    cxr::pusher::Channel *channel = nullptr;
    QStringList errorCodes;
    QStringList errorTexts;
    QStringList channelEvents;

    Client()
    {
        channel = pusher.subscribe(QStringLiteral("live_trades"));
        QObject::connect(pusher.connection(), &Connection::errorReceived, [this](const QString &code, const QString &text) {
            errorCodes << code;
            errorTexts << text;
        });
        QObject::connect(channel, &cxr::pusher::Channel::message,
                         [this](const QString &event, const QString &) { channelEvents << event; });
        deliver(QStringLiteral(R"({"event":"pusher:connection_established","data":"{\"socket_id\":\"1.2\"}"})"));
    }

    void deliver(const QString &frame)
    {
        QMetaObject::invokeMethod(pusher.connection(), "messageFilter", Qt::DirectConnection, Q_ARG(QString, frame));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Client *client = new Client;
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    client->errorCodes.clear();
    client->errorTexts.clear();
    client->channelEvents.clear();
    client->deliver(frame);

    const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
    const QString event = object.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("pusher:connection_established"))
        ORVANE_FUZZ_CHECK(client->pusher.connection()->activityTimeout() > 0);
    for (int i = 0; i < client->errorCodes.size(); ++i) {
        ORVANE_FUZZ_CHECK(!client->errorCodes.at(i).startsWith(QLatin1String("-922337203685477")));
        ORVANE_FUZZ_CHECK(client->errorTexts.at(i).size() <= 512);
    }
    for (const QString &channelEvent : qAsConst(client->channelEvents)) {
        // The one internal event a channel passes on, under its public name.
        const QString passedOn = event == QLatin1String("pusher_internal:subscription_succeeded")
            ? QStringLiteral("pusher:subscription_succeeded") : event;
        ORVANE_FUZZ_CHECK(channelEvent == passedOn);
        ORVANE_FUZZ_CHECK(object.value(QStringLiteral("channel")).toString() == QLatin1String("live_trades"));
    }
    return 0;
}
