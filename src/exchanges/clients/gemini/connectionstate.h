#pragma once

// The connection state of a Gemini symbol socket, and the folded state over all of them;
// the values are the feed family's.

#include <QMetaType>

#include "exchanges/clients/common/websocketfeedbase.h"

namespace gemq {

enum ConnectionState {
    Disconnected = int(cxfeed::ConnectionState::Disconnected),
    Connecting = int(cxfeed::ConnectionState::Connecting),
    Disconnecting = int(cxfeed::ConnectionState::Disconnecting),
    Active = int(cxfeed::ConnectionState::Active),
    Reconnecting = int(cxfeed::ConnectionState::Reconnecting),
};

} // namespace gemq

Q_DECLARE_METATYPE(gemq::ConnectionState)
