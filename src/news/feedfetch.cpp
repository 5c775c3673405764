#include "news/feedfetch.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace news {

bool isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QNetworkRequest feedRequest(const QUrl &url, bool alwaysNetwork)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (alwaysNetwork)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

FetchAnswer readAnswer(QNetworkReply *reply, const QUrl &url, int redirects)
{
    FetchAnswer answer;
    answer.fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    const QVariant redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (redirect.isValid()) {
        const QUrl target = url.resolved(redirect.toUrl());
        if (target != url) {
            if (!isFetchableUrl(target)) {
                answer.error = QCoreApplication::translate("RssFeedData", "Redirect to %1 refused")
                                   .arg(target.toDisplayString());
            } else if (redirects >= kMaxRedirects) {
                answer.error = QCoreApplication::translate("RssFeedData", "Too many redirects from %1")
                                   .arg(url.toDisplayString());
            } else {
                answer.kind = FetchAnswer::Redirect;
                answer.target = target;
            }
            return answer;
        }
    }
    // A redirect that is not followed (to the same address, or without a target) gives no
    // document either.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status != 304) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        answer.error = QCoreApplication::translate("RssFeedData", "HTTP %1 %2").arg(status).arg(reason).trimmed();
        return answer;
    }
    if (reply->error() != QNetworkReply::NoError) {
        answer.error = reply->errorString();
        return answer;
    }
    answer.kind = FetchAnswer::Body;
    answer.body = reply->readAll();
    return answer;
}

} // namespace news
