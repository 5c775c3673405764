/*
 * Exports the zone file's path in TZ, then calls tzset so the C library takes it up at once.
 */
#include "core/localzone.h"

#include <QFileInfo>
#include <QtGlobal>

#include <time.h>

namespace cxdata {

void pinLocalTimeZone()
{
    static const char kSystemZoneFile[] = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLatin1(kSystemZoneFile)))
        return;
    qputenv("TZ", QByteArray(":") + kSystemZoneFile);
    tzset();
}

} // namespace cxdata
