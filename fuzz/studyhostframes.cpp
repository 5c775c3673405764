// The study host's answers: the input is what the host process wrote on its standard output,
// and the host runs other people's scripts, so it may write anything. The bytes go through the
// program's frame decoder in uneven pieces, as a pipe hands them over, and every whole frame's
// body through the reader of its kind (the host's requests and the program's order answers
// included: the host reads those with the same readers).
// Promises: the decoder never hands out a frame longer than its bound and stays broken once
// broken; a body a reader takes reads again the same after being written back.

#include <QByteArray>

#include "fuzzcheck.h"
#include "scripting/studyhost/studyhostprotocol.h"

namespace {

// Every message kind's body through its own reader (dispatch() picks it by the frame's kind, so
// a kind added to the protocol is fuzzed here without a line more); a body that reads reads
// again the same after being written back.
struct RoundTrip
{
    template <class M, class Body>
    bool operator()(M, const Body &body)
    {
        Body again;
        ORVANE_FUZZ_CHECK(studyhost::readBody(studyhost::writeBody(body), &again));
        check(body, again);
        return true;
    }

    template <class Body>
    static void check(const Body &, const Body &)
    {
    }
    static void check(const ScriptStudyDescription &body, const ScriptStudyDescription &again)
    {
        ORVANE_FUZZ_CHECK(again.curves.size() == body.curves.size());
    }
    static void check(const ScriptStudyResult &body, const ScriptStudyResult &again)
    {
        ORVANE_FUZZ_CHECK(again.rows.size() == body.rows.size());
        for (int i = 0; i < body.rows.size(); ++i)
            ORVANE_FUZZ_CHECK(again.rows.at(i).size() == body.rows.at(i).size());
        ORVANE_FUZZ_CHECK(again.drawings.size() == body.drawings.size());
    }
    static void check(const StudyFileReading &body, const StudyFileReading &again)
    {
        ORVANE_FUZZ_CHECK(again.parameters.size() == body.parameters.size());
    }
    static void check(const studyhost::RunRequest &body, const studyhost::RunRequest &again)
    {
        ORVANE_FUZZ_CHECK(body.job.bars.columnsAligned() && body.keep >= 0);
        ORVANE_FUZZ_CHECK(again.job.bars.size() == body.job.bars.size());
    }
    static void check(const ScriptOrderCall &body, const ScriptOrderCall &again)
    {
        ORVANE_FUZZ_CHECK(again.command == body.command && again.symbol == body.symbol);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    studyhost::FrameDecoder decoder;
    studyhost::Frame frame;
    // Pieces of 1, 2, 3 ... bytes: a frame split anywhere is put together again.
    int offset = 0;
    for (int piece = 1; offset < bytes.size(); ++piece) {
        decoder.append(bytes.mid(offset, piece));
        offset += piece;
        while (decoder.next(&frame)) {
            ORVANE_FUZZ_CHECK(quint32(frame.body.size()) <= studyhost::kMaxFrameBytes);
            studyhost::dispatch(frame, RoundTrip());
        }
        if (decoder.broken()) {
            ORVANE_FUZZ_CHECK(!decoder.next(&frame));
            break;
        }
    }
    return 0;
}
