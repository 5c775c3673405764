#pragma once

// The orders one window sent and still waits to hear of. The broker answers an order long
// after the click that sent it; when it refuses one, the window the trader acted in says so
// in the words every order window uses, and not only the status line (whose next message
// replaces it). Answers to requests of other windows are not this window's to show.
//
// An order the broker took is still heard of: the broker may reject its stop or limit after it
// has opened the trade, or when an entry order fills, and the trader who sent it believes the
// position is protected (stoplimitwatcher.h). That holds also for an order sent without one
// that another window (an Edit Stop Order dialog) gave one later: the sending window, while it
// is open, says the rejection too. A window that edited an order it did not send (a script's
// Order.editOrder) hears of that order as well. Each window says one rejection once, whether it
// sent the order, edited it, or both; one the session told before the row naming the request
// came is said when that row comes. A request is followed until the session says nothing
// more will be told of it, and only the newest kMaxFollowed of a window: most orders never get
// a stop afterwards, and a script may send thousands.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QForexConnect;
struct StopLimitRejection;

class SentOrders : public QObject
{
    Q_OBJECT

public:
    SentOrders(QForexConnect *forexConnect, QObject *parent);

    // A request id the order request manager returned (an empty one sent nothing); what names
    // the order in the window's text, when the window sends several at once (a basket's pair).
    void add(const QByteArray &requestId, const QString &name = QString());
    // Runs a command that sends through the trade manager or the order request manager (a
    // script's call) and adds every request that left while it ran; true when one did. Each is
    // named as the log names it ("Market order Buy 1000 EUR/USD refused by the broker: ..."),
    // since a command (a flatten, a script's loop) may send several; when the broker refused
    // part of a command, what of it went through is said too once every part is answered.
    // editedOrderId: the order the command edits, when it edits one (its answer names no order).
    bool addSentDuring(const std::function<void()> &command, const QByteArray &editedOrderId = QByteArray());

    // The most requests the broker took that one window keeps following.
    static constexpr int kMaxFollowed = 500;

    // "Order refused by the broker: <the broker's text>".
    static QString refusalText(const QString &error);

signals:
    // The text to show, with the order's name in front when it has one; for a command partly
    // refused, also "Done: <what went through>." once its last part is answered.
    void refused(QString text);
    // "The broker rejected the stop of trade 50 (EUR/USD): <reason>. The position has no
    // stop.", with the order's name in front when it has one: to be kept until it is read.
    void stopLimitRejected(QString text);

private:
    struct Sent
    {
        QString name;        // put in front of the window's text (a basket's pair)
        QString description; // what the log calls it, for a command's requests
        int command = 0;     // the command it left in (0: none)
        QByteArray editedOrderId;
    };
    // A request the broker took: the order it placed or edited (empty when its answer named none).
    struct Followed
    {
        QString name;
        QByteArray orderId;
    };
    // The requests of one command still unanswered, and what is known of the others.
    struct Command
    {
        int open = 0;
        bool refused = false;
        QStringList done;
    };

    void completed(const QString &requestId, const QString &orderId);
    void follow(const QByteArray &requestId, const Followed &followed);
    void unfollow(const QByteArray &requestId);
    // The request or order of the rejection this window sent or edited; its name, or null.
    const QString *nameOf(const StopLimitRejection &rejection) const;
    void failed(const QString &requestId, const QString &error);
    void rejectedPart(const StopLimitRejection &rejection);
    // One request of a command answered; says what went through when the command is over.
    void answered(const Sent &sent, bool done);
    static QString named(const QString &name, const QString &text);

    QPointer<QForexConnect> m_forexConnect;
    QHash<QByteArray, Sent> m_waiting;
    QHash<int, Command> m_commands;
    int m_lastCommand = 0;
    // Taken by the broker, whose stop or limit it may still reject; oldest first in the queue.
    QHash<QByteArray, Followed> m_followed;
    QList<QByteArray> m_followedOrder;
};
