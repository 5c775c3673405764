#pragma once

// The engine behind tlm::GoogleAnalytics: turns each call into a hit (a set of Measurement
// Protocol parameters), keeps the hits in a queue and posts them one at a time.
//
// Nothing is posted unless an endpoint is set: the endpoint starts empty, so an installation
// that was never given a collector keeps every hit on the machine (and drops it on the next
// send tick, exactly as while posting is switched off).

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tlm {

struct Hit
{
    QDateTime queueTime;                // UTC
    QMap<QString, QVariant> parameters; // ordered by name, which is the posting order
};

class GoogleAnalyticsPrivate : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Category under which the local web API reports its request paths.
    static const QString kWebQueryRequestCategory;
    // Longest request path that leaves the machine.
    static constexpr int kMaxRequestPathLength = 100;
    // Oldest hits are dropped beyond this many, so a queue that is never drained (posting
    // off, no endpoint, a collector that stays out of reach) cannot grow for the whole run.
    static constexpr int kMaxQueuedHits = 1000;
    // A post that has not finished after this long counts as timed out and is re-queued.
    static constexpr int kDefaultRequestTimeoutMs = 30000;

    GoogleAnalyticsPrivate();
    ~GoogleAnalyticsPrivate() override;

    QUrl endpoint() const { return m_endpoint; }
    void setEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }

    QString trackingId() const { return m_trackingId; }
    void setTrackingId(const QString &id) { m_trackingId = id; }

    QString applicationName() const { return m_applicationName; }
    void setApplicationName(const QString &name);

    QString applicationId() const { return m_applicationId; }
    void setApplicationId(const QString &id) { m_applicationId = id; }

    QString applicationVersion() const { return m_applicationVersion; }
    void setApplicationVersion(const QString &version);

    QString clientId() const { return m_clientId; }
    // Removes one enclosing pair of braces, as a UUID's text carries them.
    void setClientId(const QString &id);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    QNetworkAccessManager *networkAccessManager() const;
    // Held by guarded pointer; the manager is not owned.
    void setNetworkAccessManager(QNetworkAccessManager *manager);

    qint64 sendInterval() const { return m_sendInterval; }
    // Starts the send timer (the interval in seconds, when above 0).
    void start();
    bool isStarted() const;

    int requestTimeout() const { return m_requestTimeoutMs; }
    void setRequestTimeout(int milliseconds) { m_requestTimeoutMs = milliseconds; }

    // The time source for queue times, the cache buster and the queue time parameter.
    void setClock(Clock clock);
    QDateTime now() const;

    void sendEvent(const QString &category, const QString &action, const QString &label, qint64 value);
    void sendScreenView(const QString &screenName);

    // One send step: the send timer's tick and flush both come here. Posts (or, with posting
    // off or no endpoint, drops) the oldest queued hit; a successful post continues with the
    // next one at once.
    void sendNext();

    const QList<Hit> &queuedHits() const { return m_queue; }
    int pendingCount() const { return m_pending.size(); }

    // The text the posts carry as their User-Agent.
    QString userAgent() const;
    // The body of a post: every parameter percent-encoded, in name order.
    static QByteArray encodeBody(const QMap<QString, QVariant> &parameters);
    // A request path as it may leave the machine: no query string or fragment, and cut to
    // kMaxRequestPathLength characters.
    static QString sanitizedRequestPath(const QString &path);

private slots:
    void slotOnResponse();

private:
    QMap<QString, QVariant> commonParameters(const QDateTime &queueTime) const;
    void enqueue(Hit hit);
    void post(Hit hit);

    QUrl m_endpoint;
    QString m_trackingId;
    QString m_applicationName;
    QString m_applicationId;
    QString m_applicationVersion;
    QString m_clientId;
    mutable QString m_userAgent;
    QPointer<QNetworkAccessManager> m_networkAccessManager;
    QHash<QNetworkReply *, Hit> m_pending;
    QList<Hit> m_queue;
    qint64 m_sendInterval = 120;
    QTimer *m_sendTimer = nullptr;
    bool m_enabled = false;

    int m_requestTimeoutMs = kDefaultRequestTimeoutMs;
    Clock m_clock;
};

} // namespace tlm
