// A chart file as a workspace folder or an exchange file carries it (users send each other
// both), read into a fresh chart window and painted: see chartfilereader.h. The exchange
// file's own target (workspacearchive.cpp) reads the chart files it unpacks the same way, but
// a fuzzer seldom makes a database whose rows hold readable chart files; here the file's
// text is the input.

#include <QDir>
#include <QFile>

#include "chartfilereader.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(orvaneFuzzScratchFolder()).filePath(QStringLiteral("fuzz.chart"));
    {
        QFile file(path);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    readChartFile(path);
    return 0;
}
