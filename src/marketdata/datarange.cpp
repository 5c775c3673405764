/*
 * Tests live prices against a chart's date limits and registers the range type with Qt.
 */
#include "marketdata/datarange.h"

namespace cxdata {
namespace marketdata {

bool DataRange::admits(qint64 utcTime) const
{
    // Applies to both types: with a last date at 1000 ms, 999 passes and 1000 is refused.
    if (lastDate.isValid() && utcTime >= lastDate.toMSecsSinceEpoch())
        return false;
    if (isFixed() && firstDate.isValid() && utcTime < firstDate.toMSecsSinceEpoch())
        return false;
    return true;
}

void registerDataRangeMetaType()
{
    static const int id = qRegisterMetaType<DataRange>("cxdata::marketdata::DataRange");
    Q_UNUSED(id);
}

} // namespace marketdata
} // namespace cxdata
