#include "resources/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function, which lives in the global
// namespace, so it must be used outside any namespace.
static void registerOrvaneBundle()
{
    Q_INIT_RESOURCE(orvane);
}

namespace orvane {

void initResources()
{
    static const bool registered = (registerOrvaneBundle(), true);
    Q_UNUSED(registered)
}

} // namespace orvane
