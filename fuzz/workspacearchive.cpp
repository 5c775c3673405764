// The workspace exchange file (an SQLite database) unpacked into an empty folder, and every
// chart file it held opened as the workspace then opens it (chartfilereader.h).
// Promises: every file the import writes has a plain name and lies in the target folder,
// nothing is written beside it, an import that fails for being no exchange file of this
// version writes nothing at all, and every unpacked chart comes up and paints.

#include <QDir>
#include <QFile>

#include "app/workspace/workspacearchive.h"
#include "chartfilereader.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir root(orvaneFuzzScratchFolder());
    const QString archivePath = root.filePath(QStringLiteral("exchange.owx"));
    const QString targetPath = root.filePath(QStringLiteral("target"));

    QFile archive(archivePath);
    ORVANE_FUZZ_CHECK(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    archive.write(reinterpret_cast<const char *>(data), qint64(size));
    archive.close();
    QDir(targetPath).removeRecursively();
    ORVANE_FUZZ_CHECK(root.mkdir(QStringLiteral("target")));

    const int result = importWorkspaceArchive(archivePath, targetPath);

    const QDir target(targetPath);
    const QStringList written = target.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : written) {
        ORVANE_FUZZ_CHECK(isPlainArchiveFileName(name));
        ORVANE_FUZZ_CHECK(QFileInfo(target.filePath(name)).isFile());
    }
    if (result == WorkspaceArchiveIncompatible || result == WorkspaceArchiveCannotOpenForImport)
        ORVANE_FUZZ_CHECK(written.isEmpty());
    // Nothing beside the folder: only the exchange file (and SQLite's own side files).
    for (const QString &name : root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        ORVANE_FUZZ_CHECK(name == QLatin1String("target") || name.startsWith(QLatin1String("exchange.owx")));
    for (const QString &name : target.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        readChartFile(target.filePath(name));
    return 0;
}
