/*
 * Checks a dump path, posts the dump with its product data to the collector, and deletes the file
 * once the report is accepted. The path is judged once, at construction, and later steps use only
 * the canonical result. upload() sets the busy flag, builds the form and returns; the reply's
 * signals then drive uploadFinished(), which ends in success or in fail(). The busy flag is never
 * cleared, so one sender makes one attempt. The collector address is shared by the whole process
 * and must be set before upload() is called.
 */
#include "app/crash/crashreportsender.h"

#include "app/crash/crashreporting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

QUrl &collectorUrl()
{
    static QUrl url;
    return url;
}

// The canonical path of dumpPath when it is a regular file named "*.dmp" directly in the
// dump folder, after every link is resolved; empty otherwise. The dump path comes from the
// command line, so anything else is refused: no other file is uploaded or deleted.
QString acceptedDumpPath(const QString &dumpPath)
{
    if (dumpPath.isEmpty())
        return QString();
    // The canonical path is empty for a file that does not exist, so a missing dump is refused
    // here. A link is judged by its target from here on.
    const QString canonical = QFileInfo(dumpPath).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    const QFileInfo info(canonical);
    if (!info.isFile())
        return QString();
    // The suffix test is case-sensitive and needs a name before it: "a1.dmp" passes, "a1.DMP" and
    // a bare ".dmp" do not.
    if (!info.fileName().endsWith(QLatin1String(".dmp")) || info.fileName() == QLatin1String(".dmp"))
        return QString();
    // The folder is resolved as well, or a dump folder reached through a link would never match.
    // With the folder /cache/app, /cache/app/a1.dmp is accepted, while /cache/app/old/a1.dmp has
    // the parent /cache/app/old and is refused.
    const QString folder = QDir(crashDumpFolder()).canonicalPath();
    if (folder.isEmpty() || info.absolutePath() != folder)
        return QString();
    return canonical;
}

QHttpPart textPart(const char *name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value.toLatin1());
    return part;
}

} // namespace

CrashReportSender::CrashReportSender(const QString &productName, const QString &version,
                                     const QString &buildId, const QString &dumpPath, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_productName(productName)
    , m_version(version)
    , m_buildId(buildId)
    , m_dumpPath(dumpPath)
    , m_acceptedDump(acceptedDumpPath(dumpPath))
{
    // An empty path means that no dump was given and passes without a warning.
    if (!dumpPath.isEmpty() && m_acceptedDump.isEmpty())
        qWarning("Crash report: refusing dump %s (not a dump file of the crash folder)",
                 qPrintable(QDir::toNativeSeparators(dumpPath)));
}

CrashReportSender::~CrashReportSender() = default;

QUrl CrashReportSender::crashCollectorUrl()
{
    return collectorUrl();
}

void CrashReportSender::setCrashCollectorUrl(const QUrl &url)
{
    collectorUrl() = url;
}

bool CrashReportSender::isValid() const
{
    const QUrl url = crashCollectorUrl();
    const bool collectorUsable = url.isValid()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty();
    // The path was accepted at construction, so the file is looked up again in case it has gone
    // since.
    return collectorUsable && !m_productName.isEmpty() && !m_version.isEmpty() && !m_buildId.isEmpty()
        && hasDump() && QFileInfo::exists(m_acceptedDump);
}

bool CrashReportSender::hasDump() const
{
    return !m_acceptedDump.isEmpty();
}

bool CrashReportSender::isBusy() const
{
    return m_busy;
}

bool CrashReportSender::isUploaded() const
{
    return m_uploaded;
}

QString CrashReportSender::errorString() const
{
    return m_errorString;
}

QString CrashReportSender::dumpPath() const
{
    return m_dumpPath;
}

bool CrashReportSender::discardDump()
{
    if (m_busy || m_acceptedDump.isEmpty())
        return false;
    return QFile::remove(m_acceptedDump);
}

void CrashReportSender::upload()
{
    if (m_busy)
        return;
    // Set before the checks, so an attempt that fails them also uses up the single upload.
    m_busy = true;

    if (!isValid()) {
        fail(tr("The crash report cannot be sent."));
        return;
    }

    // The post reads from this file after upload() has returned, so it cannot live on the stack.
    // Until the form becomes its parent, the error path has to delete it by hand.
    auto *dump = new QFile(m_acceptedDump);
    if (!dump->open(QIODevice::ReadOnly)) {
        // An empty file part would be taken for a report; better none at all.
        const QString reason = dump->errorString();
        delete dump;
        fail(tr("Cannot read the crash dump: %1").arg(reason));
        return;
    }

    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(textPart("prod", m_productName));
    form->append(textPart("ver", m_version));
    form->append(textPart("guid", m_buildId));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\""));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setBodyDevice(dump);
    dump->setParent(form);
    form->append(filePart);

    QNetworkRequest request(crashCollectorUrl());
    // A redirect is not an acceptance; it ends the upload as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager->post(request, form);
    // This completes the ownership chain: the reply owns the form and the form owns the file, so
    // deleting the reply frees the three together.
    form->setParent(reply);
    connect(reply, &QNetworkReply::finished, this, &CrashReportSender::uploadFinished);
    connect(reply, &QNetworkReply::uploadProgress, this, &CrashReportSender::uploadProgress);
}

void CrashReportSender::uploadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Deletion is deferred because this slot runs inside a signal of the reply, which is still
    // read below.
    reply->deleteLater();

    // The status is 0 when the reply carries none, which counts as a failure. An unfollowed
    // redirect such as 302 may come without a network error, and the range check turns it into
    // one.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString reason = reply->error() != QNetworkReply::NoError
            ? reply->errorString()
            : tr("the collector answered with HTTP status %1").arg(status);
        fail(tr("Sending the crash report failed: %1").arg(reason));
        return;
    }

    // Set before the file is removed: the report counts as sent even if the dump cannot be
    // deleted.
    m_uploaded = true;
    if (!QFile::remove(m_acceptedDump))
        qWarning("Crash report sent, but the dump %s could not be deleted",
                 qPrintable(QDir::toNativeSeparators(m_acceptedDump)));
    emit finished();
}

void CrashReportSender::fail(const QString &message)
{
    // The message is stored at once, so errorString() is already filled when the queued signals
    // arrive. If the sender is destroyed first, the signals are dropped with it.
    m_errorString = message;
    qWarning("%s", qPrintable(message));
    // Queued, so that the outcome reaches whoever connects right after calling upload().
    QTimer::singleShot(0, this, [this] {
        emit error();
        emit finished();
    });
}
