/*
 * Ties one websocket connection to a set of named channels. Outgoing calls pass straight to the
 * connection, while incoming frames are parsed here and handed to the channel they name. Routing
 * of frames begins with the first completed handshake, and the owner then calls resubscribeAll()
 * on connected() to send the subscriptions.
 */
#include "exchanges/clients/pusher/pusher.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "exchanges/clients/common/resturl.h"
#include "exchanges/clients/pusher/channel.h"
#include "exchanges/clients/pusher/channels.h"
#include "exchanges/clients/pusher/connection.h"

namespace cxr {
namespace pusher {

Pusher::Pusher(QObject *parent, cxdata::Clock *clock)
    : QObject(parent)
    , m_channels(new Channels(this))
    , m_connection(new Connection(this, clock))
{
    connect(m_connection, &Connection::connected, this, [this] {
        // The handshake signal comes again after each reconnect; without UniqueConnection every
        // one would add a link, and each event would be handled several times. Linking before the
        // emit means that answers to subscriptions sent from connected() are already routed.
        connect(m_connection, &Connection::messageReceived, this, &Pusher::messageFilter, Qt::UniqueConnection);
        emit connected();
    });
}

Pusher::~Pusher() = default;

QUrl Pusher::socketUrl(const QString &key, const QString &cluster) const
{
    QUrl url;
    url.setScheme(m_scheme);
    // With the default pattern, cluster "eu" gives "ws-eu.pusher.com"; the host setting is then
    // ignored.
    url.setHost(cluster.isEmpty() ? m_host : m_clusterHostPattern.arg(cluster));
    url.setPort(m_port);
    // TolerantMode keeps the key's percent escapes as they are; setPath()'s default mode would
    // encode each "%" again as "%25".
    url.setPath(QLatin1String("/app/") + QString::fromLatin1(cxrest::encodePathSegment(key)), QUrl::TolerantMode);
    url.setQuery(QStringLiteral("client=js&version=2.1&protocol=7"));
    return url;
}

void Pusher::connectToHost(const QString &key, const QString &cluster)
{
    m_url = socketUrl(key, cluster);
    m_key = key;
    m_connection->open(m_url);
}

Channel *Pusher::subscribe(const QString &channelName)
{
    Channel *channel = m_channels->add(channelName, this);
    if (channel)
        channel->subscribe();
    return channel;
}

void Pusher::resubscribeAll()
{
    const QStringList names = m_channels->names();
    for (const QString &name : names) {
        if (Channel *channel = m_channels->add(name, this))
            channel->subscribe();
    }
}

void Pusher::unsubscribe(const QString &channelName)
{
    if (Channel *channel = m_channels->take(channelName))
        channel->unsubscribe();
}

void Pusher::send(const QString &event, const QString &data)
{
    m_connection->send(event, data);
}

void Pusher::disconnectFromHost()
{
    m_connection->close();
}

void Pusher::messageFilter(QString message)
{
    // Text that is not a JSON object gives an empty object here, so the check below drops it.
    const QJsonObject frame = QJsonDocument::fromJson(message.toUtf8()).object();
    // An event or channel that is no text names nothing a channel could handle.
    if (!frame.value(QLatin1String("event")).isString() || !frame.value(QLatin1String("channel")).isString())
        return;
    Channel *channel = m_channels->find(frame.value(QLatin1String("channel")).toString());
    if (!channel)
        return;
    // The protocol carries data as JSON text inside a string; a value of another type arrives at
    // the channel as empty text.
    channel->handleEvent(frame.value(QLatin1String("event")).toString(), frame.value(QLatin1String("data")).toString());
}

} // namespace pusher
} // namespace cxr
