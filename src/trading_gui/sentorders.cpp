/*
 * Keeps a table of sent request ids with optional display names and drops an id when the session
 * reports its completion or failure. Ids enter through add(), directly or collected by
 * addSentDuring(); only a failure whose id is still in the table becomes a refused() signal, so
 * others pass unnoticed.
 */
#include "trading_gui/sentorders.h"

#include <QCoreApplication>

#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"

SentOrders::SentOrders(QForexConnect *forexConnect, QObject *parent) : QObject(parent), m_forexConnect(forexConnect)
{
    if (!forexConnect)
        return;
    connect(forexConnect, &QForexConnect::orderCompleted, this,
            [this](const QString &requestId, const QString &) { completed(requestId); });
    connect(forexConnect, &QForexConnect::orderFailed, this, &SentOrders::failed);
}

void SentOrders::add(const QByteArray &requestId, const QString &name)
{
    if (!requestId.isEmpty())
        m_waiting.insert(requestId, name);
}

bool SentOrders::addSentDuring(const std::function<void()> &command)
{
    OrderRequestManager *orders = m_forexConnect ? m_forexConnect->orderRequestManager() : nullptr;
    // Without a manager the command still runs, but nothing can be heard leaving, so the result is
    // false even if it sent something.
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
    for (const QByteArray &id : qAsConst(sent))
        add(id);
    return !sent.isEmpty();
}

QString SentOrders::refusalText(const QString &error)
{
    return QCoreApplication::translate("SentOrders", "Order refused by the broker: %1").arg(error);
}

void SentOrders::completed(const QString &requestId)
{
    m_waiting.remove(requestId.toLatin1());
}

void SentOrders::failed(const QString &requestId, const QString &error)
{
    const auto found = m_waiting.find(requestId.toLatin1());
    if (found == m_waiting.end())
        return;
    // The name is copied out first because erasing the entry invalidates the iterator.
    const QString name = found.value();
    m_waiting.erase(found);
    const QString text = refusalText(error);
    emit refused(name.isEmpty() ? text : QStringLiteral("%1: %2").arg(name, text));
}
