#pragma once

// The Huobi topics the feed has subscribed, routed to the symbol as subscribed and the topic
// kind; shared by the feed and its worker.

#include <QSharedPointer>

#include "exchanges/clients/common/channelmap.h"

namespace huobi {

enum TopicKind {
    KlineTopic = 0,
    DepthTopic = 1,
    TradeDetailTopic = 2,
    DetailTopic = 3, // the ticker
};

using SubscriptionMap = cxfeed::ChannelMap;
using SubscriptionMapPtr = QSharedPointer<SubscriptionMap>;

} // namespace huobi
