/*
 * Drives crash reporting from both ends: the handler that writes a dump and starts the reporter,
 * and the sender and dialog that upload or discard that dump. Uploads go to a loopback HTTP
 * server, created anew for each test and set as the static collector address. Real crashes happen
 * in a helper process, which starts a stub that records how it was launched; the test then reads
 * the record and the dump. The dump folder lies in a temporary home and is emptied after each
 * test.
 */
#include "app/crash/crashexceptionhandler.h"
#include "app/crash/crashreporterdialog.h"
#include "app/crash/crashreporting.h"
#include "app/crash/crashreportsender.h"
#include "support/loopbackhttpserver.h"
#include "resources/resources.h"
#include "support/testhome.h"
#include "support/testfiles.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace {

const QString kProduct = QStringLiteral("Orvane Vexil");
const QString kVersion = QStringLiteral("6.0.16");
const QString kBuildId = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString kSubmitPath = QStringLiteral("/submit");

// Binary content that also holds what a careless multipart writer would trip over.
QByteArray dumpContent()
{
    // The fixed seed gives the same bytes on every call, so a failure can be repeated and dumps
    // written by different tests are equal.
    QByteArray content(48 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(20240601);
    for (char &byte : content)
        byte = static_cast<char>(generator.bounded(256));
    content.insert(1000, QByteArray("\r\n--boundary\r\nContent-Disposition: form-data\r\n\r\n", 47));
    // A zero byte at the very end is lost by code that treats the body as a C string.
    content.append('\0');
    return content;
}

// Where the crash helper programs live: beside this test.
// Waits for a process that is not ours to end by itself; kills it when it does not, so that
// no relaunched program outlives the test. True when it ended by itself.
bool endProcess(int pid)
{
    // kill() takes 0 and negative numbers as process groups, so a pid that could not be parsed
    // must not get that far.
    if (pid <= 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means that
    // it is gone; another error, such as a missing permission, counts as still running.
    while (::kill(pid, 0) == 0 || errno != ESRCH) {
        if (waited.hasExpired(10000)) {
            ::kill(pid, SIGKILL);
            return false;
        }
        // Polls every 20 ms, up to the 10 seconds above, because waitpid() works only for children
        // of the caller.
        QTest::qWait(20);
    }
    return true;
}

// applicationDirPath() needs the application object, so this may be called from the test slots but
// not from a static initializer.
QString helperPath(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

class tst_crashreporting : public QObject
{
    Q_OBJECT

public:
    // Ways in which a dump path can be unacceptable; makeFixture() puts each of them on disk.
    // Q_ENUM registers the type, which lets it serve as a column of a test table.
    enum class DumpFixture { OutsideFolder, NotDmp, Missing, Directory, LinkToOutside, InSubfolder, DotDotEscape, Empty };
    Q_ENUM(DumpFixture)

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void senderPostsFormInOrder();
    void failedUploadIsNotSuccess_data();
    void failedUploadIsNotSuccess();
    void refusesDumpPath_data();
    void refusesDumpPath();
    void needsEveryFieldAndCollector_data();
    void needsEveryFieldAndCollector();

    void dialogForm();
    void closeTwiceUploadsOnce();
    void closeWithoutSending_data();
    void closeWithoutSending();

    void handlerInstallsOnceAndUninstalls();
    void crashRelaunchesReporter_data();
    void crashRelaunchesReporter();
    void relaunchTurnedOffByEnvironment();

private:
    // Returns the path of the new file, or an empty string when it could not be written.
    QString makeDump(const QString &name = QStringLiteral("report.dmp"));
    QString makeFixture(DumpFixture fixture);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // Stands for any place outside the dump folder. It lasts as long as the test object and is not
    // emptied between tests.
    QTemporaryDir m_outside;
    QString m_dumpFolder;
};

void tst_crashreporting::initTestCase()
{
    // Has to come first: crashDumpFolder() below is expected to give a path inside this home.
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(m_outside.isValid());
    // The dialog test loads its icon from a ':/' path, which works only once the resources are
    // registered.
    orvane::initResources();
    m_dumpFolder = crashDumpFolder();
    // cleanup() deletes this folder with all its content, so the run must stop here if the path
    // ever points at the user's own dumps.
    QVERIFY(m_dumpFolder.startsWith(m_home->path()));
    QVERIFY(QDir().mkpath(m_dumpFolder));
}

void tst_crashreporting::init()
{
    // A new server starts with its counters at zero, so a test can check exact numbers of
    // requests.
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    m_server->setRoute(kSubmitPath, LoopbackHttpServer::Response::text("ok"));
    // The address is static and shared by all senders, including the one inside the dialog, so
    // every test sets it again.
    CrashReportSender::setCrashCollectorUrl(m_server->url(kSubmitPath));
}

void tst_crashreporting::cleanup()
{
    // Cleared before the server goes away, so that no sender is left with the address of a closed
    // port.
    CrashReportSender::setCrashCollectorUrl(QUrl());
    m_server.reset();
    QDir(m_dumpFolder).removeRecursively();
    // Put back empty, because makeDump() writes straight into the folder.
    QDir().mkpath(m_dumpFolder);
}

QString tst_crashreporting::makeDump(const QString &name)
{
    const QString path = m_dumpFolder + QLatin1Char('/') + name;
    return writeFile(path, dumpContent()) ? path : QString();
}

QString tst_crashreporting::makeFixture(DumpFixture fixture)
{
    // Written for every fixture, although only the outside and link cases use it.
    const QString outsideDump = m_outside.filePath(QStringLiteral("outside.dmp"));
    writeFile(outsideDump, dumpContent());
    switch (fixture) {
    case DumpFixture::OutsideFolder:
        return outsideDump;
    case DumpFixture::NotDmp:
        // Valid content in the right folder; the file name extension alone is wrong.
        return makeDump(QStringLiteral("report.txt"));
    case DumpFixture::Missing:
        return m_dumpFolder + QStringLiteral("/absent.dmp");
    case DumpFixture::Directory:
        // The name ends in .dmp, so a check of the name alone would accept this directory.
        QDir(m_dumpFolder).mkdir(QStringLiteral("folder.dmp"));
        return m_dumpFolder + QStringLiteral("/folder.dmp");
    case DumpFixture::LinkToOutside:
        // The link itself lies in the dump folder while its target does not, so the path has to be
        // resolved before it is judged.
        QFile::link(outsideDump, m_dumpFolder + QStringLiteral("/link.dmp"));
        return m_dumpFolder + QStringLiteral("/link.dmp");
    case DumpFixture::InSubfolder:
        QDir(m_dumpFolder).mkdir(QStringLiteral("sub"));
        return makeDump(QStringLiteral("sub/nested.dmp"));
    case DumpFixture::DotDotEscape:
        // As text this path starts with the dump folder, but it leads to the parent. A plain
        // prefix comparison would let it through.
        writeFile(m_dumpFolder + QStringLiteral("/../escaped.dmp"), dumpContent());
        return m_dumpFolder + QStringLiteral("/../escaped.dmp");
    case DumpFixture::Empty:
        return QString();
    }
    return QString();
}

void tst_crashreporting::senderPostsFormInOrder()
{
    const QString dump = makeDump(QStringLiteral("1f2e3d4c-aaaa-bbbb-cccc-0123456789ab.dmp"));
    QVERIFY(!dump.isEmpty());
    // Read before the upload, since a delivered dump is deleted.
    const QByteArray content = readFile(dump);

    CrashReportSender sender(kProduct, kVersion, kBuildId, dump);
    QVERIFY(sender.isValid());
    QSignalSpy finished(&sender, &CrashReportSender::finished);
    QSignalSpy failed(&sender, &CrashReportSender::error);
    QSignalSpy progress(&sender, &CrashReportSender::uploadProgress);
    sender.upload();
    // wait() counts only signals that arrive during the wait, so finished() has to come after
    // upload() has returned.
    QVERIFY(finished.wait(10000));
    QCOMPARE(failed.count(), 0);
    QVERIFY(sender.isUploaded());
    QVERIFY2(!QFile::exists(dump), "a sent dump is deleted");

    QCOMPARE(m_server->requestCount(), 1);
    const LoopbackHttpServer::Request request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, kSubmitPath);
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    bool ok = false;
    const auto parts = LoopbackHttpServer::parseMultipart(request.body, request.header("Content-Type"), &ok);
    QVERIFY(ok);
    QCOMPARE(parts.size(), 4);
    const QList<QByteArray> names = {"prod", "ver", "guid", "upload_file_minidump"};
    const QList<QByteArray> bodies = {kProduct.toLatin1(), kVersion.toLatin1(), kBuildId.toLatin1(), content};
    // Order matters as well as content: product, version, build id and then the file, the only
    // part with a file name.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(parts.at(i).name, names.at(i));
        QCOMPARE(parts.at(i).hasFileName, i == 3);
        // Compares with == and names the part on failure, as the last body is some 48 KiB of
        // binary data.
        QVERIFY2(parts.at(i).body == bodies.at(i), names.at(i).constData());
    }
    // The form carries a fixed file name; the dump's own name, with its identifier, is not sent.
    QCOMPARE(parts.at(3).fileName, QByteArray("minidump.dmp"));
    QCOMPARE(parts.at(3).header("Content-Type"), QByteArray("application/octet-stream"));

    // Looks for a step where the sent and total byte counts are equal. The total has to exceed the
    // dump's size, because the form also holds the other fields and the part headers.
    const bool sawWholeUpload = std::any_of(progress.cbegin(), progress.cend(), [&](const QList<QVariant> &step) {
        return step.at(0).toLongLong() == step.at(1).toLongLong() && step.at(1).toLongLong() > content.size();
    });
    QVERIFY2(sawWholeUpload, "progress reaches the size of the whole form");

    // A sender uploads at most once.
    sender.upload();
    // Runs the event loop for a moment, so that an unwanted second request would have time to
    // arrive.
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(), 1);
}

void tst_crashreporting::failedUploadIsNotSuccess_data()
{
    // status 0: the collector drops the connection without answering.
    QTest::addColumn<int>("status");
    QTest::newRow("HTTP 500") << 500;
    QTest::newRow("HTTP 404") << 404;
    // A redirect counts as a failure and is not followed; the test checks that its target is never
    // requested.
    QTest::newRow("redirect") << 302;
    QTest::newRow("connection dropped") << 0;
}

void tst_crashreporting::failedUploadIsNotSuccess()
{
    QFETCH(int, status);
    using Response = LoopbackHttpServer::Response;
    if (status == 0)
        m_server->setRoute(kSubmitPath, Response::drop());
    else if (status == 302)
        m_server->setRoute(kSubmitPath, Response::withStatus(status).withHeader("Location", "/elsewhere"));
    else
        m_server->setRoute(kSubmitPath, Response::withStatus(status, "failed"));
    const QString dump = makeDump();

    CrashReportSender sender(kProduct, kVersion, kBuildId, dump);
    QVERIFY(sender.isValid());
    QSignalSpy finished(&sender, &CrashReportSender::finished);
    QSignalSpy failed(&sender, &CrashReportSender::error);
    // Checked at the moment of the signal, because after the wait both spies are filled and the
    // order is lost. QVERIFY2 returns from the lambda only, but still marks the test as failed.
    connect(&sender, &CrashReportSender::finished, this,
            [&] { QVERIFY2(failed.count() == 1, "error() comes before finished()"); });
    sender.upload();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!sender.isUploaded());
    QVERIFY(!sender.errorString().isEmpty());
    QVERIFY2(QFile::exists(dump), "a dump that was not delivered is kept");
    QCOMPARE(m_server->requestCount(QStringLiteral("/elsewhere")), 0);
}

void tst_crashreporting::refusesDumpPath_data()
{
    QTest::addColumn<DumpFixture>("fixture");
    QTest::newRow("outside the dump folder") << DumpFixture::OutsideFolder;
    QTest::newRow("not a .dmp file") << DumpFixture::NotDmp;
    QTest::newRow("missing") << DumpFixture::Missing;
    QTest::newRow("a directory") << DumpFixture::Directory;
    QTest::newRow("link to a file outside") << DumpFixture::LinkToOutside;
    QTest::newRow("in a subfolder") << DumpFixture::InSubfolder;
    QTest::newRow("escaping with ..") << DumpFixture::DotDotEscape;
    QTest::newRow("empty") << DumpFixture::Empty;
}

void tst_crashreporting::refusesDumpPath()
{
    QFETCH(DumpFixture, fixture);
    const QString path = makeFixture(fixture);
    // Compared again at the end: a refused path may be neither deleted nor created. For the
    // missing and empty paths both values are false.
    const bool existedBefore = QFileInfo::exists(path);

    CrashReportSender sender(kProduct, kVersion, kBuildId, path);
    QVERIFY(!sender.hasDump());
    QVERIFY(!sender.isValid());
    // Discarding deletes a file, so it has to refuse the same paths as sending does.
    QVERIFY(!sender.discardDump());

    QSignalSpy finished(&sender, &CrashReportSender::finished);
    QSignalSpy failed(&sender, &CrashReportSender::error);
    sender.upload();
    // A refusal is reported through the same signals as a failed upload, and also only after
    // upload() has returned; otherwise this wait would time out.
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(m_server->connectionCount(), 0);
    QCOMPARE(QFileInfo::exists(path), existedBefore);
}

void tst_crashreporting::needsEveryFieldAndCollector_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("collector");
    QTest::newRow("no product") << QString() << kVersion << kBuildId << "default";
    QTest::newRow("no version") << kProduct << QString() << kBuildId << "default";
    QTest::newRow("no build id") << kProduct << kVersion << QString() << "default";
    QTest::newRow("no collector") << kProduct << kVersion << kBuildId << QString();
    QTest::newRow("not a web collector") << kProduct << kVersion << kBuildId << "file:///tmp/collector";
}

void tst_crashreporting::needsEveryFieldAndCollector()
{
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, buildId);
    QFETCH(QString, collector);
    // 'default' keeps the address set by init(); any other value, the empty one included, replaces
    // it.
    if (collector != QLatin1String("default"))
        CrashReportSender::setCrashCollectorUrl(QUrl(collector));
    const QString dump = makeDump();

    CrashReportSender sender(product, version, buildId, dump);
    // The dump is acceptable while the sender as a whole is not, which shows that the two checks
    // are separate.
    QVERIFY(sender.hasDump());
    QVERIFY(!sender.isValid());
    QSignalSpy finished(&sender, &CrashReportSender::finished);
    sender.upload();
    QVERIFY(finished.wait(5000));
    QVERIFY(!sender.isUploaded());
    QCOMPARE(m_server->connectionCount(), 0);
    // A report that could not be sent for lack of data leaves its dump on disk.
    QVERIFY(QFile::exists(dump));
}

void tst_crashreporting::dialogForm()
{
    QCOMPARE(QPixmap(QStringLiteral(":/icons/orvane.png")).size(), QSize(256, 256));

    CrashReporterDialog dialog(kProduct, kVersion, kBuildId, makeDump());
    QCOMPARE(dialog.objectName(), QStringLiteral("CrashReporterDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Crash Reporter"));
    QVERIFY(!dialog.windowIcon().isNull());

    auto *logo = dialog.findChild<QLabel *>(QStringLiteral("logo"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
    auto *reportBug = dialog.findChild<QCheckBox *>(QStringLiteral("reportBug"));
    auto *progressBar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    auto *buttonBox = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // findChild() gives null for an unknown name, so this has to pass before the pointers are
    // used.
    QVERIFY(logo && label && reportBug && progressBar && buttonBox);

    QVERIFY(logo->text().isEmpty());
    // The source image is 256 pixels wide, so the dialog has to scale it down to 64.
    QCOMPARE(logo->pixmap(Qt::ReturnByValue).width(), 64);
    QCOMPARE(label->text(), QStringLiteral("Sorry, Orvane has closed unexpectedly."));
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(label->font().pointSize(), 16);
    QVERIFY(label->font().bold());
    QCOMPARE(reportBug->text(), QStringLiteral("&Send a crash report to help fix this problem"));
    QVERIFY(reportBug->isChecked());
    // The dialog is never shown here, so isVisible() would be false for every widget. isHidden()
    // tells whether this one was hidden explicitly.
    QVERIFY(progressBar->isHidden());
    QCOMPARE(progressBar->value(), 0);
    QCOMPARE(buttonBox->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Close));

    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(grid->horizontalSpacing(), 18);
    // Gives row, column, row span and column span of a widget. The -1 start values match no
    // expected position, so a widget missing from the grid does not pass by chance.
    const auto place = [grid](QWidget *widget) {
        int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        return QList<int>{row, column, rowSpan, columnSpan};
    };
    // The logo spans rows 0 to 3 of the first column; the other widgets share the second column,
    // and none of those checked here is in row 2.
    QCOMPARE(place(logo), (QList<int>{0, 0, 4, 1}));
    QCOMPARE(place(label), (QList<int>{0, 1, 1, 1}));
    QCOMPARE(place(reportBug), (QList<int>{1, 1, 1, 1}));
    QCOMPARE(place(progressBar), (QList<int>{3, 1, 1, 1}));
}

void tst_crashreporting::closeTwiceUploadsOnce()
{
    const QString dump = makeDump();
    CrashReporterDialog dialog(kProduct, kVersion, kBuildId, dump);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QPushButton *close = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close);
    QVERIFY(close);

    // The first click starts the upload and leaves the dialog open with its progress bar; the
    // second must neither start another upload nor close the dialog early.
    close->click();
    close->click();
    QVERIFY(!dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
    // Still 0, because the dialog closes only when the sender has finished.
    QCOMPARE(rejected.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
    // Handles events that are still queued, so that a second rejected() or request would be
    // counted below.
    QCoreApplication::processEvents();
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(dialog.reportSender()->isUploaded());
    QVERIFY(!QFile::exists(dump));
}

void tst_crashreporting::closeWithoutSending_data()
{
    // Each row takes one way of leaving without an upload. In all but the last the dump is
    // deleted, because the user was asked and nothing will be sent any more.
    QTest::addColumn<bool>("untick");
    QTest::addColumn<bool>("collector");
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<bool>("outsideDump");
    QTest::addColumn<bool>("dumpDeleted");
    QTest::newRow("box unticked") << true << true << false << false << true;
    // The box is still ticked, but there is nowhere to send the report.
    QTest::newRow("no collector set") << false << false << false << false << true;
    // Closing the window is not a consent, even with the box ticked.
    QTest::newRow("window closed") << false << true << true << false << true;
    QTest::newRow("foreign file is left alone") << true << true << false << true << false;
}

void tst_crashreporting::closeWithoutSending()
{
    QFETCH(bool, untick);
    QFETCH(bool, collector);
    QFETCH(bool, closeWindow);
    QFETCH(bool, outsideDump);
    QFETCH(bool, dumpDeleted);
    if (!collector)
        CrashReportSender::setCrashCollectorUrl(QUrl());
    const QString dump = outsideDump ? makeFixture(DumpFixture::OutsideFolder) : makeDump();

    CrashReporterDialog dialog(kProduct, kVersion, kBuildId, dump);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    if (untick)
        dialog.findChild<QCheckBox *>(QStringLiteral("reportBug"))->setChecked(false);
    if (closeWindow) {
        // QDialog turns a close into rejected() only while it is visible, so the dialog has to be
        // on screen first.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.close();
    } else {
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    }
    QCOMPARE(rejected.count(), 1);
    // Leaves time for a connection that should not be made.
    QTest::qWait(50);
    QCOMPARE(m_server->connectionCount(), 0);
    QCOMPARE(QFile::exists(dump), !dumpDeleted);
}

void tst_crashreporting::handlerInstallsOnceAndUninstalls()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    struct sigaction before = {};
    // With a null second argument sigaction() changes nothing and only reads the current action,
    // which is compared again once the handler is gone.
    sigaction(SIGSEGV, nullptr, &before);
    {
        CrashExceptionHandler handler(helperPath("crashreporting_relaunchstub"), folder.path());
        QVERIFY(handler.isInstalled());
        // The file name is a lower-case identifier in groups of 8, 4, 4, 4 and 12 hex digits. The
        // folder is escaped, as its path may hold characters with a meaning in a pattern.
        QVERIFY(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(folder.path())
                                   + QStringLiteral("/[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\.dmp$"))
                    .match(handler.dumpPath())
                    .hasMatch());
        struct sigaction during = {};
        sigaction(SIGSEGV, nullptr, &during);
        QVERIFY(during.sa_sigaction != before.sa_sigaction);

        // Signal actions belong to the whole process, so only one handler can be installed at a
        // time. The second reports this and offers no dump path.
        CrashExceptionHandler second(helperPath("crashreporting_relaunchstub"), folder.path());
        QVERIFY(!second.isInstalled());
        QVERIFY(second.dumpPath().isEmpty());
    }
    struct sigaction after = {};
    sigaction(SIGSEGV, nullptr, &after);
    QVERIFY(after.sa_sigaction == before.sa_sigaction);
    // A handler that saw no crash leaves no file behind.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void tst_crashreporting::crashRelaunchesReporter_data()
{
    // 'mode' is the helper's first argument, and 'signal' is the one that has to end it. Rows with
    // spaces show that the paths are passed on whole and not split by a shell.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<int>("signal");
    QTest::newRow("raised SIGSEGV") << "raise" << false << int(SIGSEGV);
    QTest::newRow("null pointer write, paths with spaces") << "null" << true << int(SIGSEGV);
    QTest::newRow("stack overflow, paths with spaces") << "overflow" << true << int(SIGSEGV);
    QTest::newRow("abort, paths with spaces") << "abort" << true << int(SIGABRT);
}

void tst_crashreporting::crashRelaunchesReporter()
{
    QFETCH(QString, mode);
    QFETCH(bool, spaces);
    QFETCH(int, signal);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dumpFolder = root.filePath(spaces ? QStringLiteral("crash dumps/of orvane") : QStringLiteral("dumps"));
    const QString binFolder = root.filePath(spaces ? QStringLiteral("program files") : QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(dumpFolder));
    QVERIFY(QDir().mkpath(binFolder));
    const QString program = binFolder + (spaces ? QStringLiteral("/orvane stub") : QStringLiteral("/stub"));
    // Copied so that the path of the program itself can hold spaces too.
    QVERIFY(QFile::copy(helperPath("crashreporting_relaunchstub"), program));
    const QString record = root.filePath(QStringLiteral("record.txt"));

    QProcess crasher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_RELAUNCH_RECORD"), record);
    // Every other test runs with the relaunch off; this one is about the relaunch.
    environment.remove(QStringLiteral("ORVANE_NO_CRASH_RELAUNCH"));
    crasher.setProcessEnvironment(environment);
    crasher.setWorkingDirectory(root.path());
    crasher.start(helperPath("crashreporting_crasher"), {mode, program, dumpFolder});
    QVERIFY(crasher.waitForFinished(30000));
    // The helper's own error codes 2, 3 and 4 are normal exits and fail here. After a crash
    // QProcess on Unix gives the signal number as the exit code, so the handler has to let the
    // process die of the original signal.
    QCOMPARE(crasher.exitStatus(), QProcess::CrashExit);
    QCOMPARE(crasher.exitCode(), signal);

    // The stub runs on its own after the helper has died. It renames the finished record into
    // place, so a file that exists is complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    const QStringList dumps = QDir(dumpFolder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    const QString dumpPath = dumpFolder + QLatin1Char('/') + dumps.first();

    QStringList lines = QString::fromUtf8(readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The process id changes with every run, so its line is taken off before the rest is compared.
    // mid(4) skips 'pid ': 'pid 4711' gives 4711.
    QVERIFY(!lines.isEmpty() && lines.last().startsWith(QStringLiteral("pid ")));
    // The relaunched program is nobody's child here: it must be gone before the test ends.
    QVERIFY(endProcess(lines.takeLast().mid(4).toInt()));
    // argc is 3 for the program, --minidump and the path, so a path with spaces arrived as one
    // argument. 'blocked 0' means that no crash signal stayed blocked from inside the handler, and
    // 'fds 0' that the descriptor the helper leaves open was not inherited.
    const QStringList expected = {QStringLiteral("argc 3"), QStringLiteral("arg --minidump"),
                                  QStringLiteral("arg ") + dumpPath, QStringLiteral("blocked 0"),
                                  QStringLiteral("fds 0")};
    QCOMPARE(lines, expected);

    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(dumpPath).constData(), &status), 0);
    // The mask keeps all permission bits, special ones included. Only the owner may read or write
    // a dump, since it describes the memory of a user's process.
    QCOMPARE(int(status.st_mode & 07777), 0600);

    const QString report = QString::fromUtf8(readFile(dumpPath));
    const QString id = QFileInfo(dumpPath).completeBaseName();
    // The identifier inside the report is the file name without its extension, which ties the two
    // together.
    QVERIFY2(report.startsWith(QStringLiteral("crash-report 1\nid ") + id + QLatin1Char('\n')), qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("\nsignal %1 ").arg(signal)));
    QVERIFY(report.contains(QStringLiteral("\nbuild ") + crashReportBuildId() + QLatin1Char('\n')));
    QVERIFY(QRegularExpression(QStringLiteral("\ntime \\d+ \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n"))
                .match(report)
                .hasMatch());
    const int backtrace = report.indexOf(QStringLiteral("\nbacktrace\n"));
    QVERIFY(backtrace > 0);
    QVERIFY(report.endsWith(QStringLiteral("\nend\n")));
    // The searched text is 11 characters long, line breaks included, so the cut starts at the
    // first frame. The closing 'end' line stays in the list: 4 entries mean at least 3 frames.
    const QStringList frames = report.mid(backtrace + 11).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(frames.size() >= 4, qPrintable(report));
    if (mode == QLatin1String("overflow"))
        QVERIFY2(frames.size() > 100, "the overflowing thread's deep stack is walked");
}

void tst_crashreporting::relaunchTurnedOffByEnvironment()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString record = root.filePath(QStringLiteral("record.txt"));
    QProcess crasher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_RELAUNCH_RECORD"), record);
    // The helper inherits this variable, and its handler then leaves out the launch.
    environment.insert(QStringLiteral("ORVANE_NO_CRASH_RELAUNCH"), QStringLiteral("1"));
    crasher.setProcessEnvironment(environment);
    crasher.start(helperPath("crashreporting_crasher"),
                  {QStringLiteral("raise"), helperPath("crashreporting_relaunchstub"), root.path()});
    QVERIFY(crasher.waitForFinished(30000));
    QCOMPARE(crasher.exitStatus(), QProcess::CrashExit);

    // The dump is still written; only the reporter is not started.
    QCOMPARE(QDir(root.path()).entryList({QStringLiteral("*.dmp")}, QDir::Files).size(), 1);
    // That something does not happen can only be shown by waiting; the stub would need far less
    // time to write its record.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(record));

    // The rest runs in the test's own process, so the variable is saved here and put back at the
    // end.
    const QByteArray before = qgetenv("ORVANE_NO_CRASH_RELAUNCH");
    qputenv("ORVANE_NO_CRASH_RELAUNCH", "1");
    // The temporary handler is gone at the end of the statement, which frees the single place for
    // the next one. '1' turns the relaunch off, while '0' leaves it on even though the variable is
    // set.
    QVERIFY(!CrashExceptionHandler(helperPath("crashreporting_relaunchstub"), root.path()).relaunchesAfterCrash());
    qputenv("ORVANE_NO_CRASH_RELAUNCH", "0");
    QVERIFY(CrashExceptionHandler(helperPath("crashreporting_relaunchstub"), root.path()).relaunchesAfterCrash());
    qputenv("ORVANE_NO_CRASH_RELAUNCH", before);
}

QTEST_MAIN(tst_crashreporting)
#include "tst_crashreporting.moc"
