/*
 * Downloads the document at one http or https address and reports either its body or an error text
 * by signal. A fetch sends the request, gathers the body as it arrives under a size limit and a
 * time limit, and judges status and redirects once the reply has finished. At most one reply is
 * current, and signals from any other are ignored. Redirects are followed by hand, each as a new
 * request that keeps the hop count of its fetch.
 */
#include "news/feedfetch.h"

#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "core/clock.h"

namespace news {

namespace {

// What the network layer may hold for a reply before it is read here: the body is taken
// as it comes, so the size check sees it while it grows instead of after the last byte.
constexpr qint64 kReadBufferSize = 256 * 1024;

} // namespace

// Also applied to redirect targets, so a server cannot send the fetcher on to a file: address.
bool isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

FeedFetcher::FeedFetcher(QObject *parent) : QObject(parent), m_timeout(new cxdata::ClockTimer(this))
{
    m_timeout->setSingleShot(true);
    // The limit runs from the sending of a request, not from the last byte received, and starts
    // afresh for each redirect hop.
    connect(m_timeout, &cxdata::ClockTimer::timeout, this, [this] {
        if (m_reply)
            fail(tr("No complete answer from %1 within %2 seconds")
                     .arg(m_url.toDisplayString())
                     .arg(m_transferTimeoutMs / 1000.0));
    });
}

FeedFetcher::~FeedFetcher()
{
    discardReply();
}

// Stops a running transfer without emitting failed, and does not start a new one. After a redirect
// m_url holds the target, so setting the original address again counts as a change.
void FeedFetcher::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    // The answer (or redirect) of the old address belongs to nothing shown any more.
    discardReply();
    ++m_generation;
    m_url = url;
}

void FeedFetcher::fetch(bool alwaysNetwork)
{
    discardReply();
    ++m_generation;
    m_redirects = 0;
    m_alwaysNetwork = alwaysNetwork;
    get();
}

void FeedFetcher::get()
{
    discardReply();
    // Nothing is emitted in this case.
    if (!m_manager || m_url.isEmpty())
        return;
    if (!isFetchableUrl(m_url)) {
        emit failed(tr("Only http and https addresses are read: %1").arg(m_url.toDisplayString()));
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_alwaysNetwork)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(kReadBufferSize);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FeedFetcher::checkDeclaredSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &FeedFetcher::readArrived);
    connect(m_reply, &QNetworkReply::finished, this, &FeedFetcher::replyFinished);
    m_timeout->start(m_transferTimeoutMs);
}

void FeedFetcher::checkDeclaredSize()
{
    if (!m_reply || sender() != m_reply)
        return;
    bool ok = false;
    // Without a usable length header ok stays false, and only the count of received bytes limits
    // the size.
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && declared > m_maxBodySize)
        fail(tooLargeError());
}

void FeedFetcher::readArrived()
{
    if (!m_reply || sender() != m_reply)
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > m_maxBodySize)
        fail(tooLargeError());
}

QString FeedFetcher::tooLargeError() const
{
    return tr("The answer from %1 is larger than %2")
        .arg(m_url.toDisplayString(), QLocale().formattedDataSize(m_maxBodySize));
}

void FeedFetcher::fail(const QString &error)
{
    // Discarding comes first, so a slot on failed can start a new fetch without losing it here.
    discardReply();
    emit failed(error);
}

void FeedFetcher::discardReply()
{
    m_timeout->stop();
    m_body.clear();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // abort() can emit finished at once; clearing m_reply and disconnecting beforehand keeps
    // replyFinished from handling a dropped reply.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    // Possibly inside one of the reply's own signals.
    reply->deleteLater();
}

void FeedFetcher::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    m_timeout->stop();
    m_reply = nullptr;
    reply->deleteLater();
    QByteArray body;
    // Leaves m_body empty before any signal goes out, as a receiver may start the next fetch.
    body.swap(m_body);
    body += reply->readAll();

    const QVariant redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    // A relative target is resolved against the address just fetched, so this must precede the
    // change of m_url.
    const QUrl target = redirect.isValid() ? m_url.resolved(redirect.toUrl()) : QUrl();
    if (redirect.isValid() && target != m_url) {
        if (!isFetchableUrl(target)) {
            emit failed(tr("Redirect to %1 refused").arg(target.toDisplayString()));
        } else if (m_redirects >= kMaxRedirects) {
            emit failed(tr("Too many redirects from %1").arg(m_url.toDisplayString()));
        } else {
            m_url = target;
            ++m_redirects;
            // A fetch or another address in the meantime makes this redirect stale.
            QTimer::singleShot(0, this, [this, generation = m_generation] {
                if (generation == m_generation)
                    get();
            });
        }
        return;
    }
    // A redirect that is not followed (to the same address, or without a target) gives no
    // document either.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before error() so that the message carries the status, such as HTTP 404 Not Found.
    if (status >= 300 && status != 304) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        emit failed(tr("HTTP %1 %2").arg(status).arg(reason).trimmed());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit failed(reply->errorString());
        return;
    }
    // The bytes read in this method have not passed the check in readArrived.
    if (body.size() > m_maxBodySize) {
        emit failed(tooLargeError());
        return;
    }
    emit bodyReceived(body, reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
}

} // namespace news
