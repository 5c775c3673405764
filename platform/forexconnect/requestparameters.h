#pragma once

// The numbered parameters of a request's value map (IO2GValueMap). The numbers are the broker
// library's protocol: the program writes them, the stand-in broker reads them, and both name
// them from here so that neither side spells a bare number.

namespace requestparam {

enum : int {
    Command = 1,             // "CreateOrder", "EditOrder", "DeleteOrder", "SetSubscriptionStatus", ...
    AccountId = 2,
    OfferId = 3,
    TradeId = 4,             // the position an order closes or protects
    BuySell = 5,             // "B" or "S"
    Amount = 6,
    Rate = 7,
    StopRate = 8,            // the rate of an attached (or edited) stop
    LimitRate = 9,           // the rate of an attached (or edited) limit
    TrailStep = 11,
    TimeInForce = 12,
    OrderId = 14,
    StopPegOffset = 15,      // pips from the fill
    LimitPegOffset = 16,
    StopPegType = 17,
    LimitPegType = 18,
    PegOffset = 19,          // an entry order's stop or limit, pips from the entry
    PegType = 20,
    NetQuantity = 21,        // "Y": close the whole net position
    OrderType = 22,          // "OM", "OR", "CM", "C", "CR", "LE", "SE", "S", "L"
    RateMin = 23,
    RateMax = 24,
    SubscriptionStatus = 26, // "T" or "D"
    Symbol = 38,
    NewPassword = 39,
    ExpireDateTime = 82,     // "yyyyMMdd-hh:mm:ss", with time in force "GTD" only
};

} // namespace requestparam
