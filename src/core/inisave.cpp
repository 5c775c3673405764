/*
 * Lets the caller's function fill a QSettings on a scratch file, reads the finished bytes back and
 * hands them to QSaveFile for the target.
 */
#include "core/inisave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

namespace cxdata {

void useUtf8Ini(QSettings &settings)
{
    settings.setIniCodec("UTF-8");
}

bool saveIniFile(const QString &path, const std::function<void(QSettings &)> &write)
{
    QByteArray contents;
    {
        // Beside the target, so a folder that takes the file takes the scratch file too.
        QTemporaryFile scratch(QFileInfo(path).absolutePath() + QStringLiteral("/.inisave-XXXXXX"));
        if (!scratch.open())
            return false;
        // Closing keeps the file on disk until scratch is destroyed, so QSettings can open it by
        // name.
        scratch.close();
        {
            QSettings settings(scratch.fileName(), QSettings::IniFormat);
            useUtf8Ini(settings);
            write(settings);
            // Writes the values out now, so status() covers the disk write and the read below
            // finds them.
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return false;
        }
        QFile written(scratch.fileName());
        if (!written.open(QIODevice::ReadOnly))
            return false;
        contents = written.readAll();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Returning before commit() discards QSaveFile's temporary file.
    if (file.write(contents) != contents.size())
        return false;
    return file.commit();
}

} // namespace cxdata
