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
#include "scripting/scriptstudyrun.h"
#include "scripting/studyhost/studyfilereading.h"

class QDataStream;

namespace studyhost {

// Bars, tables and results of a whole chart fit many times over; a frame past this is no
// answer of a working host.
constexpr quint32 kMaxFrameBytes = 256u * 1024u * 1024u;
constexpr int kMaxVariantDepth = 64;
// What the program sends the host (with the request's number as the signal's value) to stop
// the request it runs for a study the program let go of.
constexpr int kInterruptSignal = SIGUSR1;

enum class Kind : quint8 {
    // The program's requests. Every one is answered by Begun, its answers, and Done.
    Load = 1,          // study: ScriptStudyLoad, bool ordersAllowed -> Described
    SetParameters = 2, // study: IndicatorParameters
    Run = 3,           // study: ScriptStudyJob -> Finished
    Drop = 4,          // study: (nothing)
    Read = 5,          // program, filePath, timeLimitMs -> Reading
    // The host's messages.
    Begun = 20, // the host starts on the request
    Done = 21,  // the host is through with the request and whatever it left to run later
    Described = 22,
    Finished = 23,
    Reading = 24,
    Output = 25,          // text
    CallbackStopped = 26, // text
    OrderRequested = 27,  // method signature, arguments
};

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
// A run's bars go as the change since the study's run before in the same host: the first keep
// bars stay as the host has them, and the job's bars from keep on follow. The reader gives
// those (keep and the bars after it); the host puts them together with what it kept.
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
QByteArray writeOrder(const QByteArray &method, const QVariantList &arguments);
bool readOrder(const QByteArray &body, QByteArray *method, QVariantList *arguments);

// A value as it crosses: null, booleans, numbers, text, bytes, dates and times, colours, and
// lists and maps of them. Anything else goes as its text (or invalid when it has none), and
// what is nested deeper than kMaxVariantDepth goes as invalid.
void writeVariant(QDataStream &stream, const QVariant &value, int depth = 0);
bool readVariant(QDataStream &stream, QVariant *value, int depth = 0);

} // namespace studyhost
