#pragma once

// One subscribed Pusher channel: re-emits the channel's events. The internal
// "pusher_internal:subscription_succeeded" comes out under its public name
// "pusher:subscription_succeeded"; other internal events stay inside.

#include <QObject>
#include <QString>

namespace cxr {
namespace pusher {

class Pusher;

class Channel : public QObject
{
    Q_OBJECT

public:
    enum SubscriptionMark {
        NotSent,
        SubscriptionSent,
        Subscribed,
        Unsubscribed,
    };

    Channel(const QString &name, Pusher *pusher);
    ~Channel() override;

    QString name() const { return m_name; }
    SubscriptionMark subscriptionMark() const { return m_mark; }

    // Sent only while the connection is connected; otherwise the next resubscribeAll()
    // sends it.
    void subscribe();
    // Sent while the socket is connected; the channel counts as unsubscribed either way.
    void unsubscribe();

    virtual void handleEvent(const QString &event, const QString &data);

signals:
    void message(QString event, QString message);

private:
    QString m_name;
    Pusher *m_pusher;
    SubscriptionMark m_mark = NotSent;
};

} // namespace pusher
} // namespace cxr
