// Compressed frames through the feed family's capped inflater. The first two bytes choose
// the cap (1 to 65536 bytes), the rest is the frame; the whole input also goes through once
// under the family's own cap.
// Promises: what inflates stays within its cap, a failure leaves no output behind and says
// why, and what inflates is what a compressed copy of it inflates to again.

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include "exchanges/clients/common/parserworkerbase.h"
#include "fuzzcheck.h"

namespace {

QByteArray gzipOf(const QByteArray &bytes)
{
    z_stream stream{};
    // 15 window bits + 16: the gzip wrapper the exchanges use.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

void check(const QByteArray &frame, int cap)
{
    QByteArray inflated("left over");
    QString failure;
    const bool ok = cxfeed::gunzip(frame, &inflated, cap, &failure);
    if (!ok) {
        ORVANE_FUZZ_CHECK(inflated.isEmpty());
        ORVANE_FUZZ_CHECK(!failure.isEmpty());
        return;
    }
    ORVANE_FUZZ_CHECK(inflated.size() <= cap);
    QByteArray again;
    ORVANE_FUZZ_CHECK(cxfeed::gunzip(gzipOf(inflated), &again, cap));
    ORVANE_FUZZ_CHECK(again == inflated);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    check(input, cxfeed::family::MaxInflatedFrameBytes);
    if (size >= 2) {
        const int cap = 1 + (int(data[0]) << 8 | int(data[1]));
        check(input.mid(2), cap);
    }
    return 0;
}
