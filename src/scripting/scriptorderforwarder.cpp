/*
 * Turns each order function a script calls into one ScriptOrderCall and passes it to the sink the
 * object was made with. Every function fills only the fields its command has, leaves the others at
 * their defaults and ends in forward, which checks the call before the sink sees it. The sink
 * answers with text: empty means the order was taken, anything else is the reason it was not. A
 * refusal, from a check or from the sink, becomes an exception in the calling script.
 */
#include "scripting/scriptorderforwarder.h"

#include <QJSEngine>

#include "scripting/scriptorderobject.h"
#include "scripting/scripttimelimit.h"

ScriptOrderForwarder::ScriptOrderForwarder(Sink sink, QObject *parent)
    : QObject(parent)
    , m_sink(std::move(sink))
{
}

// Throws into the engine this object is exposed to. A caller of the wrong type of argument gets a
// TypeError with the text as given; other reasons get the "Order: " prefix here, so the text of a
// type error must bring its own.
bool ScriptOrderForwarder::refuse(const QString &why, bool typeError)
{
    // qjsEngine gives null when no engine has wrapped this object; then there is no script to
    // throw to. throwError only records the exception for when control returns to the script, so
    // the C++ code after it still runs and callers must stop by themselves.
    if (QJSEngine *engine = qjsEngine(this)) {
        if (typeError)
            engine->throwError(QJSValue::TypeError, why);
        else
            engine->throwError(QStringLiteral("Order: %1").arg(why));
    }
    return false;
}

// The common end of all commands. hasSide says that the command carries a buy or sell side, pegged
// that its stop and limit are distances in pips. The checks run in a fixed order and the first
// reason found is the one the script gets, so the sink is reached only when all of them pass.
void ScriptOrderForwarder::forward(const ScriptOrderCall &call, bool hasSide, bool pegged)
{
    // The comparison is exact: "b", "Buy" and an empty side are all refused. Commands without a
    // side leave buySell empty and must pass hasSide as false, or they would always end here.
    if (hasSide && call.buySell != QLatin1String("B") && call.buySell != QLatin1String("S")) {
        refuse(QStringLiteral("Order: the side must be \"B\" or \"S\", not \"%1\"; nothing was sent").arg(call.buySell),
               true);
        return;
    }
    // Arguments read after the script was stopped are no values of the script's.
    if (scriptInterrupted(this))
        return;
    // A delete has no amount; its field stays 0.0 and is not put to the amount check.
    QString why = call.command == ScriptOrderCall::Delete ? QString() : ScriptOrderObject::amountRefusal(call.amount);
    // Only pegged orders have pips to check. For the others stop and limit are rates, which go to
    // the sink as they came. An earlier reason is kept, since each check runs only while why is
    // empty.
    if (why.isEmpty() && pegged)
        why = ScriptOrderObject::pipsRefusal(call.stop, ScriptOrderObject::tr("stop"));
    if (why.isEmpty() && pegged)
        why = ScriptOrderObject::pipsRefusal(call.limit, ScriptOrderObject::tr("limit"));
    // The sink runs within the script's call, and its answer is needed before the script goes on.
    // A forwarder made with an empty sink refuses every order that gets this far.
    if (why.isEmpty())
        why = m_sink ? m_sink(call) : tr("orders are not taken here. Nothing was sent.");
    if (!why.isEmpty())
        refuse(why);
}

void ScriptOrderForwarder::createTrueMarketOrder(QString symbol, QString accountID, double amount, QString buySell,
                                                 double stopRate, double limitRate, QString timeInForce)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::TrueMarket;
    call.symbol = symbol;
    call.accountId = accountID;
    call.amount = amount;
    call.buySell = buySell;
    call.stop = stopRate;
    call.limit = limitRate;
    call.timeInForce = timeInForce;
    // pegged keeps its default of false, because the stop and limit here are rates.
    forward(call, true);
}

void ScriptOrderForwarder::createTrueMarketOrder(QString symbol, QString accountID, double amount, QString buySell,
                                                 double stopRate, double limitRate)
{
    // The empty time in force picks the longer overload and tells the receiver that the script
    // gave none.
    createTrueMarketOrder(symbol, accountID, amount, buySell, stopRate, limitRate, QString());
}

void ScriptOrderForwarder::createTrueMarketOrderPegged(QString symbol, QString accountID, double amount,
                                                       QString buySell, double stopPips, double limitPips,
                                                       QString timeInForce)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::TrueMarketPegged;
    call.symbol = symbol;
    call.accountId = accountID;
    call.amount = amount;
    call.buySell = buySell;
    // The same two fields hold pips here: a stop of 20 and a limit of 40 travel as 20 and 40, not
    // as prices. The command value is what tells the receiver how to read them.
    call.stop = stopPips;
    call.limit = limitPips;
    call.timeInForce = timeInForce;
    forward(call, true, true);
}

void ScriptOrderForwarder::createTrueMarketOrderPegged(QString symbol, QString accountID, double amount,
                                                       QString buySell, double stopPips, double limitPips)
{
    createTrueMarketOrderPegged(symbol, accountID, amount, buySell, stopPips, limitPips, QString());
}

void ScriptOrderForwarder::createMarketCloseOrder(QString symbol, QString accountId, QString tradeId, double amount,
                                                  double rate, QString buySell)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::MarketClose;
    call.symbol = symbol;
    call.accountId = accountId;
    call.tradeId = tradeId;
    call.amount = amount;
    call.rate = rate;
    call.buySell = buySell;
    // Stop, limit and time in force are no arguments of this command and stay at 0.0 or empty.
    forward(call, true);
}

void ScriptOrderForwarder::createStopLimitOrder(QString symbol, QString accountId, QString tradeId, double amount,
                                                double rate, QString buySell, QString orderType)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::StopLimit;
    call.symbol = symbol;
    call.accountId = accountId;
    call.tradeId = tradeId;
    call.amount = amount;
    call.rate = rate;
    call.buySell = buySell;
    // The order type is passed on as the script wrote it; forward looks only at the side and the
    // amount.
    call.orderType = orderType;
    forward(call, true);
}

void ScriptOrderForwarder::editOrder(QString orderId, QString accountId, double amount, double rate)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::Edit;
    call.orderId = orderId;
    call.accountId = accountId;
    call.amount = amount;
    call.rate = rate;
    // An edit names an existing order and has no side, so the side check is skipped, while the new
    // amount is still checked.
    forward(call, false);
}

void ScriptOrderForwarder::createEntryLimitStopOrder(QString symbol, QString accountID, double amount, double rate,
                                                     QString buySell, QString orderType, double stopRate,
                                                     double limitRate, QString timeInForce)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::EntryLimitStop;
    call.symbol = symbol;
    call.accountId = accountID;
    call.amount = amount;
    call.rate = rate;
    call.buySell = buySell;
    call.orderType = orderType;
    call.stop = stopRate;
    call.limit = limitRate;
    call.timeInForce = timeInForce;
    forward(call, true);
}

void ScriptOrderForwarder::createEntryLimitStopOrder(QString symbol, QString accountID, double amount, double rate,
                                                     QString buySell, QString orderType, double stopRate,
                                                     double limitRate)
{
    createEntryLimitStopOrder(symbol, accountID, amount, rate, buySell, orderType, stopRate, limitRate, QString());
}

void ScriptOrderForwarder::deleteOrder(QString orderID, QString accountID)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::Delete;
    call.orderId = orderID;
    call.accountId = accountID;
    // With neither side nor amount, a delete passes every check in forward and goes to the sink
    // with just its two ids, unless the script was stopped.
    forward(call, false);
}

void ScriptOrderForwarder::createRangeOrder(QString symbol, QString accountID, double amount, double rateMin,
                                            double rateMax, QString buySell, double stopRate, double limitRate,
                                            QString timeInForce)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::Range;
    call.symbol = symbol;
    call.accountId = accountID;
    call.amount = amount;
    // The range travels as two fields: for 1.10 to 1.12, rate is 1.10 and rateMax is 1.12. They
    // are passed in the order given, as forward does not compare them.
    call.rate = rateMin;
    call.rateMax = rateMax;
    call.buySell = buySell;
    call.stop = stopRate;
    call.limit = limitRate;
    call.timeInForce = timeInForce;
    forward(call, true);
}

void ScriptOrderForwarder::createRangeOrder(QString symbol, QString accountID, double amount, double rateMin,
                                            double rateMax, QString buySell, double stopRate, double limitRate)
{
    createRangeOrder(symbol, accountID, amount, rateMin, rateMax, buySell, stopRate, limitRate, QString());
}

void ScriptOrderForwarder::createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, double amount,
                                                 double rateMin, double rateMax, QString buySell, QString timeInForce)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::RangeClose;
    call.symbol = symbol;
    call.accountId = accountID;
    call.tradeId = tradeID;
    call.amount = amount;
    call.rate = rateMin;
    call.rateMax = rateMax;
    call.buySell = buySell;
    // Unlike the other closing commands, this one takes a time in force, but no stop or limit.
    call.timeInForce = timeInForce;
    forward(call, true);
}

void ScriptOrderForwarder::createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, double amount,
                                                 double rateMin, double rateMax, QString buySell)
{
    createRangeCloseOrder(symbol, accountID, tradeID, amount, rateMin, rateMax, buySell, QString());
}

void ScriptOrderForwarder::createTrueMarketCloseOrder(QString symbol, QString accountID, QString tradeID,
                                                      double amount, QString buySell)
{
    ScriptOrderCall call;
    call.command = ScriptOrderCall::TrueMarketClose;
    call.symbol = symbol;
    call.accountId = accountID;
    call.tradeId = tradeID;
    call.amount = amount;
    call.buySell = buySell;
    // No rate is an argument here, so rate stays 0.0; the command value sets this apart from a
    // MarketClose, which does carry one.
    forward(call, true);
}
