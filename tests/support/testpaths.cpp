/*
 * Looks a path up in the environment; an empty value aborts just like an unset variable.
 */
#include "support/testpaths.h"

#include <QtGlobal>

namespace testsupport {

QString pathFromEnvironment(const char *name)
{
    const QString path = qEnvironmentVariable(name);
    if (path.isEmpty())
        qFatal("%s is not set: CTest sets it (ctest -R <test>), or set it by hand", name);
    return path;
}

} // namespace testsupport
