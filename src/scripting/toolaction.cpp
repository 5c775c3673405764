/*
 * Makes a toolbar action whose icon depends on its file being found.
 */
#include "scripting/toolaction.h"

#include <QAction>
#include <QFile>
#include <QIcon>

QAction *makeToolAction(const QString &text, const QString &iconPath, QObject *parent)
{
    return new QAction(QFile::exists(iconPath) ? QIcon(iconPath) : QIcon(), text, parent);
}
