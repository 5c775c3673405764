#pragma once

// Wraps one network reply so that its reader learns of the end exactly once, whether the
// reply finished or someone finished the wrapper early. The caller reads the body, the error
// and the error string from networkReply().

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

namespace cwch {

class FutureNetworkReply : public QObject
{
    Q_OBJECT

public:
    explicit FutureNetworkReply(const QNetworkRequest &request, QObject *parent = nullptr);
    // Releases the wrapped network reply as well, which aborts it when it is still running:
    // nobody is left to read it, and the manager would otherwise keep it until it goes.
    ~FutureNetworkReply() override;

    QNetworkRequest request() const { return m_request; }
    // Null when there is none, or it was destroyed.
    QNetworkReply *networkReply() const { return m_reply.data(); }
    // Takes over `reply`; an earlier one is disconnected and released first.
    void setNetworkReply(QNetworkReply *reply);

    bool isFinished() const { return m_finished; }

public slots:
    void setFinished();
    void maybeFinished();
    // finished() then comes from the event loop, never inside this call.
    void setFinishedLater();

signals:
    void finished();

private:
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_reply;
    bool m_finished = false;
};

} // namespace cwch
