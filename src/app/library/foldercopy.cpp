/*
 * Finds unused names for entries and copies folder trees. clonedFilePath() splits a file name into
 * stem and suffix and leaves the search for a number to freeEntryPath(), which tests candidates on
 * disk. copyFolderContents() checks the source and resolves the target once, then copyInto()
 * recurses. A failed entry does not stop the copy; it only turns the final result false.
 */
#include "app/library/foldercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A dangling link still holds the name.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool copyInto(const QString &source, const QString &target, const QString &targetRoot)
{
    bool complete = true;
    const QDir from(source);
    const QDir to(target);

    const QFileInfoList files = from.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : files) {
        // QFile::copy() does not overwrite, so a name already present in the target counts as a
        // failure and the loop goes on.
        if (!QFile::copy(file.filePath(), to.filePath(file.fileName())))
            complete = false;
    }

    const QFileInfoList folders = from.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    // Copying "/w" into "/w/copy" would otherwise find "copy" among the folders of "/w" and
    // descend into its own output. Canonical paths are compared so that different spellings of the
    // target still match.
    for (const QFileInfo &folder : folders) {
        // The copy itself never becomes a source, should it lie inside what is copied.
        if (folder.canonicalFilePath() == targetRoot)
            continue;
        if (!to.mkdir(folder.fileName())) {
            complete = false;
            continue;
        }
        if (!copyInto(folder.filePath(), to.filePath(folder.fileName()), targetRoot))
            complete = false;
    }
    return complete;
}

} // namespace

QString freeEntryPath(const QString &folder, const QString &name, bool plainFirst, const QString &suffix)
{
    QString candidate = QStringLiteral("%1/%2%3").arg(folder, name, suffix);
    if (plainFirst && !isTaken(candidate))
        return candidate;
    // Counting starts at 2 because the plain name stands for the first entry. With "a (2).js"
    // taken, the result is "a (3).js". The name is free only at the time of the check and is not
    // reserved.
    for (int counter = 2;; ++counter) {
        candidate = QStringLiteral("%1/%2 (%3)%4").arg(folder, name, QString::number(counter), suffix);
        if (!isTaken(candidate))
            return candidate;
    }
}

QString clonedFilePath(const QString &folder, const QString &fileName)
{
    // Only the part after the last dot is the suffix: "a.tar.gz" has stem "a.tar" and is cloned as
    // "a.tar (2).gz".
    const QString suffix = QFileInfo(fileName).suffix();
    const QString dotSuffix = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    QString stem = fileName;
    if (!dotSuffix.isEmpty())
        stem.remove(dotSuffix, Qt::CaseSensitive);
    return freeEntryPath(folder, stem, false, dotSuffix);
}

bool copyFolderContents(const QString &source, const QString &target)
{
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isSymLink() || !sourceInfo.isDir())
        return false;
    // The target must exist by now, since a missing one has an empty canonical path and the
    // recursion guard would match nothing.
    return copyInto(source, target, QFileInfo(target).canonicalFilePath());
}
