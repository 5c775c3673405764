#pragma once

// The connection state of a Binance symbol stream, and the aggregate over all of them: the
// feed family's one enumeration under this namespace's name.

#include <QList>
#include <QMetaType>

#include "exchanges/clients/common/websocketfeedbase.h"

namespace bncq {

using ConnectionState = cxfeed::ConnectionState;
using cxfeed::Disconnected;
using cxfeed::Connecting;
using cxfeed::Disconnecting;
using cxfeed::Active;
using cxfeed::Reconnecting;

// No symbol or any Disconnected: Disconnected; else any Disconnecting, Reconnecting,
// Connecting in that order of precedence; else Active.
ConnectionState foldConnectionStates(const QList<ConnectionState> &states);

} // namespace bncq

