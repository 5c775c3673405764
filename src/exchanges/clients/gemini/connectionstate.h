#pragma once

// The connection state of a Gemini symbol socket, and the folded state over all of them: the
// feed family's one enumeration under this namespace's name.

#include <QMetaType>

#include "exchanges/clients/common/websocketfeedbase.h"

namespace gemq {

using ConnectionState = cxfeed::ConnectionState;
using cxfeed::Disconnected;
using cxfeed::Connecting;
using cxfeed::Disconnecting;
using cxfeed::Active;
using cxfeed::Reconnecting;

} // namespace gemq

