#include <QString>

// Planted: the configuration folder is read from the application core's statics, not handed
// to the session client.
QString passwordSecretFolder()
{
    return AppCore::settingsPath();
}
