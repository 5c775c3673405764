#pragma once

// The orders one window sent and still waits to hear of. The broker answers an order long
// after the click that sent it; when it refuses one, the window the trader acted in says so
// in the words every order window uses, and not only the status line (whose next message
// replaces it). Answers to requests of other windows are not this window's to show.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QForexConnect;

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

private:
    void completed(const QString &requestId);
    void failed(const QString &requestId, const QString &error);

    QPointer<QForexConnect> m_forexConnect;
    QHash<QByteArray, QString> m_waiting;
};
