#pragma once

// The vocabulary of the GDAX websocket feed: channel names and message types (the member
// "type" of every message).

namespace gdax {
namespace channels {
constexpr const char Heartbeat[] = "heartbeat";
constexpr const char Ticker[] = "ticker";
constexpr const char Level2[] = "level2";
constexpr const char User[] = "user";
constexpr const char Matches[] = "matches";
constexpr const char Full[] = "full";
} // namespace channels

namespace messages {
constexpr const char Received[] = "received";
constexpr const char Open[] = "open";
constexpr const char Done[] = "done";
constexpr const char Match[] = "match";
constexpr const char Change[] = "change";
constexpr const char MarginProfileUpdate[] = "margin_profile_update";
constexpr const char Heartbeat[] = "heartbeat";
constexpr const char Ticker[] = "ticker";
constexpr const char Error[] = "error";
constexpr const char Subscriptions[] = "subscriptions"; // the server's reply to (un)subscribe
constexpr const char Subscribe[] = "subscribe";
constexpr const char Unsubscribe[] = "unsubscribe";
} // namespace messages
} // namespace gdax
