#pragma once

// Anonymous usage reporting: the one process-wide entry point every part of the program
// calls. It forwards to its engine, tlm::GoogleAnalyticsPrivate, which queues the hits and
// posts them. Call it from the GUI thread only.

#include <QString>
#include <QUrl>
#include <QUuid>

class QNetworkAccessManager;

namespace tlm {

class GoogleAnalyticsPrivate;

class GoogleAnalytics
{
public:
    static GoogleAnalytics *instance();

    void setEndpoint(const QUrl &endpoint);
    void setTrackingId(const QString &id);
    void setApplicationId(const QString &id);
    void setApplicationName(const QString &name);
    void setApplicationVersion(const QString &version);
    void setClientId(const QUuid &id);
    QString clientId() const;
    void setEnabled(bool enabled);
    void setNetworkAccessManager(QNetworkAccessManager *manager);

    void start();
    void sendEvent(const QString &category, const QString &action, const QString &label, qint64 value);
    void sendScreenView(const QString &screenName);
    void flush();

    GoogleAnalyticsPrivate *engine() const { return d; }

private:
    GoogleAnalytics();
    ~GoogleAnalytics();
    GoogleAnalytics(const GoogleAnalytics &) = delete;
    GoogleAnalytics &operator=(const GoogleAnalytics &) = delete;

    GoogleAnalyticsPrivate *d;
};

} // namespace tlm
