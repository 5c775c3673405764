#include "scripting/studyfiletext.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("StudyFileText", text);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return tr("a folder");
    if (S_ISFIFO(mode))
        return tr("a named pipe");
    if (S_ISSOCK(mode))
        return tr("a socket");
    if (S_ISCHR(mode))
        return tr("a character device");
    if (S_ISBLK(mode))
        return tr("a block device");
    return tr("not a file");
}

// Why a file of this kind and size is not read; empty when it is.
QString refusal(const struct stat &info, qint64 maxBytes, StudyFileText::Status *status)
{
    if (!S_ISREG(info.st_mode)) {
        *status = StudyFileText::NotRegular;
        return tr("it is not a regular file (%1)").arg(kindOf(info.st_mode));
    }
    if (qint64(info.st_size) > maxBytes) {
        *status = StudyFileText::TooLarge;
        return tr("it is larger than a study file can be (%1 MiB, at most %2 MiB are read)")
            .arg(double(info.st_size) / (1024.0 * 1024.0), 0, 'f', 1)
            .arg(double(maxBytes) / (1024.0 * 1024.0), 0, 'f', 0);
    }
    return QString();
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class TextReader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void done();
};

class ReadJob : public QRunnable
{
public:
    ReadJob(QStringList paths, qint64 maxBytes, std::shared_ptr<QVector<StudyFileText>> results, TextReader *relay)
        : m_paths(std::move(paths)), m_maxBytes(maxBytes), m_results(std::move(results)), m_relay(relay)
    {
    }

    void run() override
    {
        m_results->reserve(m_paths.size());
        for (const QString &path : qAsConst(m_paths))
            m_results->append(readStudyFileText(path, m_maxBytes));
        // The relay lives on the context's thread; its signal reaches the receiver queued, and
        // it is deleted there after.
        emit m_relay->done();
        m_relay->deleteLater();
    }

private:
    const QStringList m_paths;
    const qint64 m_maxBytes;
    std::shared_ptr<QVector<StudyFileText>> m_results;
    TextReader *m_relay;
};

} // namespace

StudyFileText readStudyFileText(const QString &path, qint64 maxBytes)
{
    StudyFileText result;
    result.path = path;
    if (path.isEmpty()) {
        result.reason = tr("it has no name");
        return result;
    }
    const QByteArray name = QFile::encodeName(path);
    // The kind first, links followed: a pipe or a device is never opened.
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        result.status = error == ENOENT || error == ENOTDIR ? StudyFileText::Missing : StudyFileText::Unreadable;
        result.reason = error == ENOENT ? tr("it does not exist (or links to nothing)")
                                        : tr("it could not be read: %1").arg(errorText(error));
        return result;
    }
    result.reason = refusal(info, maxBytes, &result.status);
    if (!result.reason.isEmpty())
        return result;
    // Opened without blocking, and checked again on what was opened: the name may have been
    // pointed at a pipe since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.status = StudyFileText::Unreadable;
        result.reason = tr("it could not be opened: %1").arg(errorText(errno));
        return result;
    }
    QByteArray bytes;
    if (::fstat(fd, &info) != 0) {
        result.status = StudyFileText::Unreadable;
        result.reason = tr("it could not be read: %1").arg(errorText(errno));
    } else {
        result.reason = refusal(info, maxBytes, &result.status);
    }
    if (result.reason.isEmpty()) {
        result.size = qint64(info.st_size);
        // One byte past the bound tells a file that grew since it was checked.
        bytes.resize(int(qMin<qint64>(maxBytes + 1, qMax<qint64>(info.st_size, 0) + 1)));
        qint64 got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.status = StudyFileText::Unreadable;
                result.reason = tr("it could not be read: %1").arg(errorText(errno));
                break;
            }
            if (n == 0)
                break;
            got += n;
            // It grew while read: keep reading up to the bound, no further.
            if (got == bytes.size() && got <= maxBytes)
                bytes.resize(int(qMin<qint64>(maxBytes + 1, got * 2)));
        }
        if (result.reason.isEmpty() && got > maxBytes) {
            result.status = StudyFileText::TooLarge;
            result.reason = tr("it is larger than a study file can be (it grew past %1 MiB while read)")
                                .arg(double(maxBytes) / (1024.0 * 1024.0), 0, 'f', 0);
        }
        bytes.truncate(int(got));
    }
    ::close(fd);
    if (!result.reason.isEmpty())
        return result;
    result.status = StudyFileText::Read;
    result.size = bytes.size();
    result.text = QString::fromUtf8(bytes);
    // As a text file is read: the hash of the record of faulty files and the engines' line
    // numbers see the same text whichever line ends the file was saved with.
    result.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (result.text.isNull())
        result.text = QStringLiteral("");
    return result;
}

void readStudyFileTexts(const QStringList &paths, QObject *context,
                        std::function<void(const QVector<StudyFileText> &)> done, qint64 maxBytes)
{
    auto results = std::make_shared<QVector<StudyFileText>>();
    auto *relay = new TextReader;
    if (context)
        relay->moveToThread(context->thread());
    QObject::connect(relay, &TextReader::done, context ? context : relay,
                     [results, done = std::move(done)] { done(*results); }, Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(new ReadJob(paths, maxBytes, std::move(results), relay));
}

#include "studyfiletext.moc"
