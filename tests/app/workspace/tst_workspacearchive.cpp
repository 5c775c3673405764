/*
 * Exercises packing a workspace folder into one SQLite exchange file, unpacking it again, and the
 * message for each kind of failure. init() gives every test a fresh temporary folder with an empty
 * workspace in it, and the tests then compare result codes, error texts and what is left on disk.
 * makeArchive() and inspect() write and read the rows with plain SQL, so export and import can
 * each be checked without the other. cleanup() fails a test if a database connection is still
 * registered, which binds these helpers as much as the code under test.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/workspace/workspacearchive.h"
#include "support/testfiles.h"

namespace {

using Rows = QMap<QString, QByteArray>;

// Looks into an exchange file with a connection of its own, as another installation would.
struct Inspection
{
    // Both numbers stay at -1 when the file cannot be opened, a value that no test expects.
    int applicationId = -1;
    int userVersion = -1;
    // Sorted by name, so a comparison does not depend on the order in which the query returns the
    // rows.
    Rows rows;
};

Inspection inspect(const QString &path)
{
    Inspection result;
    const QString connection = QStringLiteral("inspect");
    {
        // The inner block ends the life of db and query before removeDatabase(), which must not be
        // called while a connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            result.applicationId = archiveApplicationId(db);
            result.userVersion = archiveVersion(db);
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT filename, content FROM files"))) {
                while (query.next())
                    result.rows.insert(query.value(0).toString(), query.value(1).toByteArray());
            }
        }
    }
    // Without this the name would stay registered and cleanup() would fail the test.
    QSqlDatabase::removeDatabase(connection);
    return result;
}

// An exchange file written by hand, with any header fields, rows and extra statements.
void makeArchive(const QString &path, int applicationId, int userVersion, const Rows &rows,
                 const QStringList &extraStatements = QStringList())
{
    const QString connection = QStringLiteral("make");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)));
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion)));
        // SQLite accepts NULL in a TEXT primary key, so a row without a name can be stored too.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO files (filename, content) VALUES (?, ?)")));
        // The statement is prepared once and run for each row; addBindValue() fills the
        // placeholders in order, name first.
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            query.addBindValue(it.key());
            // A null array would be stored as SQL NULL. The empty, non-null one gives a blob of
            // length zero.
            query.addBindValue(it.value().isNull() ? QByteArray("") : it.value());
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
        // These run last, so a trigger that refuses inserts does not hit the rows above.
        for (const QString &statement : extraStatements)
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(connection);
}

// Hidden and system entries are included so that a stray journal or temporary file shows up in a
// comparison. Sorting by name lets the lists be compared directly.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_workspacearchive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void packsOnlyChartsAndThePreview();
    void emptyWorkspaceGivesHeaderAndEmptyTable();
    void exportOverAnExistingFileKeepsOnlyThisWorkspace();
    void failedStatementFailsTheExportAndKeepsTheFile();
    void fileThatIsNoDatabaseFailsTheExport();
    void unreadableWorkspaceFileFailsTheExport();
    void exportIntoMissingFolderCannotOpen();

    void roundTripKeepsBytes();
    void importRefusesForeignFiles_data();
    void importRefusesForeignFiles();
    void importOfMissingFileCannotOpen();
    void importWithoutFilesTableFails();
    void importSkipsRowsThatAreNoPlainNames();

    void errorTexts_data();
    void errorTexts();

private:
    // Owns everything a test puts on disk; the two paths below lie inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_workspace;
    // Only a path at first: init() does not create the file, a test or an export does.
    QString m_archive;
};

void tst_workspacearchive::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_workspace = m_dir->filePath(QStringLiteral("Galah"));
    QVERIFY(QDir().mkpath(m_workspace));
    m_archive = m_dir->filePath(QStringLiteral("Galah.workspace"));
}

void tst_workspacearchive::cleanup()
{
    // Every operation must have closed and dropped its connection.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    // Deletes the files only after the connection check, as an open connection could still hold
    // one of them.
    m_dir.reset();
}

void tst_workspacearchive::packsOnlyChartsAndThePreview()
{
    QVERIFY(writeFile(m_workspace + QStringLiteral("/1.chart"), "[chart]\nsymbol=EUR/USD\n"));
    // The explicit length of 10 keeps the zero byte at the front, where a C string would end.
    QVERIFY(writeFile(m_workspace + QStringLiteral("/2.chart"), QByteArray("\x00\x01\xff binary", 10)));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/3.watchlist"), "EUR/USD\n"));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/screenshot.png"), "\x89PNG fake"));
    // A folder whose name looks like a chart: neither it nor the chart inside may be packed.
    QVERIFY(QDir(m_workspace).mkdir(QStringLiteral("sub.chart")));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/sub.chart/4.chart"), "nested"));

    QString detail;
    QCOMPARE(exportWorkspaceArchive(m_workspace, m_archive, &detail), int(WorkspaceArchiveOk));
    QCOMPARE(detail, QString());

    const Inspection archive = inspect(m_archive);
    // Plain numbers on purpose: a comparison with the constants would still pass after someone
    // changed them, although existing files would no longer match.
    QCOMPARE(archive.applicationId, 1421298900);
    QCOMPARE(archive.userVersion, 1);
    const Rows expected = {
        {QStringLiteral("1.chart"), "[chart]\nsymbol=EUR/USD\n"},
        {QStringLiteral("2.chart"), QByteArray("\x00\x01\xff binary", 10)},
        {QStringLiteral("screenshot.png"), "\x89PNG fake"},
    };
    QCOMPARE(archive.rows, expected);
}

void tst_workspacearchive::emptyWorkspaceGivesHeaderAndEmptyTable()
{
    QVERIFY(writeFile(m_workspace + QStringLiteral("/notes.txt"), "not packed"));
    // Having nothing to pack is no error, and the header fields are written all the same.
    QCOMPARE(exportWorkspaceArchive(m_workspace, m_archive), int(WorkspaceArchiveOk));
    const Inspection archive = inspect(m_archive);
    QCOMPARE(archive.applicationId, kWorkspaceArchiveApplicationId);
    QCOMPARE(archive.userVersion, kWorkspaceArchiveVersion);
    QVERIFY(archive.rows.isEmpty());
}

void tst_workspacearchive::exportOverAnExistingFileKeepsOnlyThisWorkspace()
{
    // The old rows cover three cases: a chart the workspace no longer has, a chart to be replaced,
    // and a name the export would not pack itself.
    makeArchive(m_archive, kWorkspaceArchiveApplicationId, 1,
                {{QStringLiteral("gone.chart"), "old"}, {QStringLiteral("1.chart"), "old one"},
                 {QStringLiteral("readme.txt"), "foreign row"}});
    QVERIFY(writeFile(m_workspace + QStringLiteral("/1.chart"), "new one"));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/screenshot.png"), "png"));

    QCOMPARE(exportWorkspaceArchive(m_workspace, m_archive), int(WorkspaceArchiveOk));
    const Rows expected = {{QStringLiteral("1.chart"), "new one"}, {QStringLiteral("screenshot.png"), "png"}};
    QCOMPARE(inspect(m_archive).rows, expected);

    // Exporting again into the same file changes nothing.
    QCOMPARE(exportWorkspaceArchive(m_workspace, m_archive), int(WorkspaceArchiveOk));
    QCOMPARE(inspect(m_archive).rows, expected);
}

void tst_workspacearchive::failedStatementFailsTheExportAndKeepsTheFile()
{
    // The existing file refuses every new row: the export must say so and leave the file as
    // it was, header fields included.
    const Rows before = {{QStringLiteral("kept.chart"), "kept"}};
    // Version 7 differs from the 1 that an export writes, so finding 7 afterwards shows that the
    // header was not changed either.
    makeArchive(m_archive, kWorkspaceArchiveApplicationId, 7, before,
                {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON files BEGIN "
                                "SELECT RAISE(ABORT, 'rows refused'); END")});
    // One file to pack is needed, or no INSERT would run and the trigger would never fire.
    QVERIFY(writeFile(m_workspace + QStringLiteral("/1.chart"), "chart"));

    QString detail;
    const int result = exportWorkspaceArchive(m_workspace, m_archive, &detail);
    QCOMPARE(result, int(WorkspaceArchiveWriteFailed));
    // The trigger's own message has to come back through detail.
    QVERIFY2(detail.contains(QStringLiteral("rows refused")), qPrintable(detail));
    const QString text = archiveErrorText(result, m_workspace, m_archive, detail);
    // Compares the beginning only, because the reason from the database follows the path.
    QVERIFY2(text.startsWith(QStringLiteral("Unable to write %1").arg(m_archive)), qPrintable(text));

    const Inspection archive = inspect(m_archive);
    QCOMPARE(archive.rows, before);
    QCOMPARE(archive.userVersion, 7);
}

void tst_workspacearchive::fileThatIsNoDatabaseFailsTheExport()
{
    QVERIFY(writeFile(m_archive, "This is a plain text file, not a database.\n"));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/1.chart"), "chart"));

    QString detail;
    // SQLite does not look at the content when it opens a file. That this is no database shows at
    // the first statement, hence a write failure and not a failure to open.
    QCOMPARE(exportWorkspaceArchive(m_workspace, m_archive, &detail), int(WorkspaceArchiveWriteFailed));
    QVERIFY(!detail.isEmpty());
    QCOMPARE(readFile(m_archive), QByteArray("This is a plain text file, not a database.\n"));
}

void tst_workspacearchive::unreadableWorkspaceFileFailsTheExport()
{
    // A readable chart beside the locked one: a single bad file has to fail the whole export.
    QVERIFY(writeFile(m_workspace + QStringLiteral("/1.chart"), "readable"));
    const QString locked = m_workspace + QStringLiteral("/2.chart");
    QVERIFY(writeFile(locked, "locked"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));

    // Both ways of running the export below end in these checks. The detail is the path of the
    // unreadable file, and the error text names it instead of the workspace folder.
    auto check = [&](int result, const QString &detail) {
        QCOMPARE(result, int(WorkspaceArchiveReadFailed));
        QCOMPARE(detail, locked);
        QCOMPARE(archiveErrorText(result, m_workspace, m_archive, detail), QStringLiteral("Unable to read %1").arg(locked));
        // The export created the file and could not fill it: nothing is left behind.
        QVERIFY(!QFileInfo::exists(m_archive));
    };

    // File permissions bind an ordinary user, so the export can run in this process.
    if (::geteuid() != 0) {
        QString detail;
        const int result = exportWorkspaceArchive(m_workspace, m_archive, &detail);
        check(result, detail);
        return;
    }

    // The superuser reads any file; run the export as an unprivileged user instead.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
    // Both folders are opened to everyone. A temporary folder normally admits its owner only, and
    // the child has to read the workspace and create the archive, with SQLite's journal beside it.
    QVERIFY(QFile::setPermissions(m_workspace, QFileDevice::Permissions(0x7777)));
    // After fork() the child works on a copy of the memory, so its result has to travel back
    // through a pipe.
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit() on every path. A normal return would run the remaining
    // tests a second time and delete the temporary folder under the parent.
    if (child == 0) {
        ::close(pipe[0]);
        // The group goes first: once setuid() has given up the superuser, the process may no
        // longer change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        QString detail;
        const int result = exportWorkspaceArchive(m_workspace, m_archive, &detail);
        // The report is the result code, a newline and the detail, for example "5", a newline and
        // the path of the locked chart.
        const QByteArray report = QByteArray::number(result) + '\n' + detail.toUtf8();
        if (::write(pipe[1], report.constData(), size_t(report.size())) != report.size())
            ::_exit(101);
        ::_exit(0);
    }
    ::close(pipe[1]);
    // The parent has closed its own write end above, so read() returns 0 once the child is gone.
    // With that end open the loop would wait forever.
    QByteArray report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, int(n));
    ::close(pipe[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // 100 means that the user could not be switched, 101 that the report was not written in full.
    QCOMPARE(WEXITSTATUS(status), 0);
    // Splits at the first newline only, and a position above 0 means that something stands before
    // it as the result code.
    const int newline = report.indexOf('\n');
    QVERIFY(newline > 0);
    check(report.left(newline).toInt(), QString::fromUtf8(report.mid(newline + 1)));
}

void tst_workspacearchive::exportIntoMissingFolderCannotOpen()
{
    const QString archive = m_dir->filePath(QStringLiteral("missing/Galah.workspace"));
    // SQLite creates a missing file but not a missing folder, so opening already fails.
    const int result = exportWorkspaceArchive(m_workspace, archive);
    QCOMPARE(result, int(WorkspaceArchiveCannotOpenForExport));
    QCOMPARE(archiveErrorText(result, m_workspace, archive), QStringLiteral("Unable to open %1").arg(archive));
}

void tst_workspacearchive::roundTripKeepsBytes()
{
    // Each byte value occurs four times (1024 / 256), so a text conversion or a cut at a zero byte
    // on the way would show.
    QByteArray binary;
    for (int i = 0; i < 1024; ++i)
        binary.append(char(i % 256));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/1.chart"), binary));
    // An empty chart has to come back as a file of zero bytes and not be dropped.
    QVERIFY(writeFile(m_workspace + QStringLiteral("/empty.chart"), QByteArray()));
    QVERIFY(writeFile(m_workspace + QStringLiteral("/screenshot.png"), "png"));
    QCOMPARE(exportWorkspaceArchive(m_workspace, m_archive), int(WorkspaceArchiveOk));

    const QString target = m_dir->filePath(QStringLiteral("Imported"));
    QVERIFY(QDir().mkpath(target));
    QCOMPARE(importWorkspaceArchive(m_archive, target), int(WorkspaceArchiveOk));
    // The full listing also shows that the import leaves no extra files in the target.
    QCOMPARE(entries(target), (QStringList{QStringLiteral("1.chart"), QStringLiteral("empty.chart"),
                                           QStringLiteral("screenshot.png")}));
    QCOMPARE(readFile(target + QStringLiteral("/1.chart")), binary);
    QCOMPARE(readFile(target + QStringLiteral("/empty.chart")), QByteArray());
    QCOMPARE(readFile(target + QStringLiteral("/screenshot.png")), QByteArray("png"));
}

// The two header columns count only where plainContent is null; otherwise that content is written
// to disk as it stands.
void tst_workspacearchive::importRefusesForeignFiles_data()
{
    QTest::addColumn<int>("applicationId");
    QTest::addColumn<int>("userVersion");
    QTest::addColumn<QByteArray>("plainContent");

    QTest::newRow("user version 2") << kWorkspaceArchiveApplicationId << 2 << QByteArray();
    QTest::newRow("user version 0") << kWorkspaceArchiveApplicationId << 0 << QByteArray();
    QTest::newRow("no application id") << 0 << 1 << QByteArray();
    QTest::newRow("other application id") << 0x12345678 << 1 << QByteArray();
    QTest::newRow("plain text file") << 0 << 0 << QByteArray("1.chart=EUR/USD\n");
    // Empty but not null, which sets this row apart from those that build a database. SQLite takes
    // such a file for a database with both header fields at 0.
    QTest::newRow("empty file") << 0 << 0 << QByteArray("");
}

void tst_workspacearchive::importRefusesForeignFiles()
{
    QFETCH(int, applicationId);
    QFETCH(int, userVersion);
    QFETCH(QByteArray, plainContent);

    // isNull() and not isEmpty(), so that the "empty file" row takes the second branch and writes
    // a file of zero bytes.
    if (plainContent.isNull())
        makeArchive(m_archive, applicationId, userVersion, {{QStringLiteral("1.chart"), "chart"}});
    else
        QVERIFY(writeFile(m_archive, plainContent));
    const QByteArray before = readFile(m_archive);

    const QString target = m_dir->filePath(QStringLiteral("Imported"));
    QVERIFY(QDir().mkpath(target));
    const int result = importWorkspaceArchive(m_archive, target);
    QCOMPARE(result, int(WorkspaceArchiveIncompatible));
    QCOMPARE(archiveErrorText(result, m_archive, target), QStringLiteral("Unable to import, incompatible version"));
    // The refusal has to come before anything is written to the target.
    QCOMPARE(entries(target), QStringList());
    // Looking at a file never changes it.
    QCOMPARE(readFile(m_archive), before);
}

void tst_workspacearchive::importOfMissingFileCannotOpen()
{
    const QString target = m_dir->filePath(QStringLiteral("Imported"));
    QVERIFY(QDir().mkpath(target));
    const QString missing = m_dir->filePath(QStringLiteral("missing.workspace"));
    const int result = importWorkspaceArchive(missing, target);
    QCOMPARE(result, int(WorkspaceArchiveCannotOpenForImport));
    QCOMPARE(archiveErrorText(result, missing, target), QStringLiteral("Unable to open %1").arg(missing));
    // Opening a missing database creates it by default in SQLite; an import must not leave such a
    // file behind.
    QVERIFY(!QFileInfo::exists(missing));
}

void tst_workspacearchive::importWithoutFilesTableFails()
{
    // The header fields are right, so the file passes the version check and fails only when its
    // rows are read.
    makeArchive(m_archive, kWorkspaceArchiveApplicationId, 1, {}, {QStringLiteral("DROP TABLE files")});
    const QString target = m_dir->filePath(QStringLiteral("Imported"));
    QVERIFY(QDir().mkpath(target));
    QString detail;
    const int result = importWorkspaceArchive(m_archive, target, &detail);
    QCOMPARE(result, int(WorkspaceArchiveReadFailed));
    // For a read failure a detail takes the place of the path, so a database message in it would
    // break this text.
    QCOMPARE(archiveErrorText(result, m_archive, target, detail), QStringLiteral("Unable to read %1").arg(m_archive));
}

void tst_workspacearchive::importSkipsRowsThatAreNoPlainNames()
{
    // Three names are plain: good.chart, empty.chart and .hidden.chart. The others hold a
    // separator or a colon, are a dot name or have no name at all, and they are skipped without
    // failing the import.
    makeArchive(m_archive, kWorkspaceArchiveApplicationId, 1,
                {
                    {QStringLiteral("../x"), "escape"},
                    {QStringLiteral("a/b"), "folder part"},
                    {QStringLiteral("a\\b"), "backslash"},
                    {QStringLiteral("c:d"), "colon"},
                    {QStringLiteral("."), "dot"},
                    {QStringLiteral(".."), "dot dot"},
                    {QString(), "no name"},
                    {QStringLiteral("/abs.chart"), "absolute"},
                    {QStringLiteral("good.chart"), "good"},
                    {QStringLiteral("empty.chart"), QByteArray()},
                    {QStringLiteral(".hidden.chart"), "hidden but plain"},
                });
    // Taken away so that the listing of the temporary folder at the end holds just the archive and
    // the target.
    QVERIFY(QDir(m_workspace).removeRecursively());
    const QString target = m_dir->filePath(QStringLiteral("Imported"));
    // The folder "a" exists beforehand, so "a/b" could really be written if it were let through.
    // Without it the write would fail anyway and the check would prove nothing.
    QVERIFY(QDir().mkpath(target + QStringLiteral("/a")));

    QCOMPARE(importWorkspaceArchive(m_archive, target), int(WorkspaceArchiveOk));
    // "a" is the folder made above, not an imported entry.
    QCOMPARE(entries(target), (QStringList{QStringLiteral(".hidden.chart"), QStringLiteral("a"),
                                           QStringLiteral("empty.chart"), QStringLiteral("good.chart")}));
    QCOMPARE(entries(target + QStringLiteral("/a")), QStringList());
    QCOMPARE(readFile(target + QStringLiteral("/good.chart")), QByteArray("good"));
    QCOMPARE(readFile(target + QStringLiteral("/empty.chart")), QByteArray());
    // Nothing landed beside the target either.
    QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("Galah.workspace"), QStringLiteral("Imported")}));
}

void tst_workspacearchive::errorTexts_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");

    // An import passes the archive as the first path and an export as the second, so 1 and 2 give
    // the same wording for different arguments.
    QTest::newRow("1 names the first path") << 1 << QString() << QStringLiteral("Unable to open /first");
    QTest::newRow("2 names the second path") << 2 << QString() << QStringLiteral("Unable to open /second");
    QTest::newRow("3") << 3 << QString() << QStringLiteral("Unable to import, incompatible version");
    QTest::newRow("4") << 4 << QString() << QStringLiteral("Unable to write /second");
    // For a write failure the detail is the reason and follows the path; for a read failure,
    // further down, it is the file concerned and replaces the path.
    QTest::newRow("4 with the reason") << 4 << QStringLiteral("disk full") << QStringLiteral("Unable to write /second: disk full");
    QTest::newRow("5") << 5 << QString() << QStringLiteral("Unable to read /first");
    QTest::newRow("5 with the file") << 5 << QStringLiteral("/first/1.chart") << QStringLiteral("Unable to read /first/1.chart");
    // 0 is success and has no text of its own, so it gets the same answer as an unknown number.
    QTest::newRow("0") << 0 << QString() << QStringLiteral("Unknown error");
    QTest::newRow("other") << 42 << QString() << QStringLiteral("Unknown error");
}

void tst_workspacearchive::errorTexts()
{
    QFETCH(int, result);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    // Two different paths, so that the text shows which of the arguments was picked.
    QCOMPARE(archiveErrorText(result, QStringLiteral("/first"), QStringLiteral("/second"), detail), text);
}

QTEST_GUILESS_MAIN(tst_workspacearchive)
#include "tst_workspacearchive.moc"
