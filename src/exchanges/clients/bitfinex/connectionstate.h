#pragma once

// The connection state of a Bitfinex or Ethfinex stream; it is the feed family's one enumeration
// under this namespace's name.

#include <QMetaType>

#include "exchanges/clients/common/websocketfeedbase.h"

namespace bfnx {

using ConnectionState = cxfeed::ConnectionState;
using cxfeed::Disconnected;
using cxfeed::Connecting;
using cxfeed::Disconnecting;
using cxfeed::Active;
using cxfeed::Reconnecting;

} // namespace bfnx

