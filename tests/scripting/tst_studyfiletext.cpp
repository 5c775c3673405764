// Reading a study or script file: only a regular file no larger than the bound is read, links
// followed; a pipe, a device, a socket, a folder or an oversized file is told apart with its
// reason and never read whole (a pipe no one writes to, /dev/zero or a sparse file of a
// gigabyte each held the window for a minute before). Line ends read as "\n". Reading on the
// worker hands the results back in order on the context's thread, and nothing once the
// context is gone.

#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "scripting/studyfiletext.h"
#include "support/testtime.h"

namespace {

// A listening Unix socket at a path, closed with the case.
struct SocketFile
{
    int fd = -1;
    ~SocketFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool listen(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
            && ::listen(fd, 1) == 0;
    }
};

// Makes the case's file in the folder; returns its path.
QString makeFile(const QTemporaryDir &folder, const QString &kind, SocketFile *server)
{
    const QString path = folder.filePath(QStringLiteral("study.js"));
    const auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (kind == QLatin1String("text"))
        return write("var obj = {};\r\n// \xc3\x89lan\r\n") ? path : QString();
    if (kind == QLatin1String("empty"))
        return write(QByteArray()) ? path : QString();
    if (kind == QLatin1String("at the bound"))
        return write(QByteArray(1024, 'x')) ? path : QString();
    if (kind == QLatin1String("one byte past"))
        return write(QByteArray(1025, 'x')) ? path : QString();
    if (kind == QLatin1String("sparse, 1.2 GB")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(1200) * 1024 * 1024) ? path : QString();
    }
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path) ? path : QString();
    if (kind == QLatin1String("link to a fifo")) {
        const QString fifo = folder.filePath(QStringLiteral("pipe"));
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, path) ? path : QString();
    }
    if (kind == QLatin1String("dangling link"))
        return QFile::link(folder.filePath(QStringLiteral("gone.js")), path) ? path : QString();
    if (kind == QLatin1String("folder"))
        return QDir(folder.path()).mkdir(QStringLiteral("study.js")) ? path : QString();
    if (kind == QLatin1String("socket")) {
        return server->listen(path) ? path : QString();
    }
    return path; // missing
}

} // namespace

class tst_StudyFileText : public QObject
{
    Q_OBJECT

private slots:
    void checkedBeforeRead_data();
    void checkedBeforeRead();
    void handedBackOnTheContextsThread();
    void nothingAfterTheContextIsGone();
};

void tst_StudyFileText::checkedBeforeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("text") << "text" << int(StudyFileText::Read) << QString();
    QTest::newRow("empty") << "empty" << int(StudyFileText::Read) << QString();
    QTest::newRow("at the bound") << "at the bound" << int(StudyFileText::Read) << QString();
    QTest::newRow("one byte past") << "one byte past" << int(StudyFileText::TooLarge) << "larger than a study file";
    QTest::newRow("sparse, 1.2 GB") << "sparse, 1.2 GB" << int(StudyFileText::TooLarge) << "(1200.0 MiB";
    QTest::newRow("fifo") << "fifo" << int(StudyFileText::NotRegular) << "not a regular file (a named pipe)";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << int(StudyFileText::NotRegular)
                                       << "not a regular file (a character device)";
    QTest::newRow("link to a fifo") << "link to a fifo" << int(StudyFileText::NotRegular) << "a named pipe";
    QTest::newRow("folder") << "folder" << int(StudyFileText::NotRegular) << "(a folder)";
    QTest::newRow("socket") << "socket" << int(StudyFileText::NotRegular) << "(a socket)";
    QTest::newRow("dangling link") << "dangling link" << int(StudyFileText::Missing) << "does not exist";
    QTest::newRow("missing") << "missing" << int(StudyFileText::Missing) << "does not exist";
}

void tst_StudyFileText::checkedBeforeRead()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    SocketFile server;
    const QString path = makeFile(folder, kind, &server);
    QVERIFY(!path.isEmpty());

    const StudyFileText read = readStudyFileText(path, 1024);
    QCOMPARE(int(read.status), status);
    QCOMPARE(read.path, path);
    QVERIFY2(read.reason.contains(reason), qPrintable(read.reason));
    QCOMPARE(read.isRead(), reason.isEmpty());
    if (read.isRead()) {
        QVERIFY(!read.text.isNull());
        QVERIFY(!read.text.contains(QLatin1Char('\r')));
        if (kind == QLatin1String("text"))
            QCOMPARE(read.text, QString::fromUtf8("var obj = {};\n// \xc3\x89lan\n"));
    } else {
        QVERIFY(read.text.isEmpty());
    }
}

void tst_StudyFileText::handedBackOnTheContextsThread()
{
    QTemporaryDir folder;
    SocketFile server;
    const QString fifo = makeFile(folder, QStringLiteral("fifo"), &server);
    const QString good = folder.filePath(QStringLiteral("good.js"));
    {
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("var obj = { name: 'Good' };") > 0);
    }
    QObject context;
    QVector<StudyFileText> got;
    int calls = 0;
    QThread *deliveredOn = nullptr;
    readStudyFileTexts({fifo, good, fifo}, &context, [&](const QVector<StudyFileText> &texts) {
        got = texts;
        ++calls;
        deliveredOn = QThread::currentThread();
    });
    // Handed back through the event loop, never from within the call.
    QCOMPARE(calls, 0);
    QVERIFY(QTest::qWaitFor([&calls] { return calls > 0; }, testsupport::scaledMs(5000)));
    QCOMPARE(calls, 1);
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(got.size(), 3);
    QCOMPARE(int(got.at(0).status), int(StudyFileText::NotRegular));
    QCOMPARE(got.at(1).text, QStringLiteral("var obj = { name: 'Good' };"));
    QCOMPARE(got.at(2).path, fifo);
}

void tst_StudyFileText::nothingAfterTheContextIsGone()
{
    QTemporaryDir folder;
    SocketFile server;
    const QString path = makeFile(folder, QStringLiteral("text"), &server);
    int calls = 0;
    for (int i = 0; i < 50; ++i) {
        auto *context = new QObject;
        readStudyFileTexts({path}, context, [&calls](const QVector<StudyFileText> &) { ++calls; });
        delete context;
    }
    // Every job is done once the pool is idle; a delivery would be queued by then.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(int(testsupport::scaledMs(5000))));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

QTEST_MAIN(tst_StudyFileText)
#include "tst_studyfiletext.moc"
