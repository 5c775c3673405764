#pragma once

// The files behind the watch lists: one plain text file per list in the per-user folder
// "watchlists", one symbol a line. A list is named by its file name exactly as the user typed
// it, so every name that reaches a path (typed, or read from a workspace file someone sent) is
// checked first: a name is one entry of the folder and never a way out of it.

#include <QString>
#include <QStringList>

namespace watchlist {

// The entry that stands for an empty list; it matches no instrument.
QString placeholder();

// False for "", ".", ".." and names holding "/" or "\".
bool isValidListName(const QString &name);
// "<folder>/<name>"; the caller checks the name.
QString listPath(const QString &folder, const QString &name);

// The entries of a list file's text: decoded as UTF-8 and split at line breaks of any
// convention, tabs, "|" and ","; empty entries are left out.
QStringList parseList(const QByteArray &contents);
// The entries of the file; false (and nothing read) when it cannot be opened as a file.
bool readListFile(const QString &path, QStringList *symbols);
// The symbols joined by line feeds, without one after the last, as UTF-8. The file is replaced
// whole or not at all, so a failed write never leaves half a list behind.
bool writeListFile(const QString &path, const QStringList &symbols);

// What a user types into "Add Symbols": parts separated by ",", "|", tab, ":", ";", space or
// line feed; empty parts are left out.
QStringList splitUserInput(const QString &text);

// The regular expression that keeps the rows of the entries: any entry, case-insensitive,
// anywhere in the instrument text.
QString filterPattern(const QStringList &symbols);

// Whether the list holds the text, compared without regard to case.
bool containsSymbol(const QStringList &symbols, const QString &symbol);

} // namespace watchlist
