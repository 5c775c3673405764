/*
 * Scans a PDF held in memory for path operators used without a current point. contentStreams()
 * cuts out and inflates the stream bodies, tokens() splits them at whitespace, and pdfPathFaults()
 * walks the words with a small state machine that starts afresh for each stream.
 */
#include "support/pdfpaths.h"

#include <QList>
#include <QSet>

namespace {

// Each "stream ... endstream" body, inflated where the dictionary before it says FlateDecode.
QList<QByteArray> contentStreams(const QByteArray &pdf)
{
    QList<QByteArray> streams;
    int from = 0;
    while (true) {
        const int keyword = pdf.indexOf("stream", from);
        if (keyword < 0)
            break;
        // This hit is the tail of an "endstream", not the start of a body.
        if (keyword >= 3 && pdf.mid(keyword - 3, 3) == "end") {
            from = keyword + 6;
            continue;
        }
        int start = keyword + 6;
        if (pdf.mid(start, 2) == "\r\n")
            start += 2;
        else if (pdf.mid(start, 1) == "\n")
            ++start;
        const int end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        const int dictionary = pdf.lastIndexOf("obj", keyword);
        const QByteArray header = pdf.mid(dictionary, keyword - dictionary);
        QByteArray body = pdf.mid(start, end - start);
        if (header.contains("/FlateDecode")) {
            // qUncompress wants the size up front; it grows its buffer when the guess is short.
            const quint32 guess = quint32(body.size()) * 8 + 1024;
            QByteArray sized(4, '\0');
            sized[0] = char(guess >> 24);
            sized[1] = char(guess >> 16);
            sized[2] = char(guess >> 8);
            sized[3] = char(guess);
            body = qUncompress(sized + body);
        }
        // Image and font data is not drawing code, and its bytes could look like operators.
        if (!header.contains("/Subtype /Image") && !header.contains("/Subtype/Image")
            && !header.contains("/FontFile") && !header.contains("/Length1"))
            streams << body;
        from = end + 9;
    }
    return streams;
}

QList<QByteArray> tokens(const QByteArray &stream)
{
    return stream.simplified().split(' ');
}

} // namespace

QStringList pdfPathFaults(const QByteArray &pdf)
{
    static const QSet<QByteArray> starts = {"m", "re"};
    static const QSet<QByteArray> segments = {"l", "c", "v", "y", "h"};
    static const QSet<QByteArray> painting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    QStringList faults;
    for (const QByteArray &stream : contentStreams(pdf)) {
        const QList<QByteArray> words = tokens(stream);
        bool inText = false;
        bool currentPoint = false;
        for (int i = 0; i < words.size(); ++i) {
            const QByteArray &word = words.at(i);
            // Words of a shown string can look like path operators, so everything from BT to ET is
            // skipped.
            if (word == "BT" || word == "ET") {
                inText = word == "BT";
                continue;
            }
            if (inText)
                continue;
            if (starts.contains(word)) {
                currentPoint = true;
            } else if (segments.contains(word)) {
                // The state stays unset after a fault, so further segments are reported too. In "0
                // 0 m 10 0 l S h" the S ends the path, and the h is reported with the seven words
                // before it; at most eight are kept.
                if (!currentPoint) {
                    const int first = qMax(0, i - 8);
                    QByteArrayList before = words.mid(first, i - first + 1);
                    faults << QString::fromLatin1(before.join(' '));
                }
            } else if (painting.contains(word)) {
                // Painting, or "n", consumes the path; the next one must begin with "m" or "re".
                currentPoint = false;
            }
        }
    }
    return faults;
}
