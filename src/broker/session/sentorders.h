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
    // Runs a command that sends through the trade manager (which returns no ids) and adds
    // every request that left while it ran; true when one did.
    bool addSentDuring(const std::function<void()> &command);

    // "Order refused by the broker: <the broker's text>".
    static QString refusalText(const QString &error);

signals:
    // The text to show, with the order's name in front when it has one.
    void refused(QString text);
    // "The broker rejected the stop of trade 50 (EUR/USD): <reason>. The position has no
    // stop.", with the order's name in front when it has one: to be kept until it is read.
    void stopLimitRejected(QString text);

private:
    void completed(const QString &requestId);
    void failed(const QString &requestId, const QString &error);
    void rejectedPart(const StopLimitRejection &rejection);
    static QString named(const QString &name, const QString &text);

    QPointer<QForexConnect> m_forexConnect;
    QHash<QByteArray, QString> m_waiting;
    // Taken by the broker, with a stop or limit it may still reject.
    QHash<QByteArray, QString> m_followed;
};
