#include "news/feedfetch.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace news {

bool isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

FeedFetcher::FeedFetcher(QObject *parent) : QObject(parent) {}

FeedFetcher::~FeedFetcher() = default;

void FeedFetcher::fetch(bool alwaysNetwork)
{
    m_redirects = 0;
    m_alwaysNetwork = alwaysNetwork;
    get();
}

void FeedFetcher::get()
{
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
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::finished, this, &FeedFetcher::replyFinished);
}

void FeedFetcher::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();

    const QVariant redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    const QUrl target = redirect.isValid() ? m_url.resolved(redirect.toUrl()) : QUrl();
    if (redirect.isValid() && target != m_url) {
        if (!isFetchableUrl(target)) {
            emit failed(tr("Redirect to %1 refused").arg(target.toDisplayString()));
        } else if (m_redirects >= kMaxRedirects) {
            emit failed(tr("Too many redirects from %1").arg(m_url.toDisplayString()));
        } else {
            m_url = target;
            ++m_redirects;
            QTimer::singleShot(0, this, &FeedFetcher::get);
        }
        return;
    }
    // A redirect that is not followed (to the same address, or without a target) gives no
    // document either.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status != 304) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        emit failed(tr("HTTP %1 %2").arg(status).arg(reason).trimmed());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit failed(reply->errorString());
        return;
    }
    emit bodyReceived(reply->readAll(), reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
}

} // namespace news
