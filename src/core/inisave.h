#pragma once

// Writes a small INI settings file in one piece. QSettings writes its file in place, so a
// crash or a full disk in the middle leaves half a file, and it escapes every non-ASCII
// character. Here the values are written by QSettings, UTF-8 encoded, into a scratch file
// beside the target; the bytes then replace the target through QSaveFile, which renames only
// a complete file into place. Readers open such a file with the UTF-8 INI codec.

#include <QString>

#include <functional>

class QSettings;

namespace cxdata {

// Calls write with settings on a scratch file and, when they could be written, replaces
// path with them. False, leaving path as it was, when any step fails.
bool saveIniFile(const QString &path, const std::function<void(QSettings &)> &write);

// Opens path for reading as saveIniFile wrote it (INI format, UTF-8).
void useUtf8Ini(QSettings &settings);

} // namespace cxdata
