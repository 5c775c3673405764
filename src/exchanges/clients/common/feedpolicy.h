#pragma once

// Every exchange stream client is one member of a single websocket feed family: a feed
// object on the GUI thread owns the socket, a parser worker on a thread of its own turns
// frames into records and hands them back in batches. The members differ only in their
// protocol and in the figures below; everything a member does differently from the others,
// apart from its messages, is in this one table.

namespace cxfeed {

// Figures shared by every member.
namespace family {
constexpr int FlushIntervalMs = 250;       // worker batches, at most four per second
constexpr int HeartbeatIntervalMs = 5000;  // worker traffic reports
constexpr int WatchdogIntervalMs = 5000;   // one silent tick
constexpr int KeepAliveIntervalMs = 30000;
constexpr int PingCloseTicks = 30;         // unanswered ping: close (code 1000) this many ticks later
constexpr int MaxReconnectDelaySeconds = 64;
// A compressed frame that inflates beyond this is dropped rather than exhausting memory.
constexpr int MaxInflatedFrameBytes = 16 * 1024 * 1024;
} // namespace family

// How the first reopen after a drop is made; later ones always wait 4, 8, 16, 32, 64, 64... s.
enum class FirstRetry {
    DelayedReopen, // through the delayed reopen with 0 s, so the distance to the last connect applies
    Open,          // open() at once
    OpenSocket,    // the socket is opened directly, the state left as it is
};

// The member's own keep-alive message (its protocol) sent every 30 s while connected, if at all.
enum class KeepAlive {
    None,
    WhileSubscribed, // at each tick while something is subscribed
    WhenSilent,      // at each tick while the silent-tick count is above keepAliveSilentTicks
};

struct FeedPolicy
{
    const char *feedName;
    // Default of the websocket address setting: the full address of a shared socket, or the
    // base a member with one socket per symbol extends with the symbol.
    const char *defaultAddress;
    int silentLimit;               // S: above this many silent ticks the feed reports Reconnecting
    int pingLimit;                 // P: above this many silent ticks a websocket ping goes out
    bool socketPerSymbol;          // the symbol is in the address: always "subscribed", always retried
    bool entersConnecting;         // open() reports Connecting
    bool entersDisconnecting;      // an explicit close reports Disconnecting
    FirstRetry firstRetry;
    int minSecondsBetweenConnects; // a reopen waits until this long after the last connect (0: no rule)
    KeepAlive keepAlive;
    int keepAliveSilentTicks;      // with KeepAlive::WhenSilent
    bool pongResetsSilence;        // a pong restarts the silence count, not only the ping count
    bool workerHeartbeatTimer;     // false: the worker reports traffic from the exchange's own heartbeats
    bool gzipBinaryFrames;         // frames arrive gzip-compressed in binary messages
};

namespace policies {
// clang-format off
//                                feed        default address                        S   P  per-symbol connecting discon.  first retry                  min s keep-alive                  ka ticks pong resets hb timer gzip
inline constexpr FeedPolicy Gdax     {"GDAX",     "wss://ws-feed.gdax.com",              3, 24, false,     true,      false,   FirstRetry::DelayedReopen,   4,   KeepAlive::None,            0,       false,      true,    false};
inline constexpr FeedPolicy Gemini   {"GEMINI",   "wss://api.gemini.com",                3, 24, true,      true,      false,   FirstRetry::Open,            0,   KeepAlive::None,            0,       false,      false,   false};
inline constexpr FeedPolicy Bitfinex {"BITFINEX", "wss://api.bitfinex.com/ws/2",         3, 24, false,     false,     false,   FirstRetry::OpenSocket,      0,   KeepAlive::None,            0,       false,      true,    false};
inline constexpr FeedPolicy Ethfinex {"ETHFINEX", "wss://api.ethfinex.com/ws/2",         3, 24, false,     false,     false,   FirstRetry::OpenSocket,      0,   KeepAlive::None,            0,       false,      true,    false};
inline constexpr FeedPolicy Binance  {"BINANCE",  "wss://stream.binance.com:9443",      12,  6, true,      true,      true,    FirstRetry::Open,            0,   KeepAlive::None,            0,       true,       true,    false};
inline constexpr FeedPolicy Okex     {"OKEX",     "wss://real.okex.com:10441/websocket",12, 24, false,     false,     false,   FirstRetry::Open,            0,   KeepAlive::WhileSubscribed, 0,       false,      true,    false};
inline constexpr FeedPolicy HitBtc   {"HITBTC",   "wss://api.hitbtc.com/api/2/ws",      12, 24, false,     false,     false,   FirstRetry::Open,            0,   KeepAlive::WhileSubscribed, 0,       false,      true,    false};
inline constexpr FeedPolicy Poloniex {"POLONIEX", "wss://api2.poloniex.com/",           12, 24, false,     false,     false,   FirstRetry::Open,            0,   KeepAlive::WhenSilent,      6,       false,      true,    false};
inline constexpr FeedPolicy Huobi    {"HUOBI",    "wss://api.huobi.pro/ws",             12, 24, false,     false,     false,   FirstRetry::Open,            0,   KeepAlive::WhileSubscribed, 0,       false,      true,    true};
// clang-format on
} // namespace policies

// Delay of reopen attempt `retry` (1-based) after a drop: 0, 4, 8, 16, 32, 64, 64, ... s.
int reconnectDelaySeconds(int retry);

} // namespace cxfeed
