/*
 * Makes four chart enumerations known to Qt's meta-type system; each string must spell the
 * qualified name.
 */
#include "plot/orvane.h"

namespace Orvane {

void registerMetaTypes()
{
    qRegisterMetaType<ChartAction>("Orvane::ChartAction");
    qRegisterMetaType<AxisScaleType>("Orvane::AxisScaleType");
    qRegisterMetaType<AppliedPrice>("Orvane::AppliedPrice");
    qRegisterMetaType<ChartType>("Orvane::ChartType");
}

} // namespace Orvane
