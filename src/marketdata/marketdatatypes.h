#pragma once

// The small enumerations that travel with the market-data records. They are 8-bit on
// purpose: records carrying them cross threads by value many thousand times a second.

#include <QMetaType>
#include <QtGlobal>

enum class QuotationSide : quint8 {
    Bid = 0,
    Ask = 1,
    Mid = 2,
    Last = 3,
};

namespace cxdata {
namespace marketdata {

enum class DataIntervalType : quint8 {
    Tick = 0,
    Second = 1,
    Minute = 2,
    Hour = 3,
    Day = 4,
    Week = 5,
    Month = 6,
    Quarter = 7,
    Year = 8,
    NotSet = 255,
};

enum class OpenPriceCandlesMode : quint8 {
    FirstPrice = 0,     // a new bar opens at its first price
    PreviousClose = 1,  // a new bar opens at the previous bar's close
};

enum class PriceUpdateReason : quint8 {
    LastBarUpdated = 0,
    BarsAdded = 1,
};

enum class QuoteDelayStatus : quint8 {
    RealTime = 0,
    Delayed = 1,
    Delayed15Minutes = 2,
    Close = 3,
    PreviousClose = 4,
    None = 5,
};

} // namespace marketdata

namespace session {

// Values 2 and 8 mirror two states of the broker library that have no name of their own here.
enum class SessionState : quint8 {
    Disconnected = 0,
    Connecting = 1,
    TradingSessionRequested = 2,
    Connected = 3,
    Reconnecting = 4,
    Disconnecting = 5,
    SessionLost = 6,
    PriceSessionReconnecting = 7,
    ConnectedPasswordChangeDue = 8,
};

// One feed's chart data, numbered like SessionState: Connected (3) means the feed accepts
// history requests.
using ChartSessionState = SessionState;

} // namespace session
} // namespace cxdata

Q_DECLARE_METATYPE(QuotationSide)
Q_DECLARE_METATYPE(cxdata::marketdata::DataIntervalType)
Q_DECLARE_METATYPE(cxdata::marketdata::OpenPriceCandlesMode)
Q_DECLARE_METATYPE(cxdata::marketdata::PriceUpdateReason)
Q_DECLARE_METATYPE(cxdata::marketdata::QuoteDelayStatus)
Q_DECLARE_METATYPE(cxdata::session::SessionState)
