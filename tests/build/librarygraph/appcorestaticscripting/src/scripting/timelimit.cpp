#include <QSettings>

// Planted: the settings file is read from the application core's statics, not from the
// services the console was handed.
double timeLimitSeconds()
{
    const QSettings settings(AppCore::settingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("scripting/timeLimitSeconds")).toDouble();
}
