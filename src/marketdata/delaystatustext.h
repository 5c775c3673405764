#pragma once

#include <QString>

#include "marketdata/marketdatatypes.h"

namespace cxdata {
namespace marketdata {

// "Latest Source: ..." - how current a price is, as the quote board's tool tip and the
// chart's status label tell it. Empty for QuoteDelayStatus::None.
QString delayStatusSourceText(QuoteDelayStatus status, const QString &dataFeed);

} // namespace marketdata
} // namespace cxdata
