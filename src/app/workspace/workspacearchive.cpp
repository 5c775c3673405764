#include "app/workspace/workspacearchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

// The translation context of the messages.
struct WorkspaceArchive
{
    Q_DECLARE_TR_FUNCTIONS(WorkspaceArchive)
};

void setDetail(QString *detail, const QString &text)
{
    if (detail)
        *detail = text;
}

// Reads the first column of the first row of a header pragma; 0 when it cannot be read
// (as for a file that is no SQLite database).
int readPragma(QSqlDatabase &db, const QString &statement)
{
    if (!db.isOpen())
        return 0;
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// Executes one statement; on failure stores the database's explanation.
bool execute(QSqlQuery &query, const QString &statement, QString *detail)
{
    if (query.exec(statement))
        return true;
    setDetail(detail, query.lastError().text());
    return false;
}

// The packing proper, inside the open connection. Every statement is checked: the caller
// rolls back on false, so a half-written exchange file is never reported as a success.
int pack(QSqlDatabase &db, const QString &workspacePath, QString *detail)
{
    if (!db.transaction()) {
        setDetail(detail, db.lastError().text());
        return WorkspaceArchiveWriteFailed;
    }
    QSqlQuery query(db);
    if (!execute(query, QStringLiteral("PRAGMA application_id = %1;").arg(kWorkspaceArchiveApplicationId), detail)
        || !execute(query, QStringLiteral("PRAGMA user_version = %1;").arg(kWorkspaceArchiveVersion), detail)
        || !execute(query, QStringLiteral("CREATE TABLE IF NOT EXISTS files (filename TEXT PRIMARY KEY, content BLOB)"), detail)
        // The save dialog has confirmed the overwrite: rows of an earlier export must not
        // survive into this one.
        || !execute(query, QStringLiteral("DELETE FROM files"), detail)) {
        return WorkspaceArchiveWriteFailed;
    }

    if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO files (filename, content) VALUES (:filename, :content)"))) {
        setDetail(detail, query.lastError().text());
        return WorkspaceArchiveWriteFailed;
    }

    // Plain files only: a link could carry in content from outside the workspace.
    const QDir folder(workspacePath);
    const QStringList names = folder.entryList({QStringLiteral("*.chart"), QStringLiteral("screenshot.png")},
                                               QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    for (const QString &name : names) {
        const QString path = QStringLiteral("%1/%2").arg(workspacePath, name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setDetail(detail, path);
            return WorkspaceArchiveReadFailed;
        }
        QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            setDetail(detail, path);
            return WorkspaceArchiveReadFailed;
        }
        // An empty file is stored as an empty blob rather than NULL.
        if (content.isNull())
            content = QByteArray("");
        query.bindValue(QStringLiteral(":filename"), name);
        query.bindValue(QStringLiteral(":content"), content);
        if (!query.exec()) {
            setDetail(detail, query.lastError().text());
            return WorkspaceArchiveWriteFailed;
        }
    }
    query.finish();

    if (!db.commit()) {
        setDetail(detail, db.lastError().text());
        return WorkspaceArchiveWriteFailed;
    }
    return WorkspaceArchiveOk;
}

int unpack(QSqlDatabase &db, const QString &archivePath, const QString &targetPath, QString *detail)
{
    // A file of another program (or no database at all) reads as version 0 or carries
    // another application id: either way it is not ours to unpack.
    if (archiveVersion(db) != kWorkspaceArchiveVersion || archiveApplicationId(db) != kWorkspaceArchiveApplicationId)
        return WorkspaceArchiveIncompatible;

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT filename, content FROM files"))) {
        setDetail(detail, archivePath);
        return WorkspaceArchiveReadFailed;
    }
    const int filenameColumn = query.record().indexOf(QStringLiteral("filename"));
    const int contentColumn = query.record().indexOf(QStringLiteral("content"));
    while (query.next()) {
        const QString name = query.value(filenameColumn).toString();
        if (!isPlainArchiveFileName(name))
            continue;
        QFile file(QStringLiteral("%1/%2").arg(targetPath, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        file.write(query.value(contentColumn).toByteArray());
    }
    return WorkspaceArchiveOk;
}

} // namespace

int archiveVersion(QSqlDatabase &db)
{
    return readPragma(db, QStringLiteral("PRAGMA user_version"));
}

int archiveApplicationId(QSqlDatabase &db)
{
    return readPragma(db, QStringLiteral("PRAGMA application_id"));
}

bool isPlainArchiveFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull())
            return false;
    }
    return true;
}

int exportWorkspaceArchive(const QString &workspacePath, const QString &archivePath, QString *detail)
{
    const bool existed = QFileInfo::exists(archivePath);
    int result = WorkspaceArchiveOk;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, archivePath);
        db.setDatabaseName(archivePath);
        if (!db.open()) {
            setDetail(detail, db.lastError().text());
            result = WorkspaceArchiveCannotOpenForExport;
        } else {
            result = pack(db, workspacePath, detail);
            if (result != WorkspaceArchiveOk)
                db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(archivePath);
    // A file this export created but could not fill is no exchange file; do not leave it.
    if (result != WorkspaceArchiveOk && !existed)
        QFile::remove(archivePath);
    return result;
}

int importWorkspaceArchive(const QString &archivePath, const QString &targetPath, QString *detail)
{
    int result = WorkspaceArchiveOk;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, archivePath);
        db.setDatabaseName(archivePath);
        // Read-only: a missing file must not be created by looking at it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open() || !QFileInfo(archivePath).isFile()) {
            setDetail(detail, db.lastError().text());
            result = WorkspaceArchiveCannotOpenForImport;
        } else {
            result = unpack(db, archivePath, targetPath, detail);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(archivePath);
    return result;
}

QString archiveErrorText(int result, const QString &firstPath, const QString &secondPath, const QString &detail)
{
    switch (result) {
    case WorkspaceArchiveCannotOpenForImport:
        return WorkspaceArchive::tr("Unable to open %1").arg(firstPath);
    case WorkspaceArchiveCannotOpenForExport:
        return WorkspaceArchive::tr("Unable to open %1").arg(secondPath);
    case WorkspaceArchiveIncompatible:
        return WorkspaceArchive::tr("Unable to import, incompatible version");
    case WorkspaceArchiveWriteFailed:
        return detail.isEmpty() ? WorkspaceArchive::tr("Unable to write %1").arg(secondPath)
                                : WorkspaceArchive::tr("Unable to write %1: %2").arg(secondPath, detail);
    case WorkspaceArchiveReadFailed:
        return WorkspaceArchive::tr("Unable to read %1").arg(detail.isEmpty() ? firstPath : detail);
    default:
        break;
    }
    return WorkspaceArchive::tr("Unknown error");
}
