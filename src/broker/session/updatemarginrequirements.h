#pragma once

// Asks the broker for the account's current margin requirements (they change with the
// subscribed instruments) and lets the library take them over from the answer. One object per
// request; it deletes itself once the answer or the failure has arrived, and goes with the
// request's reply when neither ever comes.

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "broker/session/responsemanager.h"

class SessionClient;

class UpdateMarginRequirements : public QObject
{
    Q_OBJECT

public:
    // Sends nothing while logged out or when the library refuses the request.
    static void start(SessionClient *client);

signals:
    void finished();

public slots:
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);

private:
    explicit UpdateMarginRequirements(SessionClient *client);

    QPointer<SessionClient> m_client;
};
