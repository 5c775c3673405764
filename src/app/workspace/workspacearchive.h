#pragma once

// The workspace exchange file: a workspace folder packed into one SQLite database, so that a
// workspace can be handed to another installation. The database carries the application id
// and the format version in its header and one table, files(filename, content).

#include <QString>

class QSqlDatabase;

// Header fields of every exchange file.
constexpr int kWorkspaceArchiveApplicationId = 1421298900; // 0x54B74CD4
constexpr int kWorkspaceArchiveVersion = 1;

// Results of exportWorkspaceArchive and importWorkspaceArchive.
enum WorkspaceArchiveResult {
    WorkspaceArchiveOk = 0,
    // The exchange file could not be opened for unpacking.
    WorkspaceArchiveCannotOpenForImport = 1,
    // The exchange file could not be opened for packing.
    WorkspaceArchiveCannotOpenForExport = 2,
    // Not an exchange file of this format version (also: not an SQLite database at all).
    WorkspaceArchiveIncompatible = 3,
    // A statement on the exchange file failed; nothing of the packing was kept.
    WorkspaceArchiveWriteFailed = 4,
    // A file could not be read: a workspace file while packing, the files table while unpacking.
    WorkspaceArchiveReadFailed = 5,
};

// Packs the workspace's chart files ("*.chart") and its "screenshot.png" into the exchange
// file. An existing exchange file keeps nothing of its former rows: emptying and packing are
// one transaction, so a failure leaves the file as it was. When given, detail receives the
// database's error text (result 4) or the path of the file that could not be read (result 5).
int exportWorkspaceArchive(const QString &workspacePath, const QString &archivePath, QString *detail = nullptr);

// Unpacks the exchange file into the existing target folder, one file per row. Rows whose
// name is not a plain file name are skipped, as are files that cannot be written.
int importWorkspaceArchive(const QString &archivePath, const QString &targetPath, QString *detail = nullptr);

// The header fields of an open database; 0 when they cannot be read.
int archiveVersion(QSqlDatabase &db);
int archiveApplicationId(QSqlDatabase &db);

// Whether a row name may become a file of the target folder: not empty, not "." or "..",
// without slash, backslash or colon.
bool isPlainArchiveFileName(const QString &name);

// The message for a failed result. The manager passes the workspace folder and the exchange
// file (export), or the exchange file and the target folder (import), so a file that cannot
// be opened is always the one named; detail is what the operation reported.
QString archiveErrorText(int result, const QString &firstPath, const QString &secondPath,
                         const QString &detail = QString());
