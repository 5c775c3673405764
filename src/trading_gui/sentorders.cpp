#include "trading_gui/sentorders.h"

#include <QCoreApplication>

#include "broker/session/qforexconnect.h"

SentOrders::SentOrders(QForexConnect *forexConnect, QObject *parent) : QObject(parent)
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
    const QString name = found.value();
    m_waiting.erase(found);
    const QString text = refusalText(error);
    emit refused(name.isEmpty() ? text : QStringLiteral("%1: %2").arg(name, text));
}
