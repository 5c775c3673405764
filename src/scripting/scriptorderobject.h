#pragma once

// The global "Order" of script engines: the broker's order commands for scripts. Each slot
// turns the script's instrument name into the broker's offer id (the first offer row showing
// exactly that instrument; the name itself when none does) and its side letter into a side,
// then forwards to the order request builder. The request id is dropped: a script learns the
// outcome of an order only through the broker's tables.
//
// The side must be "B" (buy) or "S" (sell). Any other text throws a TypeError in the script
// and sends nothing: the broker's own code would turn an unknown side into a sell, so "b" or
// "buy" would otherwise open the opposite position. Amounts come in as the script's numbers
// (doubles): one that is no finite whole number, or too large for the builder's integer,
// throws an Error before anything is converted, so 2^32 + 1000 never passes as 1000; the
// pegs' pips are taken whole the same way, so 2^32 - 25 never passes as -25. A
// request the builder refuses (a rate that is no number, an amount outside the broker's
// trading settings) throws an Error in the script that says why; nothing of it was sent.
//
// Nothing is sent either once the calling script has been stopped at its time limit: the
// engine still calls the slot, with arguments it could no longer read (an amount whose valueOf
// was stopped comes as 0, a name whose toString was stopped as "undefined").
//
// What the broker answers later (a refusal, a stop or limit it rejected after taking the
// order) reaches the window that ran the script through the sent orders it is given.
//
// The host of an engine may hold its orders back: the gate it gives is asked before every
// request, once the request is otherwise ready to go. A refusal throws an Error in the script
// with the gate's reason (unless the gate says the script was told already), and nothing is
// sent (a spreadsheet sends a cell's order only when the trader enters that cell's formula,
// not at every evaluation of it). A request the gate let through is not yet one that left: the
// builder may still refuse it (a rate that is no number), so the gate hears afterwards whether
// it left, and if not, what the builder answered.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "marketdata/tradingrecords.h"

class OrderRequestManager;
class SentOrders;

struct ScriptOrderGate
{
    // Empty when the request may go now, otherwise why it may not; *quiet is set when the
    // script was already told so and is not told again.
    std::function<QString(bool *quiet)> refusal;
    // For every request the refusal let through: empty when it left, otherwise what the
    // builder answered (nothing left).
    std::function<void(const QString &answer)> outcome;
};

class ScriptOrderObject : public QObject
{
    Q_OBJECT

public:
    // No parent: once wrapped for an engine, the engine's collector owns the object. Every
    // request sent is added to sentOrders (when given), the engine's record of its orders;
    // gate (when given) may hold a request back.
    explicit ScriptOrderObject(OrderRequestManager *orderRequestManager, SentOrders *sentOrders = nullptr,
                               QObject *parent = nullptr, ScriptOrderGate gate = {});

    // Why the script's amount, or a peg's pips (name: which peg), is not one an order can carry;
    // empty when it is. The study host's "Order" asks the same before it hands a call on.
    static QString amountRefusal(double amount);
    static QString pipsRefusal(double pips, const QString &name);

public slots:
    void createTrueMarketOrder(QString symbol, QString accountID, double amount, QString buySell, double stopRate,
                               double limitRate, QString timeInForce);
    void createTrueMarketOrder(QString symbol, QString accountID, double amount, QString buySell, double stopRate,
                               double limitRate);
    void createTrueMarketOrderPegged(QString symbol, QString accountID, double amount, QString buySell,
                                     double stopPips, double limitPips, QString timeInForce);
    void createTrueMarketOrderPegged(QString symbol, QString accountID, double amount, QString buySell,
                                     double stopPips, double limitPips);
    void createMarketCloseOrder(QString symbol, QString accountId, QString tradeId, double amount, double rate,
                                QString buySell);
    void createStopLimitOrder(QString symbol, QString accountId, QString tradeId, double amount, double rate,
                              QString buySell, QString orderType);
    void editOrder(QString orderId, QString accountId, double amount, double rate);
    void createEntryLimitStopOrder(QString symbol, QString accountID, double amount, double rate, QString buySell,
                                   QString orderType, double stopRate, double limitRate, QString timeInForce);
    void createEntryLimitStopOrder(QString symbol, QString accountID, double amount, double rate, QString buySell,
                                   QString orderType, double stopRate, double limitRate);
    void deleteOrder(QString orderID, QString accountID);
    void createRangeOrder(QString symbol, QString accountID, double amount, double rateMin, double rateMax,
                          QString buySell, double stopRate, double limitRate, QString timeInForce);
    void createRangeOrder(QString symbol, QString accountID, double amount, double rateMin, double rateMax,
                          QString buySell, double stopRate, double limitRate);
    void createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, double amount, double rateMin,
                               double rateMax, QString buySell, QString timeInForce);
    void createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, double amount, double rateMin,
                               double rateMax, QString buySell);
    void createTrueMarketCloseOrder(QString symbol, QString accountID, QString tradeID, double amount, QString buySell);

private:
    // The broker's offer id of the instrument, or the name itself when no offer row shows it.
    QByteArray offerId(const QString &symbol) const;
    // Buy or Sell; anything else throws in the calling script and gives BuySellNotSet.
    cxdata::trading::BuySell side(const QString &buySell) const;
    bool canSend(cxdata::trading::BuySell buySide) const;
    // The script's amount as whole units, taken from the number before any conversion to int;
    // one that is no finite whole number within an int throws in the calling script.
    bool wholeUnits(double amount, int *units) const;
    // The same for a peg's pips (which may be negative); name says which peg in the refusal.
    bool wholePips(double pips, const QString &name, int *whole) const;
    // Runs the builder's call; a refusal it reports throws in the calling script. editedOrderId:
    // the order the call edits, if any.
    void sendOrThrow(const std::function<void(OrderRequestManager *)> &send,
                     const QByteArray &editedOrderId = QByteArray()) const;

    QPointer<OrderRequestManager> m_orderRequestManager;
    QPointer<SentOrders> m_sentOrders;
    ScriptOrderGate m_gate;
};
