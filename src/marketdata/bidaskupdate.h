#pragma once

// The best bid and ask of a symbol at one moment, as an exchange stream reports them: a
// plain value that crosses threads in queued signals.

#include <QMetaType>
#include <QtGlobal>

namespace cxdata {
namespace marketdata {

struct BidAskUpdate
{
    double bid = 0.0;
    double ask = 0.0;
    qint64 time = 0; // milliseconds since the epoch, UTC
};

} // namespace marketdata
} // namespace cxdata

Q_DECLARE_METATYPE(cxdata::marketdata::BidAskUpdate)
