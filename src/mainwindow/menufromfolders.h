#pragma once

// Menus that list the user's files: one entry per matching file of each folder, folder by
// folder, each folder's files by name without regard to case. An entry's text is the file
// name up to its first "." and its data the file's absolute path.

#include <QFileInfo>
#include <QString>
#include <QStringList>

class QMenu;
class QObject;

// Appends the entries to the menu (it is not cleared first) and connects each entry's
// triggered() to the receiver's slot (a SLOT() signature) when both are given.
void populateMenuFromFolders(QMenu *menu, const QStringList &folders, const QStringList &nameFilters,
                             QObject *receiver, const char *slot);

// The files of a folder that match the filters, by name without regard to case.
QFileInfoList sortedFolderFiles(const QString &folder, const QStringList &nameFilters);

// Menu texts read "&" as a mnemonic; a file name means it literally.
QString literalMenuText(QString text);
