#pragma once

// Names the user types for presets and templates, and the files they become. A name is one
// or more characters, none of them a backslash, dot, slash, colon, asterisk, question mark,
// double quote, angle bracket, vertical bar or square bracket; the caller adds the suffix.
//
// The validator only keeps such characters out of the line edit. Before a name becomes a
// file, presetFilePath checks it again and makes sure the file lies in the folder, so a name
// set some other way (a script, a test, a future caller) cannot reach outside it.

#include <QRegularExpression>
#include <QString>

class QObject;
class QValidator;

QRegularExpression presetNamePattern();
// A validator of presetNamePattern owned by the parent.
QValidator *newPresetNameValidator(QObject *parent);
bool isValidPresetName(const QString &name);
// The file `name` + `suffix` in `folder` (the suffix is not added twice), or an empty string
// when the name (without the suffix) is not a valid preset name or the file would not lie
// directly in the folder.
QString presetFilePath(const QString &folder, const QString &name, const QString &suffix);
