#pragma once

// The connection state of a Binance symbol stream, and the aggregate over all of them; the
// values are the feed family's.

#include <QList>
#include <QMetaType>

#include "exchanges/clients/common/websocketfeedbase.h"

namespace bncq {

enum ConnectionState {
    Disconnected = int(cxfeed::ConnectionState::Disconnected),
    Connecting = int(cxfeed::ConnectionState::Connecting),
    Disconnecting = int(cxfeed::ConnectionState::Disconnecting),
    Active = int(cxfeed::ConnectionState::Active),
    Reconnecting = int(cxfeed::ConnectionState::Reconnecting),
};

// No symbol or any Disconnected: Disconnected; else any Disconnecting, Reconnecting,
// Connecting in that order of precedence; else Active.
ConnectionState foldConnectionStates(const QList<ConnectionState> &states);

} // namespace bncq

Q_DECLARE_METATYPE(bncq::ConnectionState)
