#pragma once

// One HTTP request on its way through the request queue: waiting, sent, possibly waiting
// again after the exchange answered "too many requests", and finished. Created without
// parent by the client's get(); the caller owns it and reads the answer from it.

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

namespace gdax {

class RequestQueue;

class AVReply : public QObject
{
    Q_OBJECT

public:
    explicit AVReply(const QNetworkRequest &request, QObject *parent = nullptr);
    // Releases the network reply too (aborting it when still running).
    ~AVReply() override;

    QNetworkRequest request() const { return m_request; }
    // Null until queued, and again once the queue is gone.
    RequestQueue *queue() const;
    // Null until sent, and while waiting again after a 429.
    QNetworkReply *networkReply() const { return m_networkReply.data(); }
    bool isFinished() const { return m_finished; }

    // The body of the network reply; empty when there is none.
    QByteArray readAll();

public slots:
    // Emits finished() the first time only.
    void setFinished();

signals:
    void finished();

private:
    friend class RequestQueue;

    void setQueue(RequestQueue *queue);
    void setNetworkReply(QNetworkReply *reply);
    void onNetworkReplyFinished();
    void releaseNetworkReply();

    QNetworkRequest m_request;
    QPointer<RequestQueue> m_queue;
    QPointer<QNetworkReply> m_networkReply;
    bool m_finished = false;
};

} // namespace gdax
