#pragma once

// The trade clients of the exchanges that publish their trades through Pusher (Bitstamp,
// WEX): one Pusher connection, one channel per currency pair, the trade messages parsed on a
// worker thread of the client's own and handed back every 250 ms as one batch, so the GUI
// thread sees at most four deliveries a second however busy the market is.
//
// A member names the channel of a pair and supplies its worker (which knows the message
// shape); wanting pairs, following the connection and re-opening channels after every
// reconnection are the same for both and live here.
//
// The Pusher client reconnects by itself; this client only follows its states: Connecting on
// the first attempt, Reconnecting on every later one, Active once connected, Disconnected
// when the service is unavailable, refuses us or the connection is closed.

#include <QHash>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include "core/clock.h"
#include "exchanges/clients/pusher/channel.h"

namespace kestal {
class Log;
}

namespace cxr {
namespace pusher {
class Pusher;
} // namespace pusher
} // namespace cxr

namespace bstamp {

// Parses the channel messages of one client on its worker thread and hands the trades back
// in batches. Members keep their own queue of trade records; the minute volumes and the
// batch timer are shared.
class PusherTickWorker : public QObject
{
    Q_OBJECT

public:
    explicit PusherTickWorker(cxdata::Clock *clock = cxdata::Clock::instance());
    ~PusherTickWorker() override;

public slots:
    // One message of a pair's channel: the event name and the event's data text.
    virtual void enqueueTextMessage(QString event, QString currencyPair, QString message) = 0;
    void start();
    void stop();
    void startOrStop(bool start_);

protected:
    cxdata::Clock *clock() const { return m_clock; }
    // Adds the amount to the pair's running volume of the minute of timeMs and returns it. A
    // trade of a later minute restarts the sum; a late trade of an earlier minute still adds
    // to the current one, as the exchange's own minute volume would.
    double addToMinute(const QString &pair, qint64 timeMs, double amount);
    // Hands over what was queued since the last tick; nothing when the queue is empty.
    virtual void flushQueue() = 0;

private:
    struct MinuteBucket
    {
        qint64 minute = 0; // ms since the epoch, a whole UTC minute
        double volume = 0.0;
    };

    cxdata::Clock *m_clock;
    cxdata::ClockTimer *m_timer;
    QHash<QString, MinuteBucket> m_buckets;
};

class PusherTradeClient : public QObject
{
    Q_OBJECT

public:
    enum ConnectionState {
        Disconnected = 0,
        Connecting = 1,
        Disconnecting = 2, // never entered; the handlers map it all the same
        Active = 3,
        Reconnecting = 4,
    };
    Q_ENUM(ConnectionState)

    static constexpr int kBatchIntervalMs = 250;

    PusherTradeClient(QSharedPointer<kestal::Log> log, const QString &applicationKey, const QString &cluster,
                      QObject *parent = nullptr);
    ~PusherTradeClient() override;

    // Settings of the Pusher application; read by the next connection attempt. The service's
    // address (scheme, host, cluster host pattern, port) is set on pusher().
    QString applicationKey() const { return m_applicationKey; }
    void setApplicationKey(const QString &key) { m_applicationKey = key; }
    QString cluster() const { return m_cluster; }
    void setCluster(const QString &cluster) { m_cluster = cluster; }
    cxr::pusher::Pusher *pusher() const { return m_pusher; }

    // Wants the pair; its channel opens now when connected, else on the next connection
    // (and the connection is asked for).
    void subscribe(const QString &pair);
    // No longer wants the pair; its channel is closed when it has one.
    void unsubscribe(const QString &pair);
    ConnectionState connectionState() const { return m_state; }

    virtual QString channelName(const QString &pair) const = 0;
    bool hasChannel(const QString &pair) const { return m_channels.value(pair); }

signals:
    void connectionStateChanged(bstamp::PusherTradeClient::ConnectionState newState,
                                bstamp::PusherTradeClient::ConnectionState oldState);
    // To the worker: every message of every channel.
    void lastTradeEvent2(QString event, QString symbol, QString trade);
    // To the worker: runs its batch timer exactly while connected.
    void internalStartWorker(bool start);

protected:
    // Moves the worker onto the client's thread and starts it; called once by the member's
    // constructor after it connected the worker's batches.
    void startWorker(PusherTickWorker *worker);

private slots:
    void onConnected();
    void onDisconnected();
    void resendSubscriptions();

private:
    // The Pusher connection's state, numbered as cxr::pusher::Connection::State.
    void onPusherStateChanged(int state);
    void setState(ConnectionState state);
    void dropChannel(const QString &pair);
    bool isShared(cxr::pusher::Channel *channel, const QString &exceptPair) const;

    QThread m_workerThread;
    QSharedPointer<kestal::Log> m_log;
    cxr::pusher::Pusher *m_pusher;
    // Two spellings of one pair ("btcusd", "BTCUSD") can name one channel; each holds it.
    QMap<QString, QPointer<cxr::pusher::Channel>> m_channels;
    ConnectionState m_state = Disconnected;
    QMap<QString, bool> m_wanted;
    QString m_applicationKey;
    QString m_cluster;
    bool m_connected = false;
    bool m_wasConnected = false;
};

// A trade's time in milliseconds from its seconds, as text or as a number ("1516010400.9"
// gives 1516010400000); false when missing or not after 1970, which no trade can have.
bool tradeTimeMs(const QJsonValue &timestamp, qint64 *ms);

} // namespace bstamp
