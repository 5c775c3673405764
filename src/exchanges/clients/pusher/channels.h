#pragma once

// The Pusher's channels by name. Private and presence channels need an authentication this
// client does not have, so none is ever made for them.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace cxr {
namespace pusher {

class Channel;
class Pusher;

class Channels : public QObject
{
    Q_OBJECT

public:
    explicit Channels(QObject *parent = nullptr);
    ~Channels() override;

    // The channel of that name, made when there is none; null for "private-" and
    // "presence-" names.
    Channel *add(const QString &name, Pusher *pusher);
    Channel *find(const QString &name) const { return m_channels.value(name); }
    // Out of the map; the caller decides what becomes of the object.
    Channel *take(const QString &name) { return m_channels.take(name); }
    QStringList names() const { return m_channels.keys(); }

private:
    QHash<QString, Channel *> m_channels;
};

} // namespace pusher
} // namespace cxr
