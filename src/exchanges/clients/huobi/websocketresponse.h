#pragma once

// The reply to one kline request: finishes once the reply with the request's id arrives, or
// fails after 30 s without one, so that a history load can never hang on a lost reply. The
// caller owns it (no parent) and deletes it when done; deleting it before it finished
// withdraws the request if it has not gone out yet.

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "exchanges/clients/huobi/websocketrequest.h"
#include "core/clock.h"

namespace huobi {

class HuobiWebSocketFeed;

class WebSocketResponse : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReplyTimeoutMs = 30000;
    // errorCode() of a response that timed out.
    static QString timeoutErrorCode() { return QStringLiteral("network-error"); }

    WebSocketResponse(const WebSocketRequest &request, HuobiWebSocketFeed *feed,
                      cxdata::Clock *clock = cxdata::Clock::instance());
    ~WebSocketResponse() override;

    QString topic() const { return m_request.topic; }
    QString id() const { return m_request.id; }
    QDateTime from() const { return m_request.from; }
    QDateTime to() const { return m_request.to; }

    bool isFinished() const { return m_finished; }
    // The whole reply object; empty before the reply.
    QJsonObject result() const { return m_result; }
    // No reply (yet), a reply whose "status" is "error", or no reply in time.
    bool hasError() const;
    // The reply's "err-code"; "network-error" after the time-out.
    QString errorCode() const;
    // The reply's "err-msg", cut short; the time-out's own text after it.
    QString errorMessage() const;

signals:
    void finished();

private slots:
    void onFunctionResult(QString reqId, QJsonObject responseObj);
    void onTimeout();

private:
    WebSocketRequest m_request;
    QPointer<HuobiWebSocketFeed> m_feed;
    cxdata::ClockTimer m_timeout;
    QJsonObject m_result;
    bool m_finished = false;
};

} // namespace huobi
