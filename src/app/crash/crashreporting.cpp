/*
 * Supplies the build id sent with crash reports and the folder that dumps must lie in.
 */
#include "app/crash/crashreporting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

QString crashReportBuildId()
{
#ifdef ORVANE_BUILD_ID
    static const QString id = QStringLiteral(ORVANE_BUILD_ID).toLower();
#else
    // The date and time are those of compiling this source file, so the hash stays the same until
    // it is compiled again.
    static const QString id = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayLiteral("Orvane " ORVANE_VERSION " " __DATE__ " " __TIME__),
                                 QCryptographicHash::Sha1)
            .toHex());
#endif
    return id;
}

QString crashDumpFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QDir::tempPath() : cache;
}
