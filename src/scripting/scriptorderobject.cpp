/*
 * Every slot takes a script's order call through the same stages: the side letter is read, then
 * canSend() and the whole-number checks decide, and only then does sendOrThrow() run the builder's
 * call. The order matters, because a failed check has already thrown in the script and the slot
 * must return before the gate is asked. Inside sendOrThrow() the builder's signals, heard only
 * while its call runs, decide what the gate and the script are told. The shorter overloads pass an
 * empty time in force to the longer ones, which hold the checks.
 */
#include "scripting/scriptorderobject.h"

#include <QDateTime>
#include <QJSEngine>
#include <QLocale>
#include <QPersistentModelIndex>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "broker/session/amountbounds.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sentorders.h"
#include "scripting/scripttimelimit.h"

using cxdata::trading::BuySell;

namespace {

// The builder takes ids, order types and times in force as bytes. Only text within Latin-1
// survives this conversion unchanged.
QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}

} // namespace

// Neither pointer is owned: both sit in a QPointer and turn null when their object is destroyed,
// so the slots test the manager at each call. A default gate has two empty functions and holds
// nothing back.
ScriptOrderObject::ScriptOrderObject(OrderRequestManager *orderRequestManager, SentOrders *sentOrders,
                                     QObject *parent, ScriptOrderGate gate)
    : QObject(parent), m_orderRequestManager(orderRequestManager), m_sentOrders(sentOrders), m_gate(std::move(gate))
{
}

QByteArray ScriptOrderObject::offerId(const QString &symbol) const
{
    // The facade with the offer table is reached as the manager's parent. A missing manager, or a
    // parent of another type, gives null here and so leads to the fallback at the end.
    const auto *facade = m_orderRequestManager ? qobject_cast<QForexConnect *>(m_orderRequestManager->parent())
                                               : nullptr;
    const OfferTableProxyModel *offers = facade ? facade->offerTableModel() : nullptr;
    if (offers) {
        const QPersistentModelIndex row = offers->findRowByInstrument(symbol);
        if (row.isValid()) {
            // The id is read from column 0 of the found row, under the role Qt::UserRole + 1
            // rather than the displayed text. An empty id counts as not found.
            const QString id = offers->data(offers->index(row.row(), 0), Qt::UserRole + 1).toString();
            if (!id.isEmpty())
                return latin1(id);
        }
    }
    return latin1(symbol);
}

BuySell ScriptOrderObject::side(const QString &buySell) const
{
    // The comparison is exact, so "b", "B " and an empty text all fall through to the refusal.
    if (buySell == QLatin1String("B"))
        return cxdata::trading::Buy;
    if (buySell == QLatin1String("S"))
        return cxdata::trading::Sell;
    // throwError() only marks the exception in the engine, and C++ carries on after it. The caller
    // therefore has to see BuySellNotSet and return. Without an engine behind this object the
    // refusal is silent, but still nothing is sent.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::TypeError,
                           QStringLiteral("Order: the side must be \"B\" or \"S\", not \"%1\"; nothing was sent")
                               .arg(buySell));
    return cxdata::trading::BuySellNotSet;
}

// Asks the gate, runs the builder's call while listening to it, then reports to the gate and last
// to the script. The manager must not be null here; every slot tests it beforehand.
void ScriptOrderObject::sendOrThrow(const std::function<void(OrderRequestManager *)> &send,
                                    const QByteArray &editedOrderId) const
{
    // Asked last, when nothing else stands in the way.
    bool quiet = false;
    // The gate sets quiet only through the pointer, so it stays false, and the script is told,
    // unless the gate says otherwise.
    const QString heldBack = m_gate.refusal ? m_gate.refusal(&quiet) : QString();
    if (!heldBack.isEmpty()) {
        QJSEngine *engine = quiet ? nullptr : qjsEngine(this);
        if (engine)
            engine->throwError(QStringLiteral("Order: %1").arg(heldBack));
        // A held-back request ends here without calling outcome, which is kept for requests the
        // gate let through.
        return;
    }
    // The builder says why it refused a request (a rate that is no number, an amount out of
    // the broker's bounds) while the call runs: that reason goes back to the script. A request
    // left only when the builder announced it sent.
    QString refusal;
    bool left = false;
    // The lambda has no context object, so it runs directly inside the builder's emit and refusal
    // is filled before send() returns. Should several errors be reported, the last one stays.
    const QMetaObject::Connection heard = connect(m_orderRequestManager.data(), &OrderRequestManager::requestError,
                                                  [&refusal](const QString &error) { refusal = error; });
    const QMetaObject::Connection sent = connect(m_orderRequestManager.data(), &OrderRequestManager::requestSent,
                                                 [&left] { left = true; });
    // With a record of sent orders the builder's call runs inside addSentDuring(), so what is sent
    // meanwhile can be credited to this script; without one it is called directly.
    if (m_sentOrders)
        m_sentOrders->addSentDuring([&] { send(m_orderRequestManager.data()); }, editedOrderId);
    else
        send(m_orderRequestManager.data());
    // Both lambdas hold references to locals of this function. They must be disconnected before it
    // returns, and before the gate's callback runs, or a later request's signals would write into
    // them.
    disconnect(heard);
    disconnect(sent);
    // Three answers are possible: empty when the request left, the builder's reason when it gave
    // one, and a general sentence when it neither sent nor explained. The gate hears this before
    // the script's exception is set.
    if (m_gate.outcome)
        m_gate.outcome(left ? QString() : refusal.isEmpty() ? tr("Nothing was sent.") : refusal);
    if (refusal.isEmpty())
        return;
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QStringLiteral("Order: %1").arg(refusal));
}

// Both int limits are exact as doubles, so the comparison has no rounding edge: 2147483647 passes
// and 2147483648 does not. Zero and negative whole numbers pass as well.
QString ScriptOrderObject::amountRefusal(double amount)
{
    // A script's number is a double; the engine's own conversion to int wraps it modulo 2^32
    // (2^32 + 1000 would become 1000, past every bound), and a fraction would be cut off.
    // Only a whole number an int holds becomes units: the builder then asks its sign and the
    // broker's bounds as for every request. The refusal's words are those of every order window.
    if (std::isfinite(amount) && amount == std::trunc(amount) && amount >= std::numeric_limits<int>::min()
        && amount <= std::numeric_limits<int>::max())
        return QString();
    // Not finite, or beyond an int either way: the words of the tickets' own check.
    QString why = AmountBounds().refusal(amount);
    // A fraction such as 1000.5 can get here without a reason from the bounds. The shortest format
    // then shows the digits the script gave, not a rounded amount.
    if (why.isEmpty())
        why = tr("The amount %1 is not a whole number of units. Nothing was sent.")
                  .arg(QLocale().toString(amount, 'f', QLocale::FloatingPointShortest));
    return why;
}

// Applies the same test as for amounts, with no lower limit at zero: -25 passes, while 2^32 - 25 =
// 4294967271 is above the int range and is refused. A value that is not finite gets a sentence
// without the number.
QString ScriptOrderObject::pipsRefusal(double pips, const QString &name)
{
    if (std::isfinite(pips) && pips == std::trunc(pips) && pips >= std::numeric_limits<int>::min()
        && pips <= std::numeric_limits<int>::max())
        return QString();
    return std::isfinite(pips)
        ? tr("The %1 peg of %2 pips is not a whole number of pips an order can carry. Nothing was sent.")
              .arg(name, QLocale().toString(pips, 'f', QLocale::FloatingPointShortest))
        : tr("The %1 peg is not a number. Nothing was sent.").arg(name);
}

// *units is written only on success, and the cast is exact because amountRefusal() has already
// ruled out fractions and values outside an int. On false the exception is set and the caller must
// return.
bool ScriptOrderObject::wholeUnits(double amount, int *units) const
{
    const QString why = amountRefusal(amount);
    if (why.isEmpty()) {
        *units = int(amount);
        return true;
    }
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QStringLiteral("Order: %1").arg(why));
    return false;
}

// The name goes into the refusal as it is, so callers pass it already translated.
bool ScriptOrderObject::wholePips(double pips, const QString &name, int *whole) const
{
    const QString why = pipsRefusal(pips, name);
    if (why.isEmpty()) {
        *whole = int(pips);
        return true;
    }
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QStringLiteral("Order: %1").arg(why));
    return false;
}

// Every slot with a side asks this first: a refused side sends nothing, and neither does a
// call whose arguments the engine read after the script was stopped.
bool ScriptOrderObject::canSend(BuySell buySide) const
{
    // This throws nothing itself. BuySellNotSet means side() has thrown already; a missing manager
    // or a stopped script ends the call quietly.
    return buySide != cxdata::trading::BuySellNotSet && m_orderRequestManager && !scriptInterrupted(this);
}

void ScriptOrderObject::createTrueMarketOrder(QString symbol, QString accountID, double amount, QString buySell,
                                              double stopRate, double limitRate, QString timeInForce)
{
    const BuySell buySide = side(buySell);
    int units = 0;
    // The || stops at the first failure, so a script gets one exception at most, and an unusable
    // side hides a bad amount.
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    // The lambda refers to this slot's locals, so it must run before sendOrThrow() returns. The
    // offer id is looked up inside it, hence only after the gate has agreed.
    sendOrThrow([&](OrderRequestManager *orders) {
        orders->createTrueMarketOrder(offerId(symbol), latin1(accountID), units, buySide, stopRate, limitRate,
                                      latin1(timeInForce), QDateTime());
    });
}

void ScriptOrderObject::createTrueMarketOrder(QString symbol, QString accountID, double amount, QString buySell,
                                              double stopRate, double limitRate)
{
    createTrueMarketOrder(symbol, accountID, amount, buySell, stopRate, limitRate, QString());
}

void ScriptOrderObject::createTrueMarketOrderPegged(QString symbol, QString accountID, double amount, QString buySell,
                                                    double stopPips, double limitPips, QString timeInForce)
{
    const BuySell buySide = side(buySell);
    int units = 0;
    int stop = 0;
    int limit = 0;
    // The checks run amount, stop, limit, and the first to fail is the one reported: with 1000,
    // -10.5 and 20.5 the script hears of the stop peg only.
    if (!canSend(buySide) || !wholeUnits(amount, &units) || !wholePips(stopPips, tr("stop"), &stop)
        || !wholePips(limitPips, tr("limit"), &limit))
        return;
    sendOrThrow([&](OrderRequestManager *orders) {
        // The builder's method has the same name as for rates, but here stop and limit go in as
        // int pips and no QDateTime follows.
        orders->createTrueMarketOrder(offerId(symbol), latin1(accountID), units, buySide, stop, limit,
                                      latin1(timeInForce));
    });
}

void ScriptOrderObject::createTrueMarketOrderPegged(QString symbol, QString accountID, double amount, QString buySell,
                                                    double stopPips, double limitPips)
{
    createTrueMarketOrderPegged(symbol, accountID, amount, buySell, stopPips, limitPips, QString());
}

void ScriptOrderObject::createMarketCloseOrder(QString symbol, QString accountId, QString tradeId, double amount,
                                               double rate, QString buySell)
{
    // The side is taken from the script and is not compared with the trade being closed. The rate
    // also goes on unchecked, for the builder to judge.
    const BuySell buySide = side(buySell);
    int units = 0;
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    sendOrThrow([&](OrderRequestManager *orders) {
        orders->createMarketCloseOrder(offerId(symbol), latin1(accountId), latin1(tradeId), units, rate, buySide);
    });
}

void ScriptOrderObject::createStopLimitOrder(QString symbol, QString accountId, QString tradeId, double amount,
                                             double rate, QString buySell, QString orderType)
{
    const BuySell buySide = side(buySell);
    int units = 0;
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    sendOrThrow([&](OrderRequestManager *orders) {
        // The order type is passed on as written; unlike the side, it is not checked in this
        // class.
        orders->createStopLimitOrder(offerId(symbol), latin1(accountId), latin1(tradeId), units, rate, buySide,
                                     latin1(orderType));
    });
}

void ScriptOrderObject::editOrder(QString orderId, QString accountId, double amount, double rate)
{
    int units = 0;
    // An edit has no side, so canSend() does not fit and its other two tests are repeated here.
    if (m_orderRequestManager && !scriptInterrupted(this) && wholeUnits(amount, &units))
        // The console that edited the order hears of it afterwards too (sentorders.h).
        sendOrThrow([&](OrderRequestManager *orders) {
            orders->editOrder(latin1(orderId), latin1(accountId), units, rate);
        }, latin1(orderId));
}

void ScriptOrderObject::createEntryLimitStopOrder(QString symbol, QString accountID, double amount, double rate,
                                                  QString buySell, QString orderType, double stopRate,
                                                  double limitRate, QString timeInForce)
{
    const BuySell buySide = side(buySell);
    int units = 0;
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    // The builder takes the time in force before the two rates.
    sendOrThrow([&](OrderRequestManager *orders) {
        orders->createEntryLimitStopOrder(offerId(symbol), latin1(accountID), units, rate, buySide, latin1(orderType),
                                          latin1(timeInForce), stopRate, limitRate, QDateTime());
    });
}

void ScriptOrderObject::createEntryLimitStopOrder(QString symbol, QString accountID, double amount, double rate,
                                                  QString buySell, QString orderType, double stopRate,
                                                  double limitRate)
{
    createEntryLimitStopOrder(symbol, accountID, amount, rate, buySell, orderType, stopRate, limitRate, QString());
}

void ScriptOrderObject::deleteOrder(QString orderID, QString accountID)
{
    // With neither side nor amount to check, only the manager and the stopped script are tested
    // before the gate is asked.
    if (m_orderRequestManager && !scriptInterrupted(this))
        sendOrThrow([&](OrderRequestManager *orders) {
            orders->deleteOrder(latin1(orderID), latin1(accountID));
        });
}

void ScriptOrderObject::createRangeOrder(QString symbol, QString accountID, double amount, double rateMin,
                                         double rateMax, QString buySell, double stopRate, double limitRate,
                                         QString timeInForce)
{
    const BuySell buySide = side(buySell);
    int units = 0;
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    sendOrThrow([&](OrderRequestManager *orders) {
        // The two range rates go on in the order the script gave them; nothing here compares or
        // swaps them.
        orders->createRangeOrder(offerId(symbol), latin1(accountID), units, rateMin, rateMax, buySide, stopRate,
                                 limitRate, latin1(timeInForce));
    });
}

void ScriptOrderObject::createRangeOrder(QString symbol, QString accountID, double amount, double rateMin,
                                         double rateMax, QString buySell, double stopRate, double limitRate)
{
    createRangeOrder(symbol, accountID, amount, rateMin, rateMax, buySell, stopRate, limitRate, QString());
}

void ScriptOrderObject::createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, double amount,
                                              double rateMin, double rateMax, QString buySell, QString timeInForce)
{
    const BuySell buySide = side(buySell);
    int units = 0;
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    sendOrThrow([&](OrderRequestManager *orders) {
        orders->createRangeCloseOrder(offerId(symbol), latin1(accountID), latin1(tradeID), units, rateMin, rateMax,
                                      buySide, latin1(timeInForce));
    });
}

void ScriptOrderObject::createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, double amount,
                                              double rateMin, double rateMax, QString buySell)
{
    createRangeCloseOrder(symbol, accountID, tradeID, amount, rateMin, rateMax, buySell, QString());
}

void ScriptOrderObject::createTrueMarketCloseOrder(QString symbol, QString accountID, QString tradeID, double amount,
                                                   QString buySell)
{
    // This slot takes no rate and no time in force, so the side and the amount are the only
    // arguments it can refuse.
    const BuySell buySide = side(buySell);
    int units = 0;
    if (!canSend(buySide) || !wholeUnits(amount, &units))
        return;
    sendOrThrow([&](OrderRequestManager *orders) {
        orders->createTrueMarketCloseOrder(offerId(symbol), latin1(accountID), latin1(tradeID), units, buySide);
    });
}
