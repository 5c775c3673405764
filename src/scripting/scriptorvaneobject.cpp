/*
 * Gives a script engine its application globals: Orvane at once, and the order object and broker
 * tables as soon as the session's tables are loaded. The constructor installs the latter straight
 * away if loading is already done, and the tablesLoaded signal installs them again each time it
 * comes. Text from debug() and notices about sent orders leave as signals of this object.
 */
#include "scripting/scriptorvaneobject.h"

#include <QAbstractItemModel>
#include <QJSEngine>
#include <QPersistentModelIndex>
#include <QQmlEngine>

#include <utility>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/messagetableproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sentorders.h"
#include "broker/session/summarytableproxymodel.h"
#include "broker/session/tradetableproxymodel.h"
#include "scripting/scriptorderobject.h"

namespace {

// Objects the application owns: the engine's collector must never delete them.
QJSValue wrapOwned(QJSEngine *engine, QObject *object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return engine->newQObject(object);
}

} // namespace

ScriptOrvaneObject::ScriptOrvaneObject(QJSEngine *engine, QObject *forexConnect, bool withOrders,
                                       ScriptOrderGate orderGate)
    : QObject(engine)
    , m_engine(engine)
    , m_forexConnect(qobject_cast<QForexConnect *>(forexConnect))
    , m_withOrders(withOrders)
    , m_orderGate(std::move(orderGate))
{
    // The record of sent orders is made once and outlives each Order object, so replacing that
    // global does not lose track of earlier orders.
    if (m_forexConnect && withOrders) {
        m_sentOrders = new SentOrders(m_forexConnect, this);
        connect(m_sentOrders, &SentOrders::refused, this, &ScriptOrvaneObject::orderNotice);
        connect(m_sentOrders, &SentOrders::stopLimitRejected, this, &ScriptOrvaneObject::orderNotice);
    }
    if (m_forexConnect && m_forexConnect->isTablesLoaded())
        installGlobals();
    // Connected by signal name on the plain QObject, before any cast matters; if it is no
    // QForexConnect, installGlobals() returns at once.
    if (forexConnect) {
        connect(forexConnect, SIGNAL(updateSessionStatusChanged(cxdata::session::SessionState)), this,
                SLOT(sessionStatusChanged(cxdata::session::SessionState)));
        connect(forexConnect, SIGNAL(tablesLoaded()), this, SLOT(tablesLoaded()));
    }
    // The tables' row lookups hand out persistent indexes; scripts keep them and pass them back.
    qRegisterMetaType<QPersistentModelIndex>("QPersistentModelIndex");
    // The function looks up Orvane when it is called, not now, so it may be defined before that
    // global is set.
    engine->evaluate(QStringLiteral("function debug(text){ return Orvane.debug(text); }"), QString(), 1);
}

void ScriptOrvaneObject::debug(QString msg)
{
    emit scriptOutput(msg);
}

void ScriptOrvaneObject::sessionStatusChanged(cxdata::session::SessionState)
{
}

void ScriptOrvaneObject::tablesLoaded()
{
    installGlobals();
}

void ScriptOrvaneObject::installGlobals()
{
    if (!m_forexConnect)
        return;
    // Setting a property again replaces the old value, which makes repeated calls harmless to the
    // names. The gate is copied into each new order object and kept here for the next one.
    QJSValue global = m_engine->globalObject();
    // A fresh order object each time; the engine's collector owns it (it has no parent).
    if (m_withOrders)
        global.setProperty(QStringLiteral("Order"),
                           m_engine->newQObject(new ScriptOrderObject(m_forexConnect->orderRequestManager(),
                                                                      m_sentOrders, nullptr, m_orderGate)));
    const std::pair<const char *, QObject *> tables[] = {
        {"AccountTable", m_forexConnect->accountTableModel()},
        {"ClosedTradeTable", m_forexConnect->closedTradeModel()},
        {"MessageTable", m_forexConnect->messageModel()},
        {"OfferTable", m_forexConnect->offerTableModel()},
        {"OrderTable", m_forexConnect->orderModel()},
        {"SummaryTable", m_forexConnect->summaryModel()},
        {"TradeTable", m_forexConnect->tradeModel()},
    };
    for (const auto &table : tables)
        global.setProperty(QString::fromLatin1(table.first), wrapOwned(m_engine, table.second));
}

// The new object is a child of the engine and is deleted with it, so the caller must not delete
// the returned pointer or use it after the engine is gone.
ScriptOrvaneObject *installApplicationGlobals(QJSEngine *engine, QObject *forexConnect, bool withOrders,
                                              ScriptOrderGate orderGate)
{
    auto *orvane = new ScriptOrvaneObject(engine, forexConnect, withOrders, std::move(orderGate));
    engine->globalObject().setProperty(QStringLiteral("Orvane"), wrapOwned(engine, orvane));
    return orvane;
}
