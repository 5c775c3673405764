/*
 * Holds no state but the pointer to its engine, which it creates and deletes. Settings pass
 * straight through, while events and screen views join the engine's queue and leave it through the
 * timer that start() sets going or through flush().
 */
#include "app/telemetry/googleanalytics.h"

#include "app/telemetry/googleanalyticsprivate.h"

namespace tlm {

GoogleAnalytics::GoogleAnalytics()
    : d(new GoogleAnalyticsPrivate)
{
}

// Runs at process exit; hits still queued then are lost.
GoogleAnalytics::~GoogleAnalytics()
{
    delete d;
}

// The first call builds the engine, which copies QCoreApplication's name and version at that
// moment; later changes there need the setters here.
GoogleAnalytics *GoogleAnalytics::instance()
{
    static GoogleAnalytics theInstance; // initialised once, thread-safely
    return &theInstance;
}

void GoogleAnalytics::setEndpoint(const QUrl &endpoint) { d->setEndpoint(endpoint); }

void GoogleAnalytics::setTrackingId(const QString &id) { d->setTrackingId(id); }

void GoogleAnalytics::setApplicationId(const QString &id) { d->setApplicationId(id); }

void GoogleAnalytics::setApplicationName(const QString &name) { d->setApplicationName(name); }

void GoogleAnalytics::setApplicationVersion(const QString &version) { d->setApplicationVersion(version); }

// toString() wraps the id in braces, which the engine strips, so clientId() returns it without
// them.
void GoogleAnalytics::setClientId(const QUuid &id) { d->setClientId(id.toString()); }

QString GoogleAnalytics::clientId() const { return d->clientId(); }

void GoogleAnalytics::setEnabled(bool enabled) { d->setEnabled(enabled); }

void GoogleAnalytics::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    d->setNetworkAccessManager(manager);
}

void GoogleAnalytics::start() { d->start(); }

void GoogleAnalytics::sendEvent(const QString &category, const QString &action, const QString &label,
                                qint64 value)
{
    d->sendEvent(category, action, label, value);
}

void GoogleAnalytics::sendScreenView(const QString &screenName) { d->sendScreenView(screenName); }

// Takes one send step, with or without start(); further hits follow only as posts succeed.
void GoogleAnalytics::flush() { d->sendNext(); }

} // namespace tlm
