// The study host's answers: the input is what the host process wrote on its standard output,
// and the host runs other people's scripts, so it may write anything. The bytes go through the
// program's frame decoder in uneven pieces, as a pipe hands them over, and every whole frame's
// body through the reader of its kind.
// Promises: the decoder never hands out a frame longer than its bound and stays broken once
// broken; a body a reader takes reads again the same after being written back.

#include <QByteArray>

#include "fuzzcheck.h"
#include "scripting/studyhost/studyhostprotocol.h"

namespace {

using studyhost::Kind;

void readBody(const studyhost::Frame &frame)
{
    switch (frame.kind) {
    case Kind::Described: {
        ScriptStudyDescription description;
        if (studyhost::readDescription(frame.body, &description)) {
            ScriptStudyDescription again;
            ORVANE_FUZZ_CHECK(studyhost::readDescription(studyhost::writeDescription(description), &again));
            ORVANE_FUZZ_CHECK(again.curves.size() == description.curves.size());
        }
        break;
    }
    case Kind::Finished: {
        ScriptStudyResult result;
        if (studyhost::readResult(frame.body, &result)) {
            ScriptStudyResult again;
            ORVANE_FUZZ_CHECK(studyhost::readResult(studyhost::writeResult(result), &again));
            ORVANE_FUZZ_CHECK(again.rows.size() == result.rows.size());
            for (int i = 0; i < result.rows.size(); ++i)
                ORVANE_FUZZ_CHECK(again.rows.at(i).size() == result.rows.at(i).size());
            ORVANE_FUZZ_CHECK(again.drawings.size() == result.drawings.size());
        }
        break;
    }
    case Kind::Reading: {
        StudyFileReading reading;
        if (studyhost::readReading(frame.body, &reading)) {
            StudyFileReading again;
            ORVANE_FUZZ_CHECK(studyhost::readReading(studyhost::writeReading(reading), &again));
            ORVANE_FUZZ_CHECK(again.parameters.size() == reading.parameters.size());
        }
        break;
    }
    case Kind::Output:
    case Kind::CallbackStopped: {
        QString text;
        studyhost::readText(frame.body, &text);
        break;
    }
    case Kind::OrderRequested: {
        QByteArray method;
        QVariantList arguments;
        studyhost::readOrder(frame.body, &method, &arguments);
        break;
    }
    default: {
        // The program's own requests, read as the host reads them.
        ScriptStudyLoad load;
        bool orders = false;
        studyhost::readLoad(frame.body, &load, &orders);
        ScriptStudyJob job;
        int keep = 0;
        if (studyhost::readJob(frame.body, &job, &keep))
            ORVANE_FUZZ_CHECK(job.bars.columnsAligned() && keep >= 0);
        cxta::IndicatorParameters parameters;
        studyhost::readParameters(frame.body, &parameters);
        break;
    }
    }
}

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
            readBody(frame);
        }
        if (decoder.broken()) {
            ORVANE_FUZZ_CHECK(!decoder.next(&frame));
            break;
        }
    }
    return 0;
}
