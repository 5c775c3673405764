#pragma once

// The connection state of a Bitfinex or Ethfinex stream; the values are the feed family's.

#include <QMetaType>

#include "exchanges/clients/common/websocketfeedbase.h"

namespace bfnx {

enum ConnectionState {
    Disconnected = int(cxfeed::ConnectionState::Disconnected),
    Connecting = int(cxfeed::ConnectionState::Connecting),
    Disconnecting = int(cxfeed::ConnectionState::Disconnecting),
    Active = int(cxfeed::ConnectionState::Active),
    Reconnecting = int(cxfeed::ConnectionState::Reconnecting),
};

} // namespace bfnx

Q_DECLARE_METATYPE(bfnx::ConnectionState)
