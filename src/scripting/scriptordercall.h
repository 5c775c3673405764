#pragma once

// One call of a study's "Order" as it crosses from the study host to the program: which of the
// order object's commands, and its arguments as the script gave them (the amounts and pegs still
// the script's numbers: the order object decides what it takes). A command without a time in
// force has it empty, as the order object's shorter forms pass it on.

#include <QString>

struct ScriptOrderCall
{
    enum Command : quint8 {
        TrueMarket = 1,
        TrueMarketPegged,
        MarketClose,
        StopLimit,
        Edit,
        EntryLimitStop,
        Delete,
        Range,
        RangeClose,
        TrueMarketClose,
    };
    static constexpr quint8 kLastCommand = TrueMarketClose;

    Command command = TrueMarket;
    QString symbol;
    QString accountId;
    QString tradeId;
    QString orderId;
    QString buySell;
    QString orderType;
    QString timeInForce;
    double amount = 0.0;
    double rate = 0.0; // a single rate, or a range's lower one
    double rateMax = 0.0; // a range's upper rate
    double stop = 0.0; // a rate, or pips for a pegged order
    double limit = 0.0;
};
