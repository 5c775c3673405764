#include "exchanges/clients/pusher/channels.h"

#include "exchanges/clients/pusher/channel.h"

namespace cxr {
namespace pusher {

Channels::Channels(QObject *parent)
    : QObject(parent)
{
}

Channels::~Channels() = default;

Channel *Channels::add(const QString &name, Pusher *pusher)
{
    if (Channel *existing = m_channels.value(name))
        return existing;
    if (name.startsWith(QLatin1String("private-")) || name.startsWith(QLatin1String("presence-")))
        return nullptr;
    auto *channel = new Channel(name, pusher);
    connect(channel, &QObject::destroyed, this, [this, name, channel] {
        // A channel taken out and replaced by a new one of the same name must not take
        // its successor with it.
        if (m_channels.value(name) == channel)
            m_channels.remove(name);
    });
    m_channels.insert(name, channel);
    return channel;
}

} // namespace pusher
} // namespace cxr
