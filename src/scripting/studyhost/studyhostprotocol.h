#pragma once

// What the program and its study host say to each other over the host's standard input and
// output. Each message is a frame: a 32-bit length (big-endian) and that many bytes of a
// QDataStream, which starts with the message's kind, its request number and its study.
//
// The program's side reads what a process that runs other people's code wrote, so every
// reader here is written for hostile bytes: a frame longer than kMaxFrameBytes is refused
// before it is buffered, every count is checked against the bytes that are left before
// anything is allocated for it, nested values end at kMaxVariantDepth, and a reader that
// finds anything wrong says so (false) rather than guessing. The bars travel as raw doubles
// in the machine's own order: both ends are the same program on the same machine.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <csignal>

#include "plot/indicatorparameters.h"
#include "scripting/scriptordercall.h"
#include "scripting/scriptstudyrun.h"
#include "scripting/studyhost/studyfilereading.h"

class QDataStream;

namespace studyhost {

// Bars, tables and results of a whole chart fit many times over; a frame past this is no
// answer of a working host, and the program refuses a request that would need one before it
// sends it (a study's text of more than 128 million characters).
constexpr quint32 kMaxFrameBytes = 256u * 1024u * 1024u;
constexpr int kMaxVariantDepth = 64;
// What the program sends the host (with the request's number as the signal's value) to stop
// the request it runs for a study the program let go of.
constexpr int kInterruptSignal = SIGUSR1;
// The host's exit code when an allocation failed (std::bad_alloc reached the top, or operator
// new found no memory): the program then says it ran out of memory, which an abort alone does
// not tell.
constexpr int kOutOfMemoryExit = 86;

// Bodies that are no single value of the program's.
struct Nothing
{
};
struct LoadRequest
{
    ScriptStudyLoad load;
    bool ordersAllowed = false;
};
// A run's bars go as the change since the study's run before in the same host: the first keep
// bars stay as the host has them, and the job's bars from keep on follow.
struct RunRequest
{
    ScriptStudyJob job;
    int keep = 0;
};
struct ReadRequest
{
    QString program;
    QString filePath;
    int timeLimitMs = 0;
};
// The program's answer to an order call: empty when the order left, otherwise why not.
struct OrderAnswer
{
    QString refusal;
};

// Every message, once: its name, its number on the wire and its body's type. The program's
// requests (Load to Read) are each answered by Begun, their answers and Done; OrderAnswered
// is the program's word on an OrderRequested the host waits for within a request. A new kind
// is a line here, the writer and reader of its body (when it is a new type) and a handler on
// the side that reads it; dispatch() below hands every frame to its handler typed.
#define ORVANE_STUDYHOST_MESSAGES(X)                                                                  \
    X(Load, 1, LoadRequest)                                                                           \
    X(SetParameters, 2, cxta::IndicatorParameters)                                                    \
    X(Run, 3, RunRequest)                                                                             \
    X(Drop, 4, Nothing)                                                                               \
    X(Read, 5, ReadRequest)                                                                           \
    X(OrderAnswered, 6, OrderAnswer)                                                                  \
    X(Begun, 20, Nothing)                                                                             \
    X(Done, 21, Nothing)                                                                              \
    X(Described, 22, ScriptStudyDescription)                                                          \
    X(Finished, 23, ScriptStudyResult)                                                                \
    X(Reading, 24, StudyFileReading)                                                                  \
    X(Output, 25, QString)                                                                            \
    X(CallbackStopped, 26, QString)                                                                   \
    X(OrderRequested, 27, ScriptOrderCall)

enum class Kind : quint8 {
#define ORVANE_STUDYHOST_KIND(name, number, body) name = number,
    ORVANE_STUDYHOST_MESSAGES(ORVANE_STUDYHOST_KIND)
#undef ORVANE_STUDYHOST_KIND
};

// A message kind tied to its body's type: message::Load::Body is LoadRequest, and so on.
template <Kind K, typename B>
struct Message
{
    static constexpr Kind kind = K;
    using Body = B;
};

namespace message {
#define ORVANE_STUDYHOST_MESSAGE(name, number, body) using name = Message<Kind::name, body>;
ORVANE_STUDYHOST_MESSAGES(ORVANE_STUDYHOST_MESSAGE)
#undef ORVANE_STUDYHOST_MESSAGE
} // namespace message

bool isKnownKind(quint8 kind);
// The program's requests: what the host answers with Begun, its answers and Done.
constexpr bool isRequest(Kind kind)
{
    return kind >= Kind::Load && kind <= Kind::Read;
}

struct Frame
{
    Kind kind = Kind::Done;
    quint64 request = 0;
    quint64 study = 0;
    QByteArray body; // the kind's values, read with the readers below
};

// A whole frame, length first, ready to write.
QByteArray frame(Kind kind, quint64 request, quint64 study, const QByteArray &body = QByteArray());

// Takes bytes as they come and gives whole frames. Once it has met a frame it cannot read (too
// long, an unknown kind, a short header) it is broken for good: the stream has lost its place.
class FrameDecoder
{
public:
    void append(const QByteArray &bytes);
    // The next whole frame, false when none is whole yet or the stream is broken.
    bool next(Frame *frame);
    bool broken() const { return m_broken; }
    QString error() const { return m_error; }

private:
    void breakWith(const QString &error);

    QByteArray m_buffer;
    int m_offset = 0;
    bool m_broken = false;
    QString m_error;
};

// One message's body of each kind: the writer and its reader.
QByteArray writeLoad(const ScriptStudyLoad &load, bool ordersAllowed);
bool readLoad(const QByteArray &body, ScriptStudyLoad *load, bool *ordersAllowed);
QByteArray writeParameters(const cxta::IndicatorParameters &parameters);
bool readParameters(const QByteArray &body, cxta::IndicatorParameters *parameters);
// The reader gives the bars from keep on; the host puts them together with what it kept.
QByteArray writeJob(const ScriptStudyJob &job, int keep = 0);
bool readJob(const QByteArray &body, ScriptStudyJob *job, int *keep);
// A whole Run frame with writeJob's body, written in one buffer.
QByteArray jobFrame(quint64 request, quint64 study, const ScriptStudyJob &job, int keep);
// The first bar at which two series differ in any column (bit for bit), or the shorter one's
// size when one starts with the other.
int firstDifference(const TACandles &a, const TACandles &b);
QByteArray writeReadRequest(const QString &program, const QString &filePath, int timeLimitMs);
bool readReadRequest(const QByteArray &body, QString *program, QString *filePath, int *timeLimitMs);

QByteArray writeDescription(const ScriptStudyDescription &description);
bool readDescription(const QByteArray &body, ScriptStudyDescription *description);
QByteArray writeResult(const ScriptStudyResult &result);
bool readResult(const QByteArray &body, ScriptStudyResult *result);
QByteArray writeReading(const StudyFileReading &reading);
bool readReading(const QByteArray &body, StudyFileReading *reading);
QByteArray writeText(const QString &text);
bool readText(const QByteArray &body, QString *text);
QByteArray writeOrderCall(const ScriptOrderCall &call);
bool readOrderCall(const QByteArray &body, ScriptOrderCall *call);

// The same by body type, for encode(), decode() and dispatch().
QByteArray writeBody(const Nothing &);
bool readBody(const QByteArray &body, Nothing *);
QByteArray writeBody(const LoadRequest &request);
bool readBody(const QByteArray &body, LoadRequest *request);
QByteArray writeBody(const cxta::IndicatorParameters &parameters);
bool readBody(const QByteArray &body, cxta::IndicatorParameters *parameters);
QByteArray writeBody(const RunRequest &request);
bool readBody(const QByteArray &body, RunRequest *request);
QByteArray writeBody(const ReadRequest &request);
bool readBody(const QByteArray &body, ReadRequest *request);
QByteArray writeBody(const OrderAnswer &answer);
bool readBody(const QByteArray &body, OrderAnswer *answer);
QByteArray writeBody(const ScriptStudyDescription &description);
bool readBody(const QByteArray &body, ScriptStudyDescription *description);
QByteArray writeBody(const ScriptStudyResult &result);
bool readBody(const QByteArray &body, ScriptStudyResult *result);
QByteArray writeBody(const StudyFileReading &reading);
bool readBody(const QByteArray &body, StudyFileReading *reading);
QByteArray writeBody(const QString &text);
bool readBody(const QByteArray &body, QString *text);
QByteArray writeBody(const ScriptOrderCall &call);
bool readBody(const QByteArray &body, ScriptOrderCall *call);

// A whole frame of message M.
template <class M>
QByteArray encode(quint64 request, quint64 study, const typename M::Body &body)
{
    return frame(M::kind, request, study, writeBody(body));
}

// The frame's body when the frame is of message M and its body reads whole.
template <class M>
bool decode(const Frame &frame, typename M::Body *body)
{
    return frame.kind == M::kind && readBody(frame.body, body);
}

// Reads the frame's body as its kind's type and calls handler(message::<Kind>(), body), which
// returns whether that side takes such a message. False when the body cannot be read or the
// handler does not take it: either way the stream is not what the other side writes.
template <class Handler>
bool dispatch(const Frame &frame, Handler &&handler)
{
    switch (frame.kind) {
#define ORVANE_STUDYHOST_DISPATCH(name, number, type)                                                \
    case Kind::name: {                                                                                \
        type body;                                                                                    \
        return readBody(frame.body, &body) && handler(message::name(), body);                         \
    }
        ORVANE_STUDYHOST_MESSAGES(ORVANE_STUDYHOST_DISPATCH)
#undef ORVANE_STUDYHOST_DISPATCH
    }
    return false;
}

// A value as it crosses: null, booleans, numbers, text, bytes, dates and times, colours, and
// lists and maps of them. Anything else goes as its text (or invalid when it has none), and
// what is nested deeper than kMaxVariantDepth goes as invalid.
void writeVariant(QDataStream &stream, const QVariant &value, int depth = 0);
bool readVariant(QDataStream &stream, QVariant *value, int depth = 0);

} // namespace studyhost
