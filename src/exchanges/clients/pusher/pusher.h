#pragma once

// A client of the Pusher websocket protocol (version 7) for public channels: connects with
// an application key, subscribes channels by name and hands each channel its events.
//
// The channel map survives reconnects, but subscriptions are not sent again by themselves:
// the owner calls resubscribeAll() on connected(), which follows every handshake (also the
// first; a channel asked for before it is sent then).
//
// The service's address is made of settings: scheme, host (or, with a cluster, the cluster
// host pattern) and port.

#include <QObject>
#include <QString>
#include <QUrl>

#include "core/clock.h"

namespace cxr {
namespace pusher {

class Channel;
class Channels;
class Connection;

class Pusher : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kDefaultScheme = "wss";
    static constexpr const char *kDefaultHost = "ws.pusherapp.com";
    static constexpr const char *kDefaultClusterHostPattern = "ws-%1.pusher.com";
    static constexpr int kDefaultPort = 443;

    explicit Pusher(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~Pusher() override;

    // Address settings, read by the next connectToHost().
    void setScheme(const QString &scheme) { m_scheme = scheme; }
    void setHost(const QString &host) { m_host = host; }
    void setClusterHostPattern(const QString &pattern) { m_clusterHostPattern = pattern; }
    void setPort(int port) { m_port = port; }
    QString scheme() const { return m_scheme; }
    QString host() const { return m_host; }
    QString clusterHostPattern() const { return m_clusterHostPattern; }
    int port() const { return m_port; }

    // "<scheme>://<host>:<port>/app/<key>?client=js&version=2.1&protocol=7"; the key is one
    // percent-encoded path segment.
    QUrl socketUrl(const QString &key, const QString &cluster = QString()) const;

    void connectToHost(const QString &key, const QString &cluster = QString());
    Connection *connection() const { return m_connection; }
    QString key() const { return m_key; }

    // The channel of that name (made when new), its subscription sent while connected;
    // null for private and presence channels.
    Channel *subscribe(const QString &channelName);
    void resubscribeAll();
    // Out of the map and unsubscribed; the Channel object is left to the caller.
    void unsubscribe(const QString &channelName);
    void send(const QString &event, const QString &data);

public slots:
    void disconnectFromHost();

signals:
    void connected();
    void disconnected();

private slots:
    void messageFilter(QString message);

private:
    QString m_scheme = QString::fromLatin1(kDefaultScheme);
    QString m_host = QString::fromLatin1(kDefaultHost);
    QString m_clusterHostPattern = QString::fromLatin1(kDefaultClusterHostPattern);
    int m_port = kDefaultPort;
    QUrl m_url;
    QString m_key;
    Channels *m_channels;
    Connection *m_connection;
};

} // namespace pusher
} // namespace cxr
