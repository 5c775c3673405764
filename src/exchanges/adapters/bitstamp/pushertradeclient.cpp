/*
 * Keeps a set of wanted pairs in step with the channels of one Pusher connection and passes their
 * messages to a worker on another thread. A channel message is emitted as lastTradeEvent2 with its
 * pair, parsed and queued by the worker, and flushed on the worker's timer. The wanted set
 * outlives a disconnection while the channels do not, so each connection reopens them from that
 * set. The timer is started and stopped through a signal, which makes it run on the worker's own
 * thread.
 */
#include "exchanges/adapters/bitstamp/pushertradeclient.h"

#include <cmath>

#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/pusher/channel.h"
#include "exchanges/clients/pusher/connection.h"
#include "exchanges/clients/pusher/pusher.h"

namespace bstamp {

using cxr::pusher::Channel;
using cxr::pusher::Connection;

bool tradeTimeMs(const QJsonValue &timestamp, qint64 *ms)
{
    return cxfeed::readTimeMs(timestamp, 1000, ms, cxfeed::TimeFraction::Truncated);
}

// The worker has no parent because Qt refuses to move an object with a parent to another thread. A
// null clock falls back to the shared instance.
PusherTickWorker::PusherTickWorker(cxdata::Clock *clock)
    : QObject(nullptr), m_clock(clock ? clock : cxdata::Clock::instance()), m_timer(new cxdata::ClockTimer(this, m_clock))
{
    connect(m_timer, &cxdata::ClockTimer::timeout, this, &PusherTickWorker::flushQueue);
}

PusherTickWorker::~PusherTickWorker() = default;

void PusherTickWorker::start()
{
    m_timer->start(PusherTradeClient::kBatchIntervalMs);
}

void PusherTickWorker::stop()
{
    m_timer->stop();
}

void PusherTickWorker::startOrStop(bool start_)
{
    m_timer->stop();
    if (start_)
        m_timer->start(PusherTradeClient::kBatchIntervalMs);
}

double PusherTickWorker::addToMinute(const QString &pair, qint64 timeMs, double amount)
{
    // Rounds down to the whole minute: 1516010425000 gives 1516010400000. Adding 60000 before the
    // second remainder keeps this right for negative times, where -1 gives -60000 instead of 0.
    const qint64 minute = timeMs - ((timeMs % 60000) + 60000) % 60000;
    auto it = m_buckets.find(pair);
    if (it == m_buckets.end()) {
        it = m_buckets.insert(pair, MinuteBucket{minute, amount});
    } else if (it->minute < minute) {
        *it = MinuteBucket{minute, amount};
    } else {
        // With amounts 0.5 at 12:00:10 and 0.2 at 12:00:40 the second call returns 0.7; 0.3 at
        // 12:01:05 returns 0.3, and a late 0.1 from 12:00:59 then returns 0.4.
        it->volume += amount;
    }
    return it->volume;
}

PusherTradeClient::PusherTradeClient(QSharedPointer<kestal::Log> log, const QString &applicationKey,
                                     const QString &cluster, QObject *parent)
    : QObject(parent),
      m_workerThread(this),
      m_log(std::move(log)),
      m_pusher(new cxr::pusher::Pusher(this)),
      m_applicationKey(applicationKey),
      m_cluster(cluster)
{
    connect(m_pusher->connection(), &Connection::stateChanged, this,
            [this](Connection::State state) { onPusherStateChanged(int(state)); });
}

PusherTradeClient::~PusherTradeClient()
{
    // Deleting a channel nulls every QPointer to it, so a second spelling holding the same channel
    // deletes null, which does nothing.
    for (const QPointer<Channel> &channel : qAsConst(m_channels))
        delete channel.data();
    m_channels.clear();
    m_workerThread.quit();
    // The thread must have ended before its QThread member is destroyed; its finished signal also
    // disposes of the worker.
    m_workerThread.wait();
}

void PusherTradeClient::startWorker(PusherTickWorker *worker)
{
    worker->moveToThread(&m_workerThread);
    connect(&m_workerThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &PusherTradeClient::lastTradeEvent2, worker, &PusherTickWorker::enqueueTextMessage);
    connect(this, &PusherTradeClient::internalStartWorker, worker, &PusherTickWorker::startOrStop);
    m_workerThread.start(QThread::InheritPriority);
}

void PusherTradeClient::subscribe(const QString &pair)
{
    // Recorded before the connection is checked, so that a pair asked for while offline is opened
    // by resendSubscriptions() once connected.
    m_wanted[pair] = true;
    if (!m_connected) {
        m_pusher->connectToHost(m_applicationKey, m_cluster);
        return;
    }
    // A channel deleted elsewhere reads as null here, so the pair is opened afresh.
    if (m_channels.value(pair))
        return;
    Channel *channel = m_pusher->subscribe(channelName(pair));
    // Pusher makes no channel for names that need an authentication we do not have.
    if (!channel)
        return;
    // The message signal does not carry the pair, so the lambda captures it. A channel shared by
    // two spellings has one such connection for each and forwards every message once per spelling.
    connect(channel, &Channel::message, this,
            [this, pair](QString event, QString message) { emit lastTradeEvent2(event, pair, message); });
    m_channels.insert(pair, channel);
}

void PusherTradeClient::unsubscribe(const QString &pair)
{
    m_wanted[pair] = false;
    dropChannel(pair);
}

bool PusherTradeClient::isShared(Channel *channel, const QString &exceptPair) const
{
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        if (it.key() != exceptPair && it.value() == channel)
            return true;
    }
    return false;
}

void PusherTradeClient::dropChannel(const QString &pair)
{
    if (!m_channels.contains(pair))
        return;
    const QPointer<Channel> channel = m_channels.take(pair);
    if (!channel)
        return;
    // Another spelling of the pair still listens on this channel: only this pair's
    // forwarding ends, the channel stays open for the other.
    if (isShared(channel, pair)) {
        // A single lambda connection cannot be picked out here, so all of this client's message
        // connections go and those of the remaining spellings are made again.
        disconnect(channel, &Channel::message, this, nullptr);
        for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
            if (it.value() == channel) {
                const QString other = it.key();
                connect(channel, &Channel::message, this,
                        [this, other](QString event, QString message) { emit lastTradeEvent2(event, other, message); });
            }
        }
        return;
    }
    m_pusher->unsubscribe(channelName(pair));
    channel->deleteLater();
}

void PusherTradeClient::onPusherStateChanged(int state)
{
    switch (Connection::State(state)) {
    case Connection::State::connecting:
        // m_wasConnected is never reset, so once a connection has succeeded, all later attempts
        // count as reconnecting.
        setState(m_wasConnected ? Reconnecting : Connecting);
        break;
    case Connection::State::connected:
        onConnected();
        break;
    case Connection::State::unavailable:
    case Connection::State::failed:
    case Connection::State::disconnected:
        onDisconnected();
        break;
    case Connection::State::initialized:
        break;
    }
}

void PusherTradeClient::setState(ConnectionState state)
{
    // Several Pusher states map to Disconnected; this keeps a move between them from being
    // announced twice.
    if (state == m_state)
        return;
    const ConnectionState old = m_state;
    m_state = state;
    emit connectionStateChanged(state, old);
}

void PusherTradeClient::onConnected()
{
    // Must be set before resendSubscriptions(), because subscribe() would otherwise ask for a
    // connection and return without opening a channel.
    m_connected = true;
    m_wasConnected = true;
    emit internalStartWorker(true);
    setState(Active);
    m_pusher->resubscribeAll();
    resendSubscriptions();
}

void PusherTradeClient::onDisconnected()
{
    // Each channel object once, though two spellings may hold it.
    QList<Channel *> deleted;
    for (const QPointer<Channel> &channel : qAsConst(m_channels)) {
        if (channel && !deleted.contains(channel.data())) {
            deleted.append(channel.data());
            delete channel.data();
        }
    }
    // Only the channels are forgotten; m_wanted stays, as the next connection is rebuilt from it.
    m_channels.clear();
    m_connected = false;
    emit internalStartWorker(false);
    setState(Disconnected);
}

void PusherTradeClient::resendSubscriptions()
{
    // Iterates over a copy because subscribe() and unsubscribe() write to m_wanted during the
    // loop.
    const QMap<QString, bool> wanted = m_wanted;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (it.value())
            subscribe(it.key());
        else
            unsubscribe(it.key());
    }
}

} // namespace bstamp
