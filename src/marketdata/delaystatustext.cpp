/*
 * Maps a quote's delay status to a translated sentence, naming the feed only for the real-time and
 * delayed cases.
 */
#include "marketdata/delaystatustext.h"

#include <QCoreApplication>

namespace cxdata {
namespace marketdata {

QString delayStatusSourceText(QuoteDelayStatus status, const QString &dataFeed)
{
    switch (status) {
    case QuoteDelayStatus::RealTime:
        // The feed is inserted after translation, so the lookup key stays constant and a
        // translation may place %1 where its grammar needs it.
        return QCoreApplication::translate("DelayStatus", "Latest Source: %1 real time price").arg(dataFeed);
    case QuoteDelayStatus::Delayed:
        return QCoreApplication::translate("DelayStatus", "Latest Source: %1 delayed price").arg(dataFeed);
    case QuoteDelayStatus::Delayed15Minutes:
        return QCoreApplication::translate("DelayStatus", "Latest Source: 15 minute delayed price");
    case QuoteDelayStatus::Close:
        return QCoreApplication::translate("DelayStatus", "Latest Source: Close price");
    case QuoteDelayStatus::PreviousClose:
        return QCoreApplication::translate("DelayStatus", "Latest Source: Previous close price");
    case QuoteDelayStatus::None:
        break;
    }
    // Reached for None and for a value outside the enum.
    return QString();
}

} // namespace marketdata
} // namespace cxdata
