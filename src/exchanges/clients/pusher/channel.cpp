/*
 * Sends a channel's subscribe and unsubscribe events through the Pusher's connection and records
 * in m_mark how far the subscription has come. A successful subscription passes from
 * SubscriptionSent to Subscribed once the server's confirmation reaches handleEvent.
 */
#include "exchanges/clients/pusher/channel.h"

#include <QJsonObject>

#include "exchanges/clients/pusher/connection.h"
#include "exchanges/clients/pusher/pusher.h"

namespace cxr {
namespace pusher {

Channel::Channel(const QString &name, Pusher *pusher)
    : QObject(pusher)
    , m_name(name)
    , m_pusher(pusher)
{
}

Channel::~Channel() = default;

void Channel::subscribe()
{
    Connection *connection = m_pusher->connection();
    // An open socket is not enough: the state becomes connected only after the server's handshake.
    // On return the mark is unchanged, so it does not claim a subscription was sent.
    if (connection->state() != Connection::State::connected || !connection->isSocketConnected())
        return;
    connection->sendEvent(QStringLiteral("pusher:subscribe"), QJsonObject{{QStringLiteral("channel"), m_name}});
    m_mark = SubscriptionSent;
}

void Channel::unsubscribe()
{
    Connection *connection = m_pusher->connection();
    if (connection->isSocketConnected())
        connection->sendEvent(QStringLiteral("pusher:unsubscribe"), QJsonObject{{QStringLiteral("channel"), m_name}});
    m_mark = Unsubscribed;
}

void Channel::handleEvent(const QString &event, const QString &data)
{
    if (event.startsWith(QLatin1String("pusher_internal:"))) {
        if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
            m_mark = Subscribed;
            emit message(QStringLiteral("pusher:subscription_succeeded"), data);
        }
        return;
    }
    // Public events pass through unchanged and leave the mark alone.
    emit message(event, data);
}

} // namespace pusher
} // namespace cxr
