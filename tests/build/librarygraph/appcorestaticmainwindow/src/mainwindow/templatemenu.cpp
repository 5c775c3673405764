#include <QStringList>

// Planted: the template folders are read from the application core's statics, not from the
// services the window was handed.
QStringList templateFolders()
{
    return AppCore::templateDirectories();
}
