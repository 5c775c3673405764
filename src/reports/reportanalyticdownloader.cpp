#include "reports/reportanalyticdownloader.h"

#include <QBuffer>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QUrl>

#include "reports/reportparser.h"

ReportAnalyticDownloader::ReportAnalyticDownloader(QObject *parent)
    : QObject(parent), m_parseTarget(ReportParseTarget::create(this))
{
    registerReportCellTypes();
    connect(this, &ReportAnalyticDownloader::downloadProgress, this, &ReportAnalyticDownloader::slotDownloadProgress);
}

ReportAnalyticDownloader::~ReportAnalyticDownloader()
{
    // A parse still running delivers nowhere from here on.
    m_parseTarget->release();
    discardReply();
}

void ReportAnalyticDownloader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

QNetworkAccessManager *ReportAnalyticDownloader::networkAccessManager() const
{
    return m_manager;
}

void ReportAnalyticDownloader::load(QString url)
{
    m_url = url;
    reload();
}

void ReportAnalyticDownloader::reload()
{
    if (!m_manager || m_url.isEmpty())
        return;
    emit statusUpdate(tr("Starting download"));
    discardReply();
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    // The statement comes from the address the session gave; a redirect elsewhere is not
    // followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A statement is the account's private record, and reload() means a fresh one: the
    // shared manager's disk cache neither keeps nor answers it.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { emit downloadProgress(received, total); });
    connect(m_reply, &QNetworkReply::finished, this, &ReportAnalyticDownloader::replyFinished);
}

void ReportAnalyticDownloader::discardReply()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    // Deleting a running reply aborts it.
    delete m_reply;
    m_reply = nullptr;
}

void ReportAnalyticDownloader::slotDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    const QString total = bytesTotal < 0 ? tr("Unknown") : QString::number(bytesTotal);
    emit statusUpdate(tr("<b>%1</b> of <b>%2</b> bytes").arg(bytesReceived).arg(total));
}

void ReportAnalyticDownloader::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    emit statusUpdate(tr("Download finished"));
    // An error page is no statement: say what went wrong instead of parsing it. The reply's
    // own error text quotes the account-specific address, so only the error's kind is shown.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 300) {
        const QString error = status >= 300
            ? tr("HTTP error %1 %2")
                  .arg(status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                  .trimmed()
            : tr("Network error: %1")
                  .arg(QLatin1String(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())));
        emit statusUpdate(error);
        emit tablesLoaded();
        return;
    }
    auto *buffer = new QBuffer;
    buffer->setData(reply->readAll());
    buffer->open(QIODevice::ReadOnly);
    startParse(buffer);
}

void ReportAnalyticDownloader::loadFile(QString filename)
{
    emit statusUpdate(tr("Loading document"));
    auto *file = new QFile(filename);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Text)) {
        delete file;
        return;
    }
    startParse(file);
}

void ReportAnalyticDownloader::startParse(QIODevice *input)
{
    // The device moves to the task's thread with the task; it must not stay tied to ours.
    input->moveToThread(nullptr);
    QThreadPool::globalInstance()->start(new ReportParser(m_parseTarget, input));
}

void ReportAnalyticDownloader::slotStatusUpdate(QString message)
{
    emit statusUpdate(message);
}

void ReportAnalyticDownloader::slotParameters(StringCell parameters0)
{
    emit parameters(parameters0);
}

void ReportAnalyticDownloader::slotFinishedTable(QString table, QList<VariantCell> data, QList<StringCell> headerData)
{
    emit finishedTable(table, data, headerData);
}

void ReportAnalyticDownloader::slotTablesLoaded()
{
    emit tablesLoaded();
}
