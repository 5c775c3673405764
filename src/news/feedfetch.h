#pragma once

// What the channel list download and the feed reader share about one HTTP answer: requests
// that never follow redirects on their own, the rule for which redirects are followed, and
// the split of an answer into a redirect, a failure to show, or a body to read.

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace news {

// Redirects followed one after the other within one fetch.
constexpr int kMaxRedirects = 5;

// Only http and https addresses with a host are fetched: a list from the network must not
// make the program read local files or other schemes.
bool isFetchableUrl(const QUrl &url);

// A GET of url with redirects left to the caller; alwaysNetwork bypasses the cache.
QNetworkRequest feedRequest(const QUrl &url, bool alwaysNetwork = false);

struct FetchAnswer
{
    enum Kind {
        Body,        // a successful answer: read body
        Redirect,    // follow target
        Failed,      // show error
    };
    Kind kind = Failed;
    QUrl target;
    QString error;
    QByteArray body;
    bool fromCache = false;
};

// Reads the finished reply of a fetch of url after `redirects` redirects. A redirect to
// another scheme, or one beyond kMaxRedirects, is a failure.
FetchAnswer readAnswer(QNetworkReply *reply, const QUrl &url, int redirects);

} // namespace news
