#pragma once

// The orders one window sent and still waits to hear of. The broker answers an order long
// after the click that sent it; when it refuses one, the window the trader acted in says so
// in the words every order window uses, and not only the status line (whose next message
// replaces it). Answers to requests of other windows are not this window's to show.
//
// An order the broker took is still heard of when it came with a stop or a limit: the broker
// may reject those after it has opened the trade, or when an entry order fills, and the
// trader who sent it believes the position is protected (stoplimitwatcher.h). The window says
// that too, for as long as the session follows the order.

#include <QByteArray>
#include <QHash>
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
    bool addSentDuring(const std::function<void()> &command);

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
    };
    // The requests of one command still unanswered, and what is known of the others.
    struct Command
    {
        int open = 0;
        bool refused = false;
        QStringList done;
    };

    void completed(const QString &requestId);
    void failed(const QString &requestId, const QString &error);
    void rejectedPart(const StopLimitRejection &rejection);
    // One request of a command answered; says what went through when the command is over.
    void answered(const Sent &sent, bool done);
    static QString named(const QString &name, const QString &text);

    QPointer<QForexConnect> m_forexConnect;
    QHash<QByteArray, Sent> m_waiting;
    QHash<int, Command> m_commands;
    int m_lastCommand = 0;
    // Taken by the broker, with a stop or limit it may still reject.
    QHash<QByteArray, QString> m_followed;
};
