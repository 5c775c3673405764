#include <QString>

// Planted: the configuration file is read from the application core's statics, not from the
// services the dialog was handed.
QString proxySettingsFile()
{
    return AppCore::settingsFile();
}
