#pragma once

// Sends "SetSubscriptionStatus" for one offer or for several in one request, and tells with
// finished() once every one of them is answered, successfully or not (the offers table shows
// the outcome). A request that sends nothing also ends with finished(), from the event loop,
// so whoever waits for it (a dialog, a deleteLater) is never left hanging.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "broker/session/responsemanager.h"
#include "platform/forexconnect/forexconnect.h"

class SessionClient;

class SymbolSubscriptionRequest : public QObject
{
    Q_OBJECT

public:
    explicit SymbolSubscriptionRequest(SessionClient *client, QObject *parent = nullptr);
    ~SymbolSubscriptionRequest() override;

    // A map with "offerId" and "subscriptionStatus" ("T" or "D"). Returns the request id, empty
    // when nothing was sent.
    QByteArray send(const QVariantMap &subscription);
    // Such maps, in one request of child requests; elements that are not maps are skipped.
    void sendAll(const QVariantList &subscriptions);

signals:
    // Before finished(), when the broker refused any of the changes: its texts, each once.
    void refused(QString error);
    void finished();

private slots:
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);

private:
    void fillSubscription(IO2GValueMap *valueMap, const QVariantMap &subscription) const;
    void sendRequest(IO2GRequest *request);
    void answered(const QByteArray &requestId);
    void finishLater();

    QPointer<SessionClient> m_client;
    O2G2Ptr<IO2GSession> m_session;
    QList<QByteArray> m_unanswered;
    QStringList m_errors;
};
