#pragma once

// Whole-file reading and writing for tests. A file that cannot be read reads as
// "<unreadable>", so a missing file never passes for an empty one.

#include <QByteArray>
#include <QString>

// Creates or truncates the file; true when every byte was written.
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
