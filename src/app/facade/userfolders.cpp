/*
 * Works out where user files and content live and creates what is missing on request. The ensured
 * functions build a path with joined(), create the folder or file and return the path without
 * reporting failure. The content and plugin lookups create nothing and return only folders that
 * exist, as canonical paths. Nothing is cached, so each call looks at the disk afresh.
 */
#include "app/facade/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>
#include <QSettings>

namespace {

// These two names determine the configuration path, so changing either makes the program look in a
// different folder and leaves existing user files behind.
const QString kOrganizationName = QStringLiteral("Corvexa");
const QString kApplicationName = QStringLiteral("Orvane Vexil");

} // namespace

namespace userfolders {

QString joined(const QString &folder, const QString &name)
{
    return QStringLiteral("%1/%2").arg(folder, name);
}

QString defaultConfigFolder()
{
    // The settings object is only asked for its file name; nothing is written through it. A path
    // ending in "name.ini" yields the folder "name" beside it.
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, kOrganizationName, kApplicationName);
    QString path = probe.fileName();
    const QString suffix = QStringLiteral(".ini");
    if (path.endsWith(suffix, Qt::CaseSensitive))
        path.chop(suffix.size());
    return path;
}

QString ensuredFolder(const QString &base, const QString &subfolder)
{
    if (subfolder.isEmpty())
        return base;
    // Cleaning resolves "." and ".." and doubled separators, so "base/a/../b" becomes "base/b"
    // before anything is created.
    const QString path = QDir::cleanPath(joined(base, subfolder));
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    return dir.path();
}

void ensureFile(const QString &path)
{
    QFile file(path);
    if (file.exists())
        return;
    // NewOnly: never truncate a file that appeared in the meantime.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
}

QString ensuredFile(const QString &base, const QString &fileName, const QString &subfolder)
{
    // With an empty file name the subfolder is ignored and not created: the result is "config.ini"
    // directly in base.
    const QString path = fileName.isEmpty() ? joined(base, QStringLiteral("config.ini"))
                                            : joined(ensuredFolder(base, subfolder), fileName);
    ensureFile(path);
    return QFile(path).fileName();
}

QString downloadsLocation(const QString &platformLocation, const QString &homeFolder)
{
    if (!platformLocation.isEmpty())
        return platformLocation;
    const QDir home(homeFolder);
    if (home.exists(QStringLiteral("Downloads")))
        return home.filePath(QStringLiteral("Downloads"));
    return homeFolder;
}

QStringList contentFolders(const QString &userFolder, const QString &name)
{
    const QStringList candidates = {
        userFolder,
        QLibraryInfo::location(QLibraryInfo::PrefixPath) + QLatin1Char('/') + name,
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
    };
    // Collecting canonical paths in a set merges candidates that reach the same folder, for
    // instance through a symbolic link.
    QSet<QString> found;
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isDir())
            found.insert(info.canonicalFilePath());
    }
    // A folder that vanishes between the isDir() check and the lookup has an empty canonical path,
    // which must not reach the callers.
    found.remove(QString());
    return QStringList(found.begin(), found.end());
}

QStringList pluginFolders()
{
    const QFileInfo plugins(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    if (!plugins.isDir())
        return QStringList();
    return QStringList{plugins.canonicalFilePath()};
}

} // namespace userfolders
