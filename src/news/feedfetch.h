#pragma once

// One GET of a feed or channel list address, as the news reader makes them: redirects are
// followed here rather than by the network manager, only to http/https and at most
// kMaxRedirects times per fetch, and the new address is kept for later fetches. An answer is
// either a body to read or a failure to show; error statuses are never handed on as bodies.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace news {

// Redirects followed one after the other within one fetch.
constexpr int kMaxRedirects = 5;

// Only http and https addresses with a host are fetched: a list from the network must not
// make the program read local files or other schemes.
bool isFetchableUrl(const QUrl &url);

class FeedFetcher : public QObject
{
    Q_OBJECT

public:
    explicit FeedFetcher(QObject *parent = nullptr);
    ~FeedFetcher() override;

    // Not owned; without one nothing is fetched.
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_manager = manager; }
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    // Nothing for an empty address; failed() for one that is not http(s). alwaysNetwork
    // bypasses the cache.
    void fetch(bool alwaysNetwork = false);

signals:
    void bodyReceived(const QByteArray &body, bool fromCache);
    void failed(const QString &error);

private slots:
    void replyFinished();

private:
    void get();

    QPointer<QNetworkAccessManager> m_manager;
    QUrl m_url;
    int m_redirects = 0;
    bool m_alwaysNetwork = false;
};

} // namespace news
