#pragma once

// Naming and copying of entries in the user's content folders (workspaces, library pages):
// free names for new and cloned entries, and the recursive copy behind a clone.

#include <QString>

// A path in folder for an entry called name (plus suffix, as ".js") that does not exist yet:
// "folder/name<suffix>" itself when plainFirst and free, otherwise "folder/name (N)<suffix>"
// with N counting up from 2.
QString freeEntryPath(const QString &folder, const QString &name, bool plainFirst,
                      const QString &suffix = QString());

// Where a clone of the file fileName in folder goes: "alpha.js" becomes "alpha (2).js", then
// "alpha (3).js"; every occurrence of the suffix is dropped from the stem ("a.js.js" gives
// "a (2).js"); a name without suffix just gains the counter.
QString clonedFilePath(const QString &folder, const QString &fileName);

// Copies the content of the folder source into the existing folder target: first every file,
// each to the same name, then every sub-folder that can be created in the copy, recursively.
// A sub-folder that already exists in the copy is not entered. Symbolic links are never
// followed, so a link loop cannot recurse forever and nothing outside source is copied;
// special files (sockets, pipes, devices) are left out. Returns false when anything could not
// be copied; what was copied stays.
bool copyFolderContents(const QString &source, const QString &target);
