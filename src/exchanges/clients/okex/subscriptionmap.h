#pragma once

// The OKEx channel names the feed has added, routed to the symbol as subscribed and the
// channel kind; shared by the feed and its worker.

#include <QSharedPointer>

#include "exchanges/clients/common/channelmap.h"

namespace okex {

enum ChannelKind {
    TickerChannel = 0,
    DealsChannel = 1,
};

using SubscriptionMap = cxfeed::ChannelMap;
using SubscriptionMapPtr = QSharedPointer<SubscriptionMap>;

} // namespace okex
