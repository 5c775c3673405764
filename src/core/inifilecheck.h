#pragma once

// The check every reader of an INI file from outside the program runs first (chart files,
// the charts and feeds of a workspace, templates, presets, alarm files, drawing tool sets).
//
// Qt's INI reader decodes an "@Variant(...)" or "@DateTime(...)" value with the stream
// operators of the type it names, and those trust the counts they read: a list that says it
// holds 0xFFFFFFFF items makes Qt reserve room for them before reading one, which asks for
// nearly 2^64 bytes and ends the program with an uncaught std::bad_alloc; lists nested a
// hundred thousand deep exhaust the stack. Nothing catches that inside QSettings, so the file
// is looked at before QSettings parses it: the values are unescaped as Qt's reader does, and
// each serialized value is walked (core/variantstreamwalk.h) with the types this program
// writes (numbers, strings, lists, maps, dates, addresses, points, rectangles, colours, fonts,
// pens, brushes), refusing a count larger than the bytes left, nesting deeper than any file
// needs, and every other type. A value that merely ends early is harmless (Qt reads zeros past
// the end) and passes.

#include <QByteArray>
#include <QString>

namespace cxdata {

// True when Qt's INI reader can read every value of the file without harm. problem, when
// given, receives the key of the first value that cannot be read safely. A file that cannot
// be opened is sound: QSettings reads it as empty.
bool iniFileIsSound(const QString &path, QString *problem = nullptr);
bool iniDataIsSound(const QByteArray &contents, QString *problem = nullptr);

} // namespace cxdata
