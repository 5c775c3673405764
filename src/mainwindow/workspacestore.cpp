/*
 * Replaces the files of a workspace folder in two calls: prepare() provides an emptied ".tmp", the
 * caller writes the new files there, and commit() swaps them in by way of "backup". Changes on
 * disk go through m_ops, while checks and listings ask the file system directly. The store
 * remembers nothing between the two calls, so both must be given the same workspace folder.
 */
#include "mainwindow/workspacestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("WorkspaceStore", text);
}

QString join(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

WorkspaceFileOps &plainFileOps()
{
    // Lives until the program ends, so stores built without their own operations can share it
    // through a raw pointer.
    static WorkspaceFileOps ops;
    return ops;
}
} // namespace

WorkspaceFileOps::~WorkspaceFileOps() = default;

bool WorkspaceFileOps::removeFile(const QString &path)
{
    return QFile::remove(path);
}

bool WorkspaceFileOps::makeDir(const QString &path)
{
    // Creates one level only, so a missing workspace folder is an error here and is not created
    // along the way.
    return QDir().mkdir(path);
}

bool WorkspaceFileOps::copyFile(const QString &from, const QString &to)
{
    return QFile::copy(from, to);
}

bool WorkspaceFileOps::renameFile(const QString &from, const QString &to)
{
    // Fails when the target exists, which is why commit() removes the old files before it moves
    // the new ones in.
    return QFile::rename(from, to);
}

bool WorkspaceFileOps::removeDir(const QString &path)
{
    return QDir().rmdir(path);
}

WorkspaceStore::WorkspaceStore(WorkspaceFileOps *ops)
    : m_ops(ops ? ops : &plainFileOps())
{
}

QString WorkspaceStore::tempFolder(const QString &workspaceFolder)
{
    return join(workspaceFolder, QStringLiteral(".tmp"));
}

QString WorkspaceStore::backupFolder(const QString &workspaceFolder)
{
    return join(workspaceFolder, QStringLiteral("backup"));
}

QString WorkspaceStore::screenshotName()
{
    return QStringLiteral("screenshot.png");
}

QStringList WorkspaceStore::documentFilters()
{
    return {QStringLiteral("*.chart"), QStringLiteral("*.ticket"), QStringLiteral("*.feed"), QStringLiteral("*.watchlist")};
}

bool WorkspaceStore::emptyFolder(const QString &folder, QString *errorText)
{
    // Hidden and system files are included because a leftover in "backup" would make a later copy
    // onto the same name fail. Subfolders are not listed and stay.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files) {
        if (!m_ops->removeFile(join(folder, file))) {
            *errorText = tr("cannot remove \"%1\"").arg(QDir::toNativeSeparators(join(folder, file)));
            return false;
        }
    }
    return true;
}

bool WorkspaceStore::prepare(const QString &workspaceFolder, QString *errorText)
{
    // Stands in for a missing errorText, so the steps below and emptyFolder() can write a reason
    // without testing for null.
    QString ignored;
    if (!errorText)
        errorText = &ignored;
    const QString temp = tempFolder(workspaceFolder);
    const QFileInfo info(temp);
    if (info.exists() && !info.isDir()) {
        *errorText = tr("\"%1\" is not a folder").arg(QDir::toNativeSeparators(temp));
        return false;
    }
    if (info.exists())
        return emptyFolder(temp, errorText);
    if (!m_ops->makeDir(temp)) {
        *errorText = tr("cannot create \"%1\"").arg(QDir::toNativeSeparators(temp));
        return false;
    }
    return true;
}

QStringList WorkspaceStore::previousFiles(const QString &workspaceFolder) const
{
    const QDir folder(workspaceFolder);
    QStringList files = folder.entryList(documentFilters(), QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // The screenshot matches none of the document filters, so it is added by name to be backed up
    // and replaced with them.
    if (QFileInfo(join(workspaceFolder, screenshotName())).isFile())
        files << screenshotName();
    return files;
}

bool WorkspaceStore::commit(const QString &workspaceFolder, const QStringList &written, QString *errorText)
{
    QString ignored;
    if (!errorText)
        errorText = &ignored;
    const QString temp = tempFolder(workspaceFolder);
    // Checked before anything is touched: one missing name ends the commit with both the workspace
    // folder and "backup" unchanged.
    for (const QString &name : written) {
        if (!QFileInfo(join(temp, name)).isFile()) {
            *errorText = tr("\"%1\" was not written").arg(name);
            return false;
        }
    }

    const QString backup = backupFolder(workspaceFolder);
    const QFileInfo backupInfo(backup);
    if (backupInfo.exists() && !backupInfo.isDir()) {
        *errorText = tr("\"%1\" is not a folder").arg(QDir::toNativeSeparators(backup));
        return false;
    }
    if (backupInfo.exists()) {
        // This gives up the older generation in "backup"; until the copies below are complete, the
        // workspace folder holds the only full set.
        if (!emptyFolder(backup, errorText))
            return false;
    } else if (!m_ops->makeDir(backup)) {
        *errorText = tr("cannot create \"%1\"").arg(QDir::toNativeSeparators(backup));
        return false;
    }

    // Until every copy is made the workspace folder still holds the whole old generation.
    const QStringList previous = previousFiles(workspaceFolder);
    for (const QString &name : previous) {
        // A failure here needs no restore(), since the originals are still in place.
        if (!m_ops->copyFile(join(workspaceFolder, name), join(backup, name))) {
            *errorText = tr("cannot copy \"%1\" to \"%2\"").arg(name, QDir::toNativeSeparators(backup));
            return false;
        }
    }

    // From here "backup" holds the whole old generation.
    for (const QString &name : previous) {
        // Every previous file goes, even one without a successor: with a.chart and b.chart before
        // and only a.chart written, b.chart remains in "backup" alone.
        if (!m_ops->removeFile(join(workspaceFolder, name))) {
            *errorText = tr("cannot remove \"%1\"").arg(QDir::toNativeSeparators(join(workspaceFolder, name)));
            // No new file has been moved yet, hence the empty list.
            restore(workspaceFolder, previous, QStringList());
            return false;
        }
    }
    QStringList moved;
    for (const QString &name : written) {
        if (!m_ops->renameFile(join(temp, name), join(workspaceFolder, name))) {
            *errorText = tr("cannot move \"%1\" into \"%2\"").arg(name, QDir::toNativeSeparators(workspaceFolder));
            restore(workspaceFolder, previous, moved);
            return false;
        }
        // Noted only after a successful move, so restore() deletes just the new files that really
        // arrived.
        moved << name;
    }
    // Anything else left in ".tmp" keeps it; the next save empties it.
    m_ops->removeDir(temp);
    return true;
}

void WorkspaceStore::restore(const QString &workspaceFolder, const QStringList &backedUp, const QStringList &moved)
{
    // New files are removed first; otherwise a new a.chart would pass the existence test below and
    // keep the old one from coming back.
    for (const QString &name : moved)
        m_ops->removeFile(join(workspaceFolder, name));
    const QString backup = backupFolder(workspaceFolder);
    for (const QString &name : backedUp) {
        // A file still present here is an old one the commit had not removed, so it is left alone.
        // Copying keeps "backup" complete, and a failed copy does not stop the others.
        if (!QFileInfo::exists(join(workspaceFolder, name)))
            m_ops->copyFile(join(backup, name), join(workspaceFolder, name));
    }
}

QString WorkspaceStore::sanitizeName(const QString &name)
{
    // The trailing + collapses a run into one underscore: "a:/b" becomes "a_b" and ".." becomes
    // "_". An empty name stays empty.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\./:*?\"<>|\\[\\]]+"));
    QString result = name;
    result.replace(forbidden, QStringLiteral("_"));
    return result;
}

bool WorkspaceStore::isValidName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Narrower than the set sanitizeName() replaces: "a.b" is valid here, though
        // sanitizeName() would turn it into "a_b".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
