#pragma once

// The parser worker of a feed: lives on the feed's worker thread, takes every frame the
// socket receives, lets the member parse it into records, and hands the records back in one
// queued signal per batch kind every 250 ms. It also tells the feed every 5 s whether any
// frame arrived at all, which is what keeps the feed's watchdog quiet.
//
// A member adds its parse step and its batch signals; counting traffic, inflating
// compressed frames and running the two timers are done here.

#include <QByteArray>
#include <QObject>
#include <QString>

#include "exchanges/clients/common/feedpolicy.h"
#include "core/clock.h"

namespace cxfeed {

class ParserWorkerBase : public QObject
{
    Q_OBJECT

public:
    // Created without parent; the feed moves it to its worker thread.
    explicit ParserWorkerBase(const FeedPolicy &policy, cxdata::Clock *clock = cxdata::Clock::instance());
    ~ParserWorkerBase() override;

    const FeedPolicy &policy() const { return m_policy; }

public slots:
    // One text frame. Counts as traffic before anything is parsed, so frames that give no
    // record still count.
    void enqueueTextMessage(const QString &message);
    // One binary frame: inflated first when the member's frames are gzip-compressed. A frame
    // that does not inflate is dropped with a warning and is not traffic: garbage must not
    // keep a dead stream looking alive.
    void enqueueBinaryMessage(const QByteArray &message);

    // Restarts the flush timer (250 ms) and, unless the member reports traffic from the
    // exchange's own heartbeats, the heartbeat timer (5000 ms).
    void start();
    void stop();
    void startOrStop(bool start_);

signals:
    void heartbeatEvent();

protected:
    // One frame as UTF-8 bytes; never trusted: anything malformed gives nothing.
    virtual void parseFrame(const QByteArray &utf8) = 0;
    // Emits each non-empty batch in one signal and starts it afresh; empty batches emit nothing.
    virtual void flushBatches() = 0;

    cxdata::Clock *clock() const { return m_clock; }

private:
    void onHeartbeatTimer();

    const FeedPolicy &m_policy;
    cxdata::Clock *m_clock;
    cxdata::ClockTimer m_flushTimer;
    cxdata::ClockTimer m_heartbeatTimer;
    int m_messageCount = 0;
};

// Inflates a gzip (or zlib) stream. False for anything that is not one complete, valid
// stream or that would inflate to more than maxBytes; `failure` (when given) then tells why,
// in the words of the warning a dropped frame leaves.
bool gunzip(const QByteArray &compressed, QByteArray *inflated,
            int maxBytes = family::MaxInflatedFrameBytes, QString *failure = nullptr);

} // namespace cxfeed
