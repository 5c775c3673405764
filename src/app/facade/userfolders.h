#pragma once

// The per-user folder rules the facade's process-wide paths and the handed-in services share,
// so that both name the same folders and files the same way.

#include <QString>
#include <QStringList>

namespace userfolders {

QString joined(const QString &folder, const QString &name);
// Where the settings library keeps a per-user INI file of this application, minus ".ini";
// created when missing.
QString defaultConfigFolder();
// The folder below base, created with its parents when missing. A folder that cannot be
// created is still returned: the caller's file operations then fail the usual way.
QString ensuredFolder(const QString &base, const QString &subfolder);
// Creates an empty file at path unless one exists.
void ensureFile(const QString &path);
// fileName in subfolder of base, the file created when missing; an empty file name gives
// base's "config.ini".
QString ensuredFile(const QString &base, const QString &fileName, const QString &subfolder);
// The platform's download location, else home's "Downloads" when it exists, else home.
QString downloadsLocation(const QString &platformLocation, const QString &homeFolder);
// The existing folders of one kind of content (scripts, indicators, templates): the user's
// own (userFolder), then those installed with Qt and beside the program, each once.
QStringList contentFolders(const QString &userFolder, const QString &name);
// The plugin folder beside the program, when there is one.
QStringList pluginFolders();

} // namespace userfolders
