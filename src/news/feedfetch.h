#pragma once

// One GET of a feed or channel list address, as the news reader makes them: redirects are
// followed here rather than by the network manager, only to http/https and at most
// kMaxRedirects times per fetch, and the new address is kept for later fetches. An answer is
// either a body to read or a failure to show; error statuses are never handed on as bodies.
//
// Only the newest request counts: a new fetch or a new address drops the reply still
// running, so a slow answer (or redirect) of an address the user has left never reaches the
// feed now shown. A body is read whole into memory, so it is bounded in size and time: past
// maxBodySize() or after transferTimeout() the request is aborted and reported as failed.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace cxdata {
class ClockTimer;
}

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
    // Far above any real feed or channel list (a list of 50,000 channels is about 2 MB).
    static constexpr qint64 kMaxBodySize = 8 * 1024 * 1024;
    // For one request, from sending it to its last byte; the refresh comes every minute.
    static constexpr int kTransferTimeoutMs = 60000;

    // Made on the clock that is current now (a test's driven clock times the requests).
    explicit FeedFetcher(QObject *parent = nullptr);
    ~FeedFetcher() override;

    // Not owned; without one nothing is fetched.
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_manager = manager; }
    QUrl url() const { return m_url; }
    // A different address drops the request still running for the old one.
    void setUrl(const QUrl &url);

    qint64 maxBodySize() const { return m_maxBodySize; }
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    int transferTimeout() const { return m_transferTimeoutMs; }
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

    // Nothing for an empty address; failed() for one that is not http(s). alwaysNetwork
    // bypasses the cache. A request still running is dropped.
    void fetch(bool alwaysNetwork = false);

signals:
    void bodyReceived(const QByteArray &body, bool fromCache);
    void failed(const QString &error);

private slots:
    void replyFinished();

private:
    void get();
    void readArrived();
    void checkDeclaredSize();
    QString tooLargeError() const;
    void fail(const QString &error);
    void discardReply();

    QPointer<QNetworkAccessManager> m_manager;
    QUrl m_url;
    int m_redirects = 0;
    bool m_alwaysNetwork = false;
    // The one request whose answer is read; any other reply that finishes is ignored.
    QNetworkReply *m_reply = nullptr;
    QByteArray m_body;
    // Counts fetches and address changes, so that a redirect queued for an earlier one is
    // not followed.
    quint64 m_generation = 0;
    qint64 m_maxBodySize = kMaxBodySize;
    int m_transferTimeoutMs = kTransferTimeoutMs;
    cxdata::ClockTimer *m_timeout = nullptr;
};

} // namespace news
