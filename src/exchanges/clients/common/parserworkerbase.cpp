/*
 * Takes in the frames of one feed, passes them to the member's parseFrame() and runs two clock
 * timers beside that. Text goes on as UTF-8 bytes, while binary frames pass through gunzip() first
 * when the policy asks for it. Both paths raise one shared frame count, which the heartbeat timer
 * turns into a signal, and the flush timer calls the member's flushBatches(). The constructor only
 * connects the timers; start() sets them going.
 */
#include "exchanges/clients/common/parserworkerbase.h"

#include <zlib.h>

namespace cxfeed {

// The policy is held by reference, so it must outlive the worker. Both timers are built on
// m_clock, which therefore has to stay declared ahead of them in the class; a null clock falls
// back to the shared instance.
ParserWorkerBase::ParserWorkerBase(const FeedPolicy &policy, cxdata::Clock *clock)
    : QObject(nullptr)
    , m_policy(policy)
    , m_clock(clock ? clock : cxdata::Clock::instance())
    , m_flushTimer(this, m_clock)
    , m_heartbeatTimer(this, m_clock)
{
    connect(&m_flushTimer, &cxdata::ClockTimer::timeout, this, &ParserWorkerBase::flushBatches);
    connect(&m_heartbeatTimer, &cxdata::ClockTimer::timeout, this, &ParserWorkerBase::onHeartbeatTimer);
}

ParserWorkerBase::~ParserWorkerBase() = default;

void ParserWorkerBase::enqueueTextMessage(const QString &message)
{
    ++m_messageCount;
    parseFrame(message.toUtf8());
}

void ParserWorkerBase::enqueueBinaryMessage(const QByteArray &message)
{
    if (!m_policy.gzipBinaryFrames) {
        ++m_messageCount;
        parseFrame(message);
        return;
    }
    QByteArray inflated;
    QString failure;
    if (!gunzip(message, &inflated, family::MaxInflatedFrameBytes, &failure)) {
        qWarning("%s", qPrintable(failure));
        return;
    }
    ++m_messageCount;
    parseFrame(inflated);
}

void ParserWorkerBase::start()
{
    m_flushTimer.start(family::FlushIntervalMs);
    if (m_policy.workerHeartbeatTimer)
        m_heartbeatTimer.start(family::HeartbeatIntervalMs);
}

// Halts the timers and nothing else: records already batched and the frame count stay as they are,
// and a later start() carries on with them.
void ParserWorkerBase::stop()
{
    m_flushTimer.stop();
    m_heartbeatTimer.stop();
}

void ParserWorkerBase::startOrStop(bool start_)
{
    if (start_)
        start();
    else
        stop();
}

void ParserWorkerBase::onHeartbeatTimer()
{
    // The count restarts with each report, so frames are reported once: three frames before one
    // tick give a single event, and a next tick without new frames stays silent.
    if (m_messageCount > 0) {
        m_messageCount = 0;
        emit heartbeatEvent();
    }
}

bool gunzip(const QByteArray &compressed, QByteArray *inflated, int maxBytes, QString *failure)
{
    // Cleared up front and filled only after a complete stream, so a failed call leaves the output
    // empty rather than partly inflated.
    inflated->clear();
    auto fail = [failure](const QString &text) {
        if (failure)
            *failure = text;
        return false;
    };
    auto zlibFailure = [&fail](int code, const char *message) {
        return fail(QStringLiteral("Exception during zlib decompression: (%1) %2")
                        .arg(code)
                        .arg(QString::fromLatin1(message)));
    };
    if (compressed.isEmpty())
        return zlibFailure(Z_BUF_ERROR, "empty frame");
    if (maxBytes <= 0)
        return fail(QStringLiteral("Dropped a compressed frame: no room to inflate it."));

    z_stream stream{};
    // 15 window bits + 32: accept the gzip and the zlib wrapper alike.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return fail(QStringLiteral("inflateInit failed while decompressing."));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());

    QByteArray out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const int produced = int(sizeof chunk - stream.avail_out);
        // Checked before appending, and as a subtraction so that no sum can overflow. With
        // maxBytes 20000 the first full chunk passes (0 against 3616) and a second full one is
        // refused (16384 against 3616).
        if (out.size() > maxBytes - produced) {
            inflateEnd(&stream);
            return fail(QStringLiteral("Dropped a compressed frame that inflates beyond %1 bytes.").arg(maxBytes));
        }
        out.append(chunk, produced);
        // Input used up without the end of the stream: the frame was cut short.
        if (result == Z_OK && stream.avail_in == 0 && produced == 0)
            result = Z_BUF_ERROR;
    }
    // zlib leaves no message for a stream that merely stops short.
    const char *message = stream.msg ? stream.msg : "incomplete stream";
    // Copied while the stream is still open, so the text does not depend on what inflateEnd()
    // leaves behind.
    const QByteArray messageCopy(message);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return zlibFailure(result, messageCopy.constData());
    *inflated = out;
    return true;
}

} // namespace cxfeed
