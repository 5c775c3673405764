/*
 * Builds hits from events and screen views, queues them and posts them through the network manager
 * it is given. A hit moves from the queue to the pending table, keyed by its reply, until
 * slotOnResponse() drops it, or puts it back after a passing network failure. A success sends the
 * next hit at once, while any failure leaves the rest to the next timer tick or flush. Tracking
 * id, client id and application details are copied into a hit when it is queued, so they must be
 * set before the first event; endpoint, manager and enabled state are read only when sending.
 */
#include "app/telemetry/googleanalyticsprivate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>
#include <QVersionNumber>

namespace tlm {

namespace {

// Set on a reply whose post ran out of time, so that the abort it then gets is read as the
// time-out it is rather than as a cancellation.
const char *const kTimedOutProperty = "tlmTimedOut";

QDateTime systemNow() { return QDateTime::currentDateTimeUtc(); }

// Only these failures put a hit back in the queue. Any other, such as a refused connection or an
// HTTP error status, drops it.
bool isRetried(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::HostNotFoundError
        || error == QNetworkReply::TimeoutError
        || error == QNetworkReply::TemporaryNetworkFailureError;
}

} // namespace

const QString GoogleAnalyticsPrivate::kWebQueryRequestCategory = QStringLiteral("WebQuery_Request");

// The send timer is created stopped, so queued hits wait until start() or a direct sendNext().
GoogleAnalyticsPrivate::GoogleAnalyticsPrivate()
    : QObject(nullptr)
    , m_applicationName(QCoreApplication::applicationName())
    , m_applicationVersion(QCoreApplication::applicationVersion())
    , m_clientId(QStringLiteral("555"))
    , m_sendTimer(new QTimer(this))
    , m_clock(systemNow)
{
    connect(m_sendTimer, &QTimer::timeout, this, [this] { sendNext(); });
}

GoogleAnalyticsPrivate::~GoogleAnalyticsPrivate() = default;

void GoogleAnalyticsPrivate::setApplicationName(const QString &name)
{
    m_applicationName = name;
    // Empties the cached text, so that the next post builds it again with the new name.
    m_userAgent.clear();
}

void GoogleAnalyticsPrivate::setApplicationVersion(const QString &version)
{
    m_applicationVersion = version;
    m_userAgent.clear();
}

void GoogleAnalyticsPrivate::setClientId(const QString &id)
{
    // "{ab}" has size 4, so mid(1, 2) leaves "ab". Text without both braces is kept as it is.
    if (id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')) && id.size() >= 2)
        m_clientId = id.mid(1, id.size() - 2);
    else
        m_clientId = id;
}

QNetworkAccessManager *GoogleAnalyticsPrivate::networkAccessManager() const
{
    return m_networkAccessManager;
}

void GoogleAnalyticsPrivate::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    // The guarded pointer turns null if the manager is destroyed; while posting is on, hits then
    // wait in the queue instead of being lost.
    m_networkAccessManager = manager;
}

void GoogleAnalyticsPrivate::start()
{
    // 120 seconds become 120000 ms, and the first tick comes only after one full interval. An
    // interval of 0 or less leaves the timer stopped.
    if (m_sendInterval > 0)
        m_sendTimer->start(int(m_sendInterval * 1000));
}

bool GoogleAnalyticsPrivate::isStarted() const
{
    return m_sendTimer->isActive();
}

void GoogleAnalyticsPrivate::setClock(Clock clock)
{
    // Calling an empty std::function throws, so an empty clock is replaced by the system one and
    // now() can call m_clock unchecked.
    m_clock = clock ? std::move(clock) : Clock(systemNow);
}

QDateTime GoogleAnalyticsPrivate::now() const
{
    return m_clock().toUTC();
}

QMap<QString, QVariant> GoogleAnalyticsPrivate::commonParameters(const QDateTime &queueTime) const
{
    QMap<QString, QVariant> p;
    p.insert(QStringLiteral("v"), QStringLiteral("1"));
    p.insert(QStringLiteral("tid"), m_trackingId);
    p.insert(QStringLiteral("aip"), QStringLiteral("1"));
    p.insert(QStringLiteral("ds"), QStringLiteral("app"));
    p.insert(QStringLiteral("cid"), m_clientId);
    p.insert(QStringLiteral("an"), m_applicationName);
    if (!m_applicationId.isEmpty())
        p.insert(QStringLiteral("aid"), m_applicationId);
    p.insert(QStringLiteral("av"), m_applicationVersion);
    p.insert(QStringLiteral("ul"), QLocale::system().bcp47Name());
    // A process without a GUI application (a tool, a test) has no screen to describe.
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen() : nullptr;
    // The screen can also be null in a GUI application, when no display is connected; both values
    // are then left out.
    if (screen) {
        const QSize size = screen->size();
        p.insert(QStringLiteral("sr"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        p.insert(QStringLiteral("sd"), screen->depth());
    }
    p.insert(QStringLiteral("z"), queueTime.toMSecsSinceEpoch());
    return p;
}

void GoogleAnalyticsPrivate::sendEvent(const QString &category, const QString &action,
                                       const QString &label, qint64 value)
{
    // Read once, so that the hit's queue time and the "z" value made from it agree.
    const QDateTime queueTime = now();
    QMap<QString, QVariant> p;
    if (!m_trackingId.isEmpty() && !category.isEmpty() && !action.isEmpty()) {
        p = commonParameters(queueTime);
        p.insert(QStringLiteral("t"), QStringLiteral("event"));
        p.insert(QStringLiteral("ec"), category);
        // The local web API reports the paths it was asked for; whatever a caller put in
        // their query strings (keys, tokens, account numbers) stays on this machine.
        const bool requestPath = category == kWebQueryRequestCategory;
        p.insert(QStringLiteral("ea"), requestPath ? sanitizedRequestPath(action) : action);
        if (!label.isEmpty())
            p.insert(QStringLiteral("el"), requestPath ? sanitizedRequestPath(label) : label);
        // A zero or negative value is left out of the hit.
        if (value > 0)
            p.insert(QStringLiteral("ev"), value);
    }
    enqueue(Hit{queueTime, p});
}

void GoogleAnalyticsPrivate::sendScreenView(const QString &screenName)
{
    const QDateTime queueTime = now();
    QMap<QString, QVariant> p;
    if (!m_trackingId.isEmpty()) {
        p = commonParameters(queueTime);
        p.insert(QStringLiteral("t"), QStringLiteral("appview"));
        p.insert(QStringLiteral("cd"), screenName);
    }
    enqueue(Hit{queueTime, p});
}

void GoogleAnalyticsPrivate::enqueue(Hit hit)
{
    // New and retried hits both join at the back, so list order can differ from queue time order.
    // Trimming takes from the front: the 1001st hit pushes out the one that has stood there
    // longest.
    m_queue.append(std::move(hit));
    while (m_queue.size() > kMaxQueuedHits)
        m_queue.removeFirst();
}

void GoogleAnalyticsPrivate::sendNext()
{
    if (m_queue.isEmpty())
        return;
    // When this is false the hit is still taken from the queue below, but then discarded.
    const bool posting = m_enabled && !m_endpoint.isEmpty() && m_endpoint.isValid();
    if (posting && !m_networkAccessManager)
        return; // nothing to post with yet: the hit waits for a manager

    // Removed before posting, so that another call while the reply is running sends the next hit
    // and not this one twice.
    Hit hit = m_queue.takeFirst();
    // Overwrites the value of an earlier try. A hit queued at 10:00:00 and sent at 10:02:00 gets
    // 120000; a clock set back in between gives 0, not a negative age.
    hit.parameters.insert(QStringLiteral("qt"), qMax<qint64>(0, hit.queueTime.msecsTo(now())));
    if (posting)
        post(std::move(hit));
}

void GoogleAnalyticsPrivate::post(Hit hit)
{
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QNetworkReply *reply = m_networkAccessManager->post(request, encodeBody(hit.parameters));
    // Keeps the hit with its reply, so that slotOnResponse() can queue it again after a failure.
    m_pending.insert(reply, std::move(hit));
    connect(reply, &QNetworkReply::finished, this, &GoogleAnalyticsPrivate::slotOnResponse);

    if (m_requestTimeoutMs > 0) {
        // As a child of the reply, the timer is deleted with it and cannot fire on a dead reply. A
        // time-out of 0 or less sets no limit.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [reply] {
            if (reply->isRunning()) {
                // Must come before abort(), which finishes the reply and so leads to
                // slotOnResponse(). Without the mark the error would read as a cancellation, which
                // isRetried() rejects, and the hit would be lost.
                reply->setProperty(kTimedOutProperty, true);
                reply->abort();
            }
        });
        timer->start(m_requestTimeoutMs);
    }
}

void GoogleAnalyticsPrivate::slotOnResponse()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || !m_pending.contains(reply))
        return;
    // Deferred, because the reply is still emitting the signal that led here.
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->property(kTimedOutProperty).toBool()
        ? QNetworkReply::TimeoutError : reply->error();
    const Hit hit = m_pending.take(reply);
    if (error == QNetworkReply::NoError) {
        // Continues the chain, so a backlog drains without waiting for ticks. A retried hit does
        // not, which keeps an unreachable host from being tried in a tight loop.
        sendNext();
    } else if (isRetried(error)) {
        // Kept with its original queue time, so its queue time parameter grows and its
        // cache buster stays the same when it is tried again.
        enqueue(hit);
    }
}

QString GoogleAnalyticsPrivate::userAgent() const
{
    // Built on first use and kept until the name or version changes. Kernel 10.0.19045, locale
    // en-US and application App 1.2 give "Mozilla/5.0 (Windows NT 10.0; en-US) App/1.2"; a 32-bit
    // build on a 64-bit processor adds "WOW64" before the locale.
    if (m_userAgent.isEmpty()) {
        const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
        QStringList parts;
        parts << QStringLiteral("Windows NT %1.%2").arg(kernel.majorVersion()).arg(kernel.minorVersion());
        if (QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64")
            && QSysInfo::buildCpuArchitecture() == QLatin1String("i386"))
            parts << QStringLiteral("WOW64");
        parts << QLocale::system().bcp47Name();
        m_userAgent = QStringLiteral("Mozilla/5.0 (%1) %2/%3")
                          .arg(parts.join(QStringLiteral("; ")), m_applicationName, m_applicationVersion);
    }
    return m_userAgent;
}

// The parameters a = "1" and b = "x+y" become "a=1&b=x%2By".
QByteArray GoogleAnalyticsPrivate::encodeBody(const QMap<QString, QVariant> &parameters)
{
    // Every byte outside the unreserved set is escaped, "+" included: a form decoder would
    // otherwise read a plus sign in a value as a blank.
    QByteArray body;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key());
        body += '=';
        body += QUrl::toPercentEncoding(it.value().toString());
    }
    return body;
}

QString GoogleAnalyticsPrivate::sanitizedRequestPath(const QString &path)
{
    // Ends at whichever stop character comes first. In "/quotes?key=1#top" the "?" is at 7 and the
    // "#" at 13, so end stays 7 and "/quotes" remains.
    int end = path.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = path.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    if (end > kMaxRequestPathLength) {
        end = kMaxRequestPathLength;
        // If the character at index 99 is the first half of a surrogate pair, the cut moves to 99
        // and drops the pair whole.
        if (path.at(end - 1).isHighSurrogate())
            --end; // never leave half a character behind
    }
    return path.left(end);
}

} // namespace tlm
