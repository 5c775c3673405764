#pragma once

// The "Order" of a study engine in the study host. The order object proper (scriptorderobject.h)
// lives in the program beside the broker; this one has the same commands, checks in the calling
// script what needs no broker (the side, whole amounts and pegs: a wrong one throws there, with
// the order object's words, and nothing is sent), and hands the call on as a ScriptOrderCall.
// The sink answers at once with the order request builder's verdict: empty when the order left,
// otherwise why not, which throws Error("Order: <why>") in the script as the order object does
// in the program. Nothing is handed on once the calling script has been stopped at its limit.

#include <QObject>
#include <QString>

#include <functional>

#include "scripting/scriptordercall.h"

class ScriptOrderForwarder : public QObject
{
    Q_OBJECT

public:
    using Sink = std::function<QString(const ScriptOrderCall &call)>;

    explicit ScriptOrderForwarder(Sink sink, QObject *parent = nullptr);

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
    // The call's checks in the script (side, amount, pegs) and then the sink; a refusal of
    // either throws in the calling script.
    void forward(const ScriptOrderCall &call, bool hasSide, bool pegged = false);
    bool refuse(const QString &why, bool typeError = false);

    Sink m_sink;
};
