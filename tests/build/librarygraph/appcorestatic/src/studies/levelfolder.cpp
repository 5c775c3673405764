#include <QString>

// Planted: the folder is read from the application core's statics, not from the services the
// dialog was handed.
QString levelFolder()
{
    return AppCore::settingsPath(QStringLiteral("presets/levels"));
}
