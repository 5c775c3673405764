#include <QString>

// The facade's own statics: allowed here.
QString scriptsFolder()
{
    return AppCore::settingsPath(QStringLiteral("scripts"));
}
