#include "broker/session/sentorders.h"

#include <QCoreApplication>

#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/stoplimitwatcher.h"

SentOrders::SentOrders(QForexConnect *forexConnect, QObject *parent) : QObject(parent), m_forexConnect(forexConnect)
{
    if (!forexConnect)
        return;
    connect(forexConnect, &QForexConnect::orderCompleted, this, &SentOrders::completed);
    connect(forexConnect, &QForexConnect::orderFailed, this, &SentOrders::failed);
    connect(forexConnect, &QForexConnect::stopLimitRejected, this, &SentOrders::rejectedPart);
    // Told before its row came, the rejection could not name the request this window follows.
    connect(forexConnect, &QForexConnect::stopLimitRejectionTied, this, &SentOrders::rejectedPart);
    connect(forexConnect, &QForexConnect::stopLimitWatchEnded, this,
            [this](const QByteArray &requestId) { unfollow(requestId); });
}

void SentOrders::add(const QByteArray &requestId, const QString &name)
{
    if (!requestId.isEmpty())
        m_waiting.insert(requestId, Sent{name, QString(), 0, QByteArray()});
}

bool SentOrders::addSentDuring(const std::function<void()> &command, const QByteArray &editedOrderId)
{
    OrderRequestManager *orders = m_forexConnect ? m_forexConnect->orderRequestManager() : nullptr;
    if (!orders) {
        command();
        return false;
    }
    // Heard only while the command runs: the requests leave within the call.
    QList<QByteArray> sent;
    const QMetaObject::Connection heard =
        connect(orders, &OrderRequestManager::requestSent, this, [&sent](const QByteArray &id) { sent << id; });
    command();
    disconnect(heard);
    if (sent.isEmpty())
        return false;
    const int number = ++m_lastCommand;
    m_commands.insert(number, Command{int(sent.size()), false, {}});
    for (const QByteArray &id : qAsConst(sent))
        m_waiting.insert(id, Sent{QString(), orders->requestDescription(id), number, editedOrderId});
    return true;
}

QString SentOrders::refusalText(const QString &error)
{
    return QCoreApplication::translate("SentOrders", "Order refused by the broker: %1").arg(error);
}

QString SentOrders::named(const QString &name, const QString &text)
{
    return name.isEmpty() ? text : QStringLiteral("%1: %2").arg(name, text);
}

void SentOrders::completed(const QString &requestId, const QString &orderId)
{
    const QByteArray id = requestId.toLatin1();
    const auto found = m_waiting.find(id);
    if (found == m_waiting.end())
        return;
    const Sent sent = found.value();
    m_waiting.erase(found);
    // Followed whether or not it asked for a stop or limit: another window may give the order
    // one while it waits, and the broker may reject that one when it fills.
    follow(id, Followed{sent.name, sent.editedOrderId.isEmpty() ? orderId.toLatin1() : sent.editedOrderId});
    answered(sent, true);
}

void SentOrders::follow(const QByteArray &requestId, const Followed &followed)
{
    if (!m_followed.contains(requestId))
        m_followedOrder.append(requestId);
    m_followed.insert(requestId, followed);
    while (m_followedOrder.size() > kMaxFollowed)
        m_followed.remove(m_followedOrder.takeFirst());
}

void SentOrders::unfollow(const QByteArray &requestId)
{
    if (m_followed.remove(requestId) > 0)
        m_followedOrder.removeOne(requestId);
}

void SentOrders::failed(const QString &requestId, const QString &error)
{
    const auto found = m_waiting.find(requestId.toLatin1());
    if (found == m_waiting.end())
        return;
    const Sent sent = found.value();
    m_waiting.erase(found);
    emit refused(sent.description.isEmpty() ? named(sent.name, refusalText(error))
                                            : OrderRequestManager::refusalLine(sent.description, error));
    answered(sent, false);
}

void SentOrders::answered(const Sent &sent, bool done)
{
    const auto found = m_commands.find(sent.command);
    if (found == m_commands.end())
        return;
    Command &command = found.value();
    if (done && !sent.description.isEmpty())
        command.done << sent.description;
    command.refused = command.refused || !done;
    if (--command.open > 0)
        return;
    const Command over = command;
    m_commands.erase(found);
    // The trader who reads that a flatten was refused must not believe nothing of it happened.
    if (over.refused && !over.done.isEmpty())
        emit refused(QCoreApplication::translate("SentOrders", "Done: %1.").arg(over.done.join(QStringLiteral("; "))));
}

const QString *SentOrders::nameOf(const StopLimitRejection &rejection) const
{
    // The broker may tell it before its answer to the request arrives.
    const auto waiting = m_waiting.constFind(rejection.requestId);
    if (waiting != m_waiting.cend())
        return &waiting.value().name;
    const auto followed = m_followed.constFind(rejection.requestId);
    if (followed != m_followed.cend())
        return &followed.value().name;
    // Its order, when the row that carried the rejected part named another request (a broker
    // may give an edited order the edit's request) or this window only edited it.
    if (rejection.orderId.isEmpty())
        return nullptr;
    for (auto it = m_followed.cbegin(); it != m_followed.cend(); ++it) {
        if (it.value().orderId == rejection.orderId)
            return &it.value().name;
    }
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        if (it.value().editedOrderId == rejection.orderId)
            return &it.value().name;
    }
    return nullptr;
}

void SentOrders::rejectedPart(const StopLimitRejection &rejection)
{
    // Once, however many of the window's requests sent or edited the order.
    const QString *name = nameOf(rejection);
    if (name)
        emit stopLimitRejected(named(*name, stopLimitRejectionText(rejection)));
}
