#pragma once

// A request for the bars of one symbol and the answer a feed handler gives to it. Both are
// plain values; the answer's bars are implicitly shared, so passing it on costs no copy.

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include "marketdata/marketdatatypes.h"
#include "marketdata/tacandles.h"

namespace cxdata {

struct PriceHistoryRequest
{
    QString symbol;
    QString interval;   // interval code such as "m5" or "H1"
    QDateTime firstDate; // null: no lower bound
    QDateTime lastDate;  // null: up to now
    int count = 0;       // bars wanted, counted back from lastDate (or now)
    bool includeWeekends = false;
    marketdata::OpenPriceCandlesMode openPriceCandlesMode = marketdata::OpenPriceCandlesMode::PreviousClose;
    QuotationSide side = QuotationSide::Bid;
};

struct PriceHistoryResponse
{
    QString requestId;
    TACandles samples;      // oldest first, bar times in ms since the epoch (UTC)
    QString continuationId; // id of a further answer continuing this one; empty for the last
    double lastBarTime = 0.0;   // ms of the latest price that went into the last bar
    double lastBarVolume = 0.0; // volume of that price's minute, to continue the bar live
    marketdata::QuoteDelayStatus delayStatus = marketdata::QuoteDelayStatus::None;
    // A stretch of the asked range this answer stepped over without bars, in ms (gapTo 0: none):
    // the source has no bars there, or, with gapSkipped, bars there were left out by paging.
    double gapFrom = 0.0;
    double gapTo = 0.0;
    bool gapSkipped = false;
};

} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::PriceHistoryRequest, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::PriceHistoryResponse, Q_MOVABLE_TYPE);

Q_DECLARE_METATYPE(cxdata::PriceHistoryRequest)
Q_DECLARE_METATYPE(cxdata::PriceHistoryResponse)
