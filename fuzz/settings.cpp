// The settings file read at start-up ("config.ini"), through the controller's own reading
// of it: the locale first, then every other group.
// Promises: the autosave interval stays a positive number of minutes whatever the file says;
// reading never writes the file.

#include <QFile>

#include "app/settings/orvanesettings.h"
#include "startup/orvaneapplication.h"
#include "fuzzcheck.h"

namespace {

OrvaneApplication *controller(const QString &configFolder)
{
    // One controller for the whole run, as the program has one; never destroyed, so that
    // its teardown (which writes the file back) is not part of what is tested.
    static OrvaneApplication *app = [&] {
        OrvaneApplication::setSettingsPath(configFolder);
        return new OrvaneApplication;
    }();
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OrvaneApplication *app = controller(orvaneFuzzScratchFolder());

    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QString path = OrvaneApplication::settingsFile();
    {
        QFile file(path);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    app->readLocale();
    app->readSettings();

    ORVANE_FUZZ_CHECK(app->globalSettings()->saveInterval() >= 1);
    QFile file(path);
    ORVANE_FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == text);
    return 0;
}
